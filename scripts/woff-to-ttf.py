#!/usr/bin/env python3
"""Unpacks a WOFF 1.0 font into the plain sfnt (TTF/OTF) it wraps.

Used once when refreshing the bundled fonts in Resources/Fonts: some freely licensed
faces are published only as WOFF, and Qt registers plain TrueType/OpenType files.
usage: woff-to-ttf.py input.woff output.ttf
"""
import struct
import sys
import zlib


def unwrap(data: bytes) -> bytes:
    signature, flavor, _length, num_tables = struct.unpack(">4sIIH", data[:14])
    if signature != b"wOFF":
        raise ValueError("not a WOFF 1.0 file")
    entries = []
    for i in range(num_tables):
        tag, offset, comp_len, orig_len, checksum = struct.unpack(">4sIIII", data[44 + i * 20 : 64 + i * 20])
        blob = data[offset : offset + comp_len]
        if comp_len < orig_len:
            blob = zlib.decompress(blob)
        if len(blob) != orig_len:
            raise ValueError("table %r has the wrong length" % tag)
        entries.append((tag, checksum, blob))
    entries.sort(key=lambda e: e[0])
    search = 1
    selector = 0
    while search * 2 <= num_tables:
        search *= 2
        selector += 1
    out = bytearray(struct.pack(">IHHHH", flavor, num_tables, search * 16, selector, num_tables * 16 - search * 16))
    offset = 12 + num_tables * 16
    directory = bytearray()
    body = bytearray()
    for tag, checksum, blob in entries:
        directory += struct.pack(">4sIII", tag, checksum, offset + len(body), len(blob))
        body += blob + b"\0" * ((4 - len(blob) % 4) % 4)
    return bytes(out + directory + body)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    with open(sys.argv[2], "wb") as f:
        f.write(unwrap(data))
