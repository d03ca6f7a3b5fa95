#!/usr/bin/env python3
"""Turns an xwd dump of a 24- or 32-bit TrueColor screen into a PNG (standard library only)."""
import struct
import sys
import zlib


def read_xwd(data):
    header = struct.unpack(">25I", data[:100])
    header_size, _version, _format, depth, width, height = header[:6]
    byte_order = header[7]
    bits_per_pixel = header[11]
    bytes_per_line = header[12]
    red_mask, green_mask, blue_mask = header[15:18]
    colours = header[19]
    if bits_per_pixel != 32 or depth < 24:
        raise SystemExit("xwd_to_png: only 24- or 32-bit screens, got depth %d at %d bits" % (depth, bits_per_pixel))
    start = header_size + colours * 12
    order = "<" if byte_order == 0 else ">"

    def shift_of(mask):
        return (mask & -mask).bit_length() - 1

    shifts = [shift_of(mask) for mask in (red_mask, green_mask, blue_mask)]
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line : start + y * bytes_per_line + width * 4]
        pixels = struct.unpack(order + "%dI" % width, line)
        row = bytearray(width * 3)
        for x, value in enumerate(pixels):
            row[3 * x] = (value >> shifts[0]) & 0xFF
            row[3 * x + 1] = (value >> shifts[1]) & 0xFF
            row[3 * x + 2] = (value >> shifts[2]) & 0xFF
        rows.append(bytes(row))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: xwd_to_png.py screen.xwd picture.png")
    with open(sys.argv[1], "rb") as dump:
        width, height, rows = read_xwd(dump.read())
    write_png(sys.argv[2], width, height, rows)


if __name__ == "__main__":
    main()
