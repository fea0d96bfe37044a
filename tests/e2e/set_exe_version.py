#!/usr/bin/python3
"""Sets the file and product version numbers of a Windows program's version resource in place.

  set_exe_version.py PROGRAM.exe 2.0.0.0

The tests publish copies of the built tarn.exe as other versions: the updater compares the
version it is offered with the installed program's own version resource (VS_FIXEDFILEINFO), so a
copy published as 2.0 must say 2.0 there too. Only the four numbers change; the texts of the
string table stay as they are.
"""
import struct
import sys

SIGNATURE = struct.pack("<I", 0xFEEF04BD)
KEY = "VS_VERSION_INFO".encode("utf-16-le")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    path, version = sys.argv[1], sys.argv[2]
    parts = [int(p) for p in version.split(".")]
    if not 1 <= len(parts) <= 4 or any(not 0 <= p <= 0xFFFF for p in parts):
        sys.exit("version must be one to four numbers from 0 to 65535")
    parts += [0] * (4 - len(parts))
    data = bytearray(open(path, "rb").read())
    # The fixed part follows the resource's key, padded to 32 bits (the number may occur in code).
    key = data.find(KEY)
    at = data.find(SIGNATURE, key) if key >= 0 and data.find(KEY, key + 1) < 0 else -1
    if at < 0 or at - key > len(KEY) + 8:
        sys.exit("%s has no single version resource" % path)
    ms, ls = (parts[0] << 16) | parts[1], (parts[2] << 16) | parts[3]
    # dwSignature, dwStrucVersion, then file version MS/LS and product version MS/LS.
    struct.pack_into("<IIII", data, at + 8, ms, ls, ms, ls)
    open(path, "wb").write(bytes(data))


if __name__ == "__main__":
    main()
