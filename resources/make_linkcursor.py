#!/usr/bin/env python3
"""Writes linkcursor.cur: the hyperlink's 32 x 32 two-colour hand cursor, the index finger
pointing up, black outline, white inside, hot spot (6, 0) at the finger's tip.

Usage: make_linkcursor.py [OUTPUT]   (default: linkcursor.cur beside this script)
"""
import os
import struct
import sys

SIZE = 32
HOT_SPOT = (6, 0)

# X black, o white, . transparent; rows top to bottom, padded to 32 columns.
ART = [
    "......XX",
    ".....XooX",
    ".....XooX",
    ".....XooX",
    ".....XooX",
    ".....XooXXX",
    ".....XooXooXXX",
    ".....XooXooXooXX",
    ".....XooXooXooXoX",
    ".XX..XooXooXooXooX",
    "XooX.XooooooooXooX",
    "XoooXXoooooooooooX",
    ".XoooXoooooooooooX",
    "..XooXoooooooooooX",
    "..XoooooooooooooX",
    "...XooooooooooooX",
    "...XoooooooooooX",
    "....XooooooooooX",
    "....XoooooooooX",
    ".....XooooooooX",
    ".....XooooooooX",
    ".....XXXXXXXXXX",
]


def bitmap_rows():
    rows = [line.ljust(SIZE, ".") for line in ART]
    rows += ["." * SIZE] * (SIZE - len(rows))
    assert len(rows) == SIZE and all(len(r) == SIZE for r in rows)
    assert rows[HOT_SPOT[1]][HOT_SPOT[0]] == "X", "the hot spot lies on the finger's tip"
    return rows


def pack_plane(rows, bit_of):
    """1 bit per pixel, rows bottom-up, most significant bit leftmost, 4 bytes a row."""
    out = bytearray()
    for row in reversed(rows):
        value = 0
        for ch in row:
            value = (value << 1) | bit_of(ch)
        out += struct.pack(">I", value)
    return bytes(out)


def cursor_file():
    rows = bitmap_rows()
    # Two-colour cursor: AND 1/XOR 0 transparent, AND 0/XOR 0 black, AND 0/XOR 1 white.
    xor_plane = pack_plane(rows, lambda ch: 1 if ch == "o" else 0)
    and_plane = pack_plane(rows, lambda ch: 1 if ch == "." else 0)
    palette = struct.pack("<4B4B", 0, 0, 0, 0, 255, 255, 255, 0)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 1, 0,
                         len(xor_plane) + len(and_plane), 0, 0, 2, 0)
    image = header + palette + xor_plane + and_plane
    directory = struct.pack("<HHH", 0, 2, 1)  # reserved, type 2 = cursor, one image
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 2, 0, HOT_SPOT[0], HOT_SPOT[1], len(image),
                        len(directory) + 16)
    return directory + entry + image


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "linkcursor.cur")
    with open(target, "wb") as f:
        f.write(cursor_file())


if __name__ == "__main__":
    main()
