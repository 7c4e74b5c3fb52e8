#!/usr/bin/env python3
"""Writes the seed archives of the unpack fuzz target into corpus/unpack/.

Run from anywhere: python3 fuzz/corpus/make_unpack_seeds.py. The files are committed;
rerun only when the seeds should change.
"""
import os
import struct

COMPRESSED = 0x43707273
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "unpack")


def record(name, method=0, unpacked=0, stamp=1120000000, size=0):
    return name + b"\0" + struct.pack("<iiiii", method, unpacked, 0, stamp, size)


def literal_block(content):
    out = bytearray()
    for i in range(0, len(content), 8):
        chunk = content[i:i + 8]
        out.append((1 << len(chunk)) - 1)
        out += chunk
    return bytes(out) + struct.pack("<I", sum(content) & 0xFFFFFFFF)


def archive(entries):
    header, data = b"", b""
    for name, method, content, block in entries:
        unpacked = len(content) if method == COMPRESSED else 0
        header += record(name, method, unpacked, size=len(block))
        data += block
    return header + record(b"", stamp=0) + data


def stored(name, content):
    return (name, 0, content, content)


def compressed(name, content):
    return (name, COMPRESSED, content, literal_block(content) if content else b"")


SEEDS = {
    "empty": archive([]),
    "stored_abc": archive([stored(b"a.txt", b"abc")]),
    "compressed_abc": archive([compressed(b"a.txt", b"abc")]),
    "nested": archive([stored(b"config.cpp", b"class X {};\r\n"),
                       compressed(b"data\\model.p3d", bytes(range(40))),
                       stored(b"data/sub/fwd.txt", b"slashes"),
                       compressed(b"empty.txt", b"")]),
    "unsafe": archive([stored(b"..\\evil.txt", b"evil"), stored(b"C:\\evil.txt", b"evil"),
                       compressed(b"\\\\server\\s\\x", b"evil"), stored(b"ok.txt", b"ok")]),
    "spaces_reference": (record(b"s.txt", COMPRESSED, 18, size=7) + record(b"", stamp=0) +
                         bytes([0x00, 0x01, 0x0F]) + struct.pack("<I", 18 * 32)),
    "product": (bytes(34) + b"Resistance" + bytes(2) + archive([stored(b"p.txt", b"p")])),
    "bad_checksum": archive([(b"c.txt", COMPRESSED, b"abc",
                             literal_block(b"abc")[:-4] + b"\xff\xff\xff\xff")]),
}

os.makedirs(HERE, exist_ok=True)
for name, content in SEEDS.items():
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(content)
