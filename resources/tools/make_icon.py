#!/usr/bin/env python3
"""Draws the runner's icon: a 32x32 picture of an addon archive (a blue box with a
lid band) and a green plus on its lower right, meaning "files added to the archive".
Writes a Windows .ico with one 32x32 image, 32 bits per pixel with alpha, plus the
1-bit AND mask that older systems use. Deterministic.

    python3 make_icon.py OUTPUT.ico  (examples/torvik/patch.ico)
"""
import struct
import sys

SIZE = 32
TRANSPARENT = (0, 0, 0, 0)
BOX = (46, 92, 160, 255)
BOX_DARK = (24, 52, 98, 255)
LID = (236, 190, 60, 255)
PLUS = (40, 170, 70, 255)
PLUS_EDGE = (255, 255, 255, 255)


def pixel(x, y):
    """Colour of the pixel at column x, row y (row 0 at the top)."""
    in_plus_bar = lambda px, py: (17 <= px <= 30 and 21 <= py <= 26) or (21 <= px <= 26 and 17 <= py <= 30)
    if in_plus_bar(x, y):
        return PLUS
    if in_plus_bar(x - 1, y) or in_plus_bar(x + 1, y) or in_plus_bar(x, y - 1) or in_plus_bar(x, y + 1):
        return PLUS_EDGE
    if 3 <= x <= 26 and 4 <= y <= 27:
        if x in (3, 26) or y in (4, 27):
            return BOX_DARK
        if 9 <= y <= 12:
            return LID
        if 13 <= x <= 16 and 13 <= y <= 20:
            return BOX_DARK  # the clasp
        return BOX
    return TRANSPARENT


def main():
    rows = []
    mask_rows = []
    for y in reversed(range(SIZE)):  # bitmaps are stored bottom-up
        row = bytearray()
        bits = 0
        mask = bytearray()
        for x in range(SIZE):
            r, g, b, a = pixel(x, y)
            row += bytes((b, g, r, a))
            bits = (bits << 1) | (1 if a == 0 else 0)
            if x % 8 == 7:
                mask.append(bits)
                bits = 0
        rows.append(bytes(row))
        mask_rows.append(bytes(mask))  # 4 bytes: already a multiple of 32 bits
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    image = header + b"".join(rows) + b"".join(mask_rows)
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    with open(sys.argv[1], "wb") as out:
        out.write(icondir + entry + image)


if __name__ == "__main__":
    main()
