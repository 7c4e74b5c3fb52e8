#pragma once
// Takes a patch's removals out of a target's unpacked tree before it is packed.

#include <string>
#include <vector>

namespace runner {

// Deletes each file `names` gives ('\'-separated, relative to the folder `root`, no
// trailing backslash), then each folder on its way that it leaves empty. A name that is
// not there is fine: there is nothing to take out. False when a file that is there cannot
// be deleted (held open, read-only, or a folder where the archive had a file): packed, the
// tree would keep the entry.
bool RemoveFromTree(const std::string& root, const std::vector<std::string>& names);

}  // namespace runner
