#pragma once
// Every check an archive can be put to without unpacking it: each entry's content decoded
// from its own block as unpacking reads it, with its checksum and sizes; names; the SHA-1
// trailer. `pbo verify` reports what it finds; `pbo restore` refuses a backup that shows
// anything.

#include <cstddef>
#include <functional>
#include <string>

#include "archive_file.hpp"

namespace pbo::tool {

// Calls `problem` with each fault found ("entry x.txt: checksum ..."), in the archive's
// order, and returns how many there were. A stop ends the checks early (the caller asks
// StopRequested: what was not checked is not known to be sound).
std::size_t CheckArchive(const ArchiveFile& archive,
                         const std::function<void(const std::string& what)>& problem);

}  // namespace pbo::tool
