#!/usr/bin/python3
"""Signing for the updater: the public key as the build wants it, and a signed manifest entry.

  update-key.py public KEY.pem              prints base64 of the raw public point X||Y (64 bytes)
  update-key.py entry KEY.pem NAME VERSION FILE
                                            prints the entry's signed fields, one per line:
                                            size=N, sha256=HEX and sig=BASE64 (the raw r||s ECDSA
                                            P-256 signature over the entry's canonical text)
  update-key.py canonical NAME VERSION SIZE SHA256
                                            prints the canonical text the signature covers
  update-key.py sign KEY.pem FILE           prints base64 of the raw r||s signature over FILE's
                                            bytes (64 bytes)

The canonical text is the updater's own (updater/manifest.h): a format tag line, then name,
version, size and sha256 as key=value lines in that order, each ending in LF. Uses the openssl
command line for the key work; only the DER unwrapping happens here.
"""
import base64
import hashlib
import re
import subprocess
import sys

ENTRY_FORMAT_TAG = "nimbo-update-entry-v2"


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


def canonical_entry(name, version, size, sha256):
    """The text the updater verifies; refuses what the updater would refuse to read."""
    for value in (name, version, str(size), sha256):
        if not re.fullmatch(r"[\x21-\x7e]+", value):
            raise ValueError("entry values must be printable ASCII without blanks: %r" % value)
    if not re.fullmatch(r"[0-9a-f]{64}", sha256):
        raise ValueError("sha256 must be 64 lowercase hex digits")
    return "%s\nname=%s\nversion=%s\nsize=%d\nsha256=%s\n" % (ENTRY_FORMAT_TAG, name, version, int(size), sha256)


def raw_signature(key_pem, path=None, data=None):
    """The raw r||s signature over the SHA-256 of the file at path, or of data."""
    der = subprocess.run(["openssl", "dgst", "-sha256", "-sign", key_pem] + ([path] if path else []),
                         input=data, check=True, capture_output=True).stdout
    (tag, body), = list(der_items(der))
    if tag != 0x30:
        sys.exit("unexpected signature form")
    r, s = [value for _, value in der_items(body)]
    return r.lstrip(b"\0").rjust(32, b"\0") + s.lstrip(b"\0").rjust(32, b"\0")


def sign_entry(key_pem, name, version, content):
    """[(size, N), (sha256, HEX), (sig, BASE64)] of an entry publishing content."""
    sha256 = hashlib.sha256(content).hexdigest()
    text = canonical_entry(name, version, len(content), sha256)
    sig = base64.b64encode(raw_signature(key_pem, data=text.encode("ascii"))).decode()
    return [("size", str(len(content))), ("sha256", sha256), ("sig", sig)]


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "public":
        print(base64.b64encode(public_point(sys.argv[2])).decode())
    elif len(sys.argv) == 4 and sys.argv[1] == "sign":
        print(base64.b64encode(raw_signature(sys.argv[2], sys.argv[3])).decode())
    elif len(sys.argv) == 6 and sys.argv[1] == "entry":
        key, name, version, path = sys.argv[2:]
        for key_value in sign_entry(key, name, version, open(path, "rb").read()):
            print("%s=%s" % key_value)
    elif len(sys.argv) == 6 and sys.argv[1] == "canonical":
        sys.stdout.write(canonical_entry(*sys.argv[2:]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    try:
        main()
    except ValueError as err:
        sys.exit(str(err))
