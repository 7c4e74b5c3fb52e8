#pragma once
// A folder the system names in UTF-16, brought to the 8-bit (ANSI) form that every path
// call of the runner and of the archive library takes. A name outside the code page has
// no such form: the system's own 8-bit answer would hold "?" or a look-alike letter that
// names no folder, or another one. The folder's short (8.3) name is made of plain
// characters where the file system keeps short names, and stands in for it then.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace runner {

// The name in code page `codePage`, only when it stands for exactly the same characters:
// no default character put in, no best-fit look-alike (a "Ā" written as "A" would name
// another folder), and back in UTF-16 it is the name itself.
std::optional<std::string> ExactAnsiForm(const std::wstring& name, UINT codePage = CP_ACP);

// The short form of an existing path as the system gives it, or nothing when it gives
// none (the path does not exist, or the query fails).
std::optional<std::wstring> ShortFormOf(const std::wstring& path);

using ShortFormLookup = std::function<std::optional<std::wstring>(const std::wstring&)>;

// The 8-bit form of `folder` that the runner can use: the name itself when it converts
// exactly, else its short form when that converts exactly; either only when it is shorter
// than `room` characters (the longest path the rest of a run can handle). Nothing when
// neither does: no 8-bit path would reach this folder.
std::optional<std::string> UsableAnsiFolder(const std::wstring& folder, std::size_t room,
                                            const ShortFormLookup& shortForm = ShortFormOf,
                                            UINT codePage = CP_ACP);

}  // namespace runner
