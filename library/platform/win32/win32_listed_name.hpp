#pragma once
// Names the ANSI listing cannot give: a character the system's code page lacks comes out
// as '?', which no file name holds, so the name as listed opens nothing and shows nothing a
// person could find. These give it back as written, for messages.

#include <optional>
#include <string>

namespace pbo::win32 {

// The name as written (UTF-8) of the item at `path`, whose last part is as the ANSI
// listing gave it; nothing when no item of its folder lists so.
std::optional<std::string> Utf8NameOfListed(const std::string& path);

// The system's ANSI code page as people name it: "Windows-1252".
std::string AnsiCodePageName();

}  // namespace pbo::win32
