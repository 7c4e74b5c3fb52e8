#pragma once
// One archive's backup put back in its place: the undo of a patch, an apply or a pack,
// each of which keeps the archive it replaces as ARCHIVE.bak. The archive being replaced
// becomes the new backup, so a second restore undoes the first.

#include <string>

#include "platform/platform.hpp"

namespace pbo::tool {

enum class RestoreOutcome {
  kRestored,     // the backup is the archive, the archive it replaced (if any) the backup
  kFailed,       // reported; nothing changed, or where each file is now is named
  kInterrupted,  // a stop before the swap, reported; nothing changed
};

// Restores `archive` from its backup under the archive's lock (held by another writer:
// refused at once). The backup must be a regular file that reads back whole as
// `pbo verify` reads an archive. Each failure is one error line naming the archive; a
// line on standard output says what was done unless `quiet`.
RestoreOutcome RestoreArchive(FileSystem& fs, const std::string& archive, bool quiet);

}  // namespace pbo::tool
