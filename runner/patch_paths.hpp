#pragma once
// The path arithmetic of a patch run. Paths are 8-bit texts joined by plain
// concatenation and never normalised; "\" and ":" both end a folder part. Portable: no
// platform headers, so the rules are tested natively too.

#include <optional>
#include <string>
#include <string_view>

#include "core/names.hpp"

namespace runner {

// The library's limit for the archive path it is handed.
inline constexpr std::size_t kMaxArchivePathLength = 255;

// The path up to and including its last "\" or ":"; empty when it has neither.
std::string FolderPartOf(std::string_view path);

// The path after its last "\" or ":".
std::string FileNamePartOf(std::string_view path);

// The name without its extension, by the rule every part shares (pbo::WithoutExtension):
// a target's base name, which names the folder its run unpacks into.
inline std::string BaseNameOf(std::string_view name) {
  return std::string(pbo::WithoutExtension(name));
}

// The open-file filter that lists only files named `name`: display text and pattern are
// both the name, the list closed by a double NUL.
std::string BuildFilter(std::string_view name);

// Why the archive chosen for `target` cannot be patched, or nothing when it can.
// The run unpacks the chosen file into a folder named after it but copies and packs the
// folder named after the target, so a file of another name would be replaced by an
// archive of the payload's files alone; and a path beyond the library's limit would
// reach it cut, naming another file.
std::optional<std::string> CheckChosenArchive(std::string_view chosen, std::string_view target);

}  // namespace runner
