#pragma once
// The files a writer keeps beside the archive it writes: the backup of the archive it
// replaces, the lock that keeps a second writer out, and temporary files (the new archive
// until it is complete, an older backup while the new archive takes its place). Packing a
// folder into itself leaves all of them out.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pbo {

// `archive` with ".bak" appended.
std::string BackupPathOf(std::string_view archive);

// `archive` with ".lock" appended: the same name for every writer of that archive. When
// that would pass `maxPath`, a short name in the archive's folder instead: "~L" and as many
// hex digits of a digest of the archive's name as fit (the same for every writer too).
// Empty when not even one digit fits.
std::string LockPathOf(std::string_view archive, std::size_t maxPath);

// `archive`, '.', `token` as eight hex digits, ".tmp"; when that would pass `maxPath`,
// "~T" and as many of the token's last hex digits as fit. Empty when not one fits.
std::string TemporaryPathOf(std::string_view archive, std::uint32_t token, std::size_t maxPath);

// True when `path` is `archive` itself or one of the files above that belong to it (and
// the ".bak.old" names earlier versions moved an older backup to). Either separator may
// appear in either path.
bool IsArchiveOrSideFile(std::string_view archive, std::string_view path);

}  // namespace pbo
