#pragma once
// Deleting a run's temporary trees (the unpacked archive, the written payload) with plain
// file calls: a depth-first walk, each file deleted, each folder removed once it is empty.

#include <string>

namespace runner {

// Deletes the file or folder `path` with everything in it, permanently, read-only files
// and folders included. A link to a folder (a junction or a symbolic link) met anywhere,
// `path` itself too, is removed as a link and never entered: the deletion never reaches
// anything outside `path`. A missing path leaves nothing to delete. True when nothing is
// left at `path`; on a failure (a file held open) the walk still deletes what it can.
bool DeleteTree(const std::string& path);

}  // namespace runner
