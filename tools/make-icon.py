#!/usr/bin/env python3
"""Draws the Windows build's icon, src/driver/quartermaster.ico: a
quartermaster sergeant's stripes, three yellow chevrons over a rocker, on
an olive shield, at 16, 32 and 48 pixels (32-bit, with alpha). Run it again
after changing the drawing: python3 tools/make-icon.py src/driver/quartermaster.ico
"""
import struct
import sys

OLIVE = (0x3B, 0x4A, 0x1E)
EDGE = (0x14, 0x18, 0x0A)
YELLOW = (0xF2, 0xC8, 0x1E)


def pixel(x, y):
    """The colour (r, g, b, a) at the point (x, y) of the unit square."""
    # The shield: a square whose lower half narrows to a point.
    half = 0.44 if y < 0.55 else 0.44 * (1.0 - (y - 0.55) / 0.45)
    inside = 0.06 <= y <= 1.0 and abs(x - 0.5) <= half
    if not inside:
        return (0, 0, 0, 0)
    border = abs(x - 0.5) > half - 0.06 or y < 0.12
    if border:
        return EDGE + (255,)
    # Three chevrons, points up, and a rocker below them.
    d = abs(x - 0.5)
    for top in (0.20, 0.32, 0.44):
        if 0.0 <= (y - top) - d * 0.7 <= 0.07 and d < 0.32:
            return YELLOW + (255,)
    if d < 0.30 and 0.0 <= (0.60 + d * d * 1.2) - y + 0.04 <= 0.07 and y > 0.56:
        return YELLOW + (255,)
    return OLIVE + (255,)


def image(size):
    """One BMP image of the icon file: header, BGRA rows bottom up, mask."""
    rows = []
    for row in range(size - 1, -1, -1):
        line = b""
        for col in range(size):
            # Four samples a pixel, for smooth edges.
            acc = [0, 0, 0, 0]
            for sy in (0.25, 0.75):
                for sx in (0.25, 0.75):
                    r, g, b, a = pixel((col + sx) / size, (row + sy) / size)
                    acc = [acc[0] + r * a, acc[1] + g * a, acc[2] + b * a,
                           acc[3] + a]
            a = acc[3] // 4
            if acc[3] == 0:
                line += b"\0\0\0\0"
            else:
                line += bytes((acc[2] // acc[3], acc[1] // acc[3],
                               acc[0] // acc[3], a))
        rows.append(line)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         size * size * 4, 0, 0, 0, 0)
    mask_row = ((size + 31) // 32) * 4
    return header + b"".join(rows) + b"\0" * (mask_row * size)


def main(path):
    sizes = (16, 32, 48)
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1])
