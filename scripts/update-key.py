#!/usr/bin/python3
"""Signing for the updater: the public key as the build wants it, and a signed manifest entry.

  update-key.py public KEY.pem              prints base64 of the raw public point X||Y (64 bytes)
  update-key.py sign KEY.pem FILE           prints base64 of the raw r||s ECDSA P-256 signature
                                            over FILE's SHA-256 (64 bytes)

Uses the openssl command line for the key work; only the DER unwrapping happens here.
"""
import base64
import subprocess
import sys


def der_items(data, at=0):
    """Yields (tag, value) of the DER elements in data[at:]."""
    while at < len(data):
        tag = data[at]
        length = data[at + 1]
        at += 2
        if length & 0x80:
            n = length & 0x7F
            length = int.from_bytes(data[at:at + n], "big")
            at += n
        yield tag, data[at:at + length]
        at += length


def public_point(key_pem):
    der = subprocess.run(["openssl", "ec", "-in", key_pem, "-pubout", "-outform", "DER"],
                         check=True, capture_output=True).stdout
    # SubjectPublicKeyInfo ends with the uncompressed point 04 || X || Y.
    point = der[-65:]
    if point[0] != 4:
        sys.exit("not an uncompressed P-256 point")
    return point[1:]


def raw_signature(key_pem, path):
    der = subprocess.run(["openssl", "dgst", "-sha256", "-sign", key_pem, path],
                         check=True, capture_output=True).stdout
    (tag, body), = list(der_items(der))
    if tag != 0x30:
        sys.exit("unexpected signature form")
    r, s = [value for _, value in der_items(body)]
    return r.lstrip(b"\0").rjust(32, b"\0") + s.lstrip(b"\0").rjust(32, b"\0")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "public":
        print(base64.b64encode(public_point(sys.argv[2])).decode())
    elif len(sys.argv) == 4 and sys.argv[1] == "sign":
        print(base64.b64encode(raw_signature(sys.argv[2], sys.argv[3])).decode())
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
