#!/usr/bin/env python3
"""Writes COUNT full-HD PNG pictures (colour gradients) named 0.png, 1.png, ... into FOLDER."""
import struct
import sys
import zlib


def png(width, height, shade):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        g = (y * 255 // height + shade) % 256
        for x in range(width):
            rows += bytes((x * 255 // width, g, shade))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    head = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b"")


folder, count = sys.argv[1], int(sys.argv[2])
width, height = (int(v) for v in (sys.argv[3] if len(sys.argv) > 3 else "1920x1080").split("x"))
for i in range(count):
    with open(f"{folder}/{i}.png", "wb") as out:
        out.write(png(width, height, (i * 37) % 256))
