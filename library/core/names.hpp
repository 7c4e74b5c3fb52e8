#pragma once
// The rules for entry and file names that every part of the system shares: how letter
// case is folded, which characters separate folders, a name without its extension, the
// order of a folder's items, the form a name takes inside an archive, and which names are
// safe to write below a folder. Portable and small: the runner and the generator link it
// without the archive code (target pbo_names).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pbo {

// Letters folded as Windows folds them for comparison, to upper case, in the code page
// every name of an archive, a payload and a runner is written in (Windows-1252): the
// ASCII letters, the accented letters 0xE0-0xFE onto 0xC0-0xDE (but for 0xF7, the
// division sign, whose neighbour 0xD7 is the multiplication sign) and the four pairs
// outside that block (0x9A/0x8A, 0x9C/0x8C, 0x9E/0x8E, 0xFF/0x9F). Windows' own table
// leaves the rest as it is: 0xDF and 0xB5 have no capital in the code page, 0x83 has one
// only outside it. Folding to upper case sorts "_" after "Z". Names that Windows takes for
// one file are equal once folded, so a patch never holds two entries the runner would
// write as one.
constexpr char FoldCase(char c) noexcept {
  const auto byte = static_cast<unsigned char>(c);
  if ((byte >= 'a' && byte <= 'z') || (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7)) {
    return static_cast<char>(byte - 0x20);
  }
  if (byte == 0x9A || byte == 0x9C || byte == 0x9E) return static_cast<char>(byte - 0x10);
  if (byte == 0xFF) return static_cast<char>(0x9F);
  return c;
}

// '\' and '/' both separate folders: the systems underneath accept either.
constexpr bool IsSeparator(char c) noexcept {
  return c == '\\' || c == '/';
}

// `path` without the extension of its last component: without its last '.' and what
// follows, where that '.' comes after the last separator or ':' (a drive); `path` itself
// otherwise: "a.b.pbo" gives "a.b", ".pbo" gives "" and "a." gives "a", while a dot in a
// folder's name is no extension ("v1.2\x" stays as it is).
std::string_view WithoutExtension(std::string_view path) noexcept;

// True when both names are equal once folded; '/' and '\' count as the same separator.
bool SameName(std::string_view a, std::string_view b) noexcept;

// The name folded, with every '/' as '\': a key under which SameName names are equal.
std::string FoldedName(std::string_view name);

// The order of a folder's items: names compared byte by byte after folding, a name that
// is a prefix of another first, ties kept apart by the bytes themselves. The order
// Windows file systems list items in.
bool ListedBefore(std::string_view a, std::string_view b) noexcept;

// A name as it is kept once read from an archive: every '/' as '\', cut to 255
// characters.
std::string StoredName(std::string_view raw);

// True for the names "." and "..", and for any name made only of dots and blanks, which
// Windows resolves to the folder itself or its parent.
bool IsDotName(std::string_view name) noexcept;

// True for the names Windows resolves to a device (CON, NUL, COM1, ...), with any
// extension, trailing blanks and letter case.
bool IsDeviceName(std::string_view component) noexcept;

// True when an archive entry's name, appended to a folder, stays inside that folder:
// '\'- or '/'-separated components, none of them empty (no leading, trailing or doubled
// separator, so no absolute path and no UNC prefix), none a dot name, none holding ':' (a
// drive or an alternate data stream) or a control character, none a device name.
bool IsSafeEntryName(std::string_view name) noexcept;

// The parts of a '\\'- or '/'-separated relative name; empty when one of them is empty,
// "." or "..", so that a caller walking them can never step out or name a folder twice.
std::vector<std::string> NameComponents(std::string_view name);

}  // namespace pbo
