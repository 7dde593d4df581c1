#!/usr/bin/env python3
"""Draws the add-in's icon and writes it as a Windows icon file (one 32 x 32
image, 32 bits per pixel with its transparency mask): a blue tile with a
rounded border and a yellow lightning bolt, the mark of an electrical safety
test. The build compiles the written file into the library; run this only to
change the picture:

    addin/resources/make_addin_icon.py addin/resources/addin_icon.ico
"""
import struct
import sys

SIZE = 32


def inside_tile(x, y):
    # A square of 30 x 30 pixels with corners rounded by 4 pixels.
    lo, hi, r = 1, 30, 4
    if not (lo <= x <= hi and lo <= y <= hi):
        return False
    cx = min(max(x, lo + r), hi - r)
    cy = min(max(y, lo + r), hi - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def inside_polygon(x, y, points):
    # Even-odd rule at the pixel's centre.
    px, py = x + 0.5, y + 0.5
    hit = False
    for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
        if (y1 > py) != (y2 > py):
            at = x1 + (py - y1) * (x2 - x1) / (y2 - y1)
            if px < at:
                hit = not hit
    return hit


BOLT = [(18, 3), (8, 18), (15, 18), (12, 29), (24, 13), (17, 13), (21, 3)]


def pixel(x, y):
    """BGRA of the pixel at x, y (y from the top)."""
    if not inside_tile(x, y):
        return (0, 0, 0, 0)
    if inside_polygon(x, y, BOLT):
        return (0x20, 0xD0, 0xFF, 0xFF)  # yellow
    edge = not all(inside_tile(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
    if edge:
        return (0x60, 0x30, 0x10, 0xFF)  # dark blue border
    shade = 0xB0 - 3 * y                    # lighter at the top
    return (shade, 0x60 - y, 0x20, 0xFF)


def icon_file():
    rows = []
    mask_rows = []
    for y in reversed(range(SIZE)):  # bitmaps are stored bottom-up
        rows.append(b"".join(bytes(pixel(x, y)) for x in range(SIZE)))
        bits = 0
        for x in range(SIZE):
            if pixel(x, y)[3] == 0:
                bits |= 1 << (SIZE - 1 - x)
        mask_rows.append(struct.pack(">I", bits))  # 32 pixels: 4 bytes, no padding
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    image = header + b"".join(rows) + b"".join(mask_rows)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_addin_icon.py OUTPUT.ico")
    with open(sys.argv[1], "wb") as out:
        out.write(icon_file())
