"""Prints a program's version details as an independent reader sees them, one per line as
NAME<TAB>VALUE in UTF-8: the fixed numbers, each text of each string table, and each
translation. The made-runner tests compare them with what the project gave."""

import sys

import pefile


def main(path):
    pe = pefile.PE(path)
    out = []
    for fixed in getattr(pe, "VS_FIXEDFILEINFO", []):
        for name in ("FileVersionMS", "FileVersionLS", "ProductVersionMS", "ProductVersionLS",
                     "FileType"):
            out.append((name, str(getattr(fixed, name))))
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            key = entry.Key.decode("utf-8")
            if key == "StringFileInfo":
                for table in entry.StringTable:
                    out.append(("table", table.LangID.decode("utf-8").upper()))
                    for name, value in table.entries.items():
                        out.append((name.decode("utf-8"), value.decode("utf-8")))
            elif key == "VarFileInfo":
                for var in entry.Var:
                    for name, value in var.entry.items():
                        out.append((name.decode("utf-8"), str(value)))
    sys.stdout.buffer.write("".join(f"{n}\t{v}\n" for n, v in out).encode("utf-8"))


if __name__ == "__main__":
    main(sys.argv[1])
