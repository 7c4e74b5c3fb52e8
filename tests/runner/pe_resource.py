#!/usr/bin/env python3
"""Prints the bytes of one resource of a PE file (program or library) to stdout.

    pe_resource.py FILE TYPE NAME

TYPE and NAME are a number or a name (names compare without regard to case, as the
system compares them). The first language found is taken. Exit code 1 when the resource
is not there.
"""
import struct
import sys


def main():
    path, wanted_type, wanted_name = sys.argv[1:4]
    data = open(path, "rb").read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        sys.exit(f"{path}: not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    table = optional + optional_size
    spans = []
    for i in range(sections):
        size, rva, raw_size, raw_offset = struct.unpack_from("<8xIIII", data, table + 40 * i)
        spans.append((rva, max(size, raw_size), raw_offset))

    def offset_of(rva):
        for start, size, raw in spans:
            if start <= rva < start + size:
                return raw + rva - start
        sys.exit(f"{path}: address {rva:#x} lies in no section")

    base = offset_of(resource_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<12xHH", data, base + directory)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + directory + 16 + 8 * i)
            if name & 0x80000000:
                length = struct.unpack_from("<H", data, base + (name & 0x7FFFFFFF))[0]
                start = base + (name & 0x7FFFFFFF) + 2
                key = data[start:start + 2 * length].decode("utf-16-le").upper()
            else:
                key = str(name)
            yield key, target

    def find(directory, wanted):
        for key, target in entries(directory):
            if key == wanted.upper() and target & 0x80000000:
                return target & 0x7FFFFFFF
        sys.exit(1)

    names = find(0, wanted_type)
    languages = find(names, wanted_name)
    _, leaf = next(entries(languages))
    rva, size = struct.unpack_from("<II", data, base + leaf)
    start = offset_of(rva)
    sys.stdout.buffer.write(data[start:start + size])


if __name__ == "__main__":
    main()
