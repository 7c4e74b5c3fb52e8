#pragma once
// Path text as the operations build it: plain concatenation with '\' between folders,
// never cut and never normalised. Both '\' and '/' count as separators when a path is
// taken apart, since the systems underneath accept either (IsSeparator, like
// WithoutExtension, is one of the shared name rules of core/names.hpp).

#include <cstddef>
#include <string>
#include <string_view>

#include "core/names.hpp"

namespace pbo {

// The longest path the operations hand to the platform. A longer one would have been cut
// to this length, and a cut path can name another, existing place; it is refused instead.
inline constexpr std::size_t kMaxPathLength = 255;

// `folder`, a '\' unless it already ends with a separator, then `name`.
std::string JoinPath(std::string_view folder, std::string_view name);

// `path` without one trailing separator.
std::string_view WithoutTrailingSeparator(std::string_view path) noexcept;

// The text after the last separator or ':' (a drive such as C:).
std::string_view LastComponent(std::string_view path) noexcept;

// The archive a pack of `folder` writes: the folder's name (a trailing separator aside)
// with ".pbo", inside `destination`, or beside the folder when `destination` is empty.
std::string PackedArchivePath(std::string_view folder, std::string_view destination);

// The folder an unpacking of `archive` fills: the archive's name without its extension,
// inside `destination`, or beside the archive when `destination` is empty.
std::string UnpackedFolderPath(std::string_view archive, std::string_view destination);

}  // namespace pbo
