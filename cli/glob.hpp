#pragma once
// Name patterns for --only and --exclude, matched the way Windows file systems compare
// names: letter case is ignored and '/' and '\' are the same separator.
//
//   *   any run of characters within one path component
//   **  any run of characters, separators included
//   ?   one character other than a separator
//
// A pattern without a separator is matched against the last component of the path (so
// "*.bak" finds such files in every folder); a pattern with one against the whole path
// relative to the archive or folder root.

#include <string>
#include <string_view>
#include <vector>

namespace pbo::tool {

bool GlobMatches(std::string_view pattern, std::string_view path);

// True when any of `patterns` matches.
bool AnyGlobMatches(const std::vector<std::string>& patterns, std::string_view path);

}  // namespace pbo::tool
