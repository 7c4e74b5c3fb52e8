#pragma once
// Entries a patch takes out of an unpacked archive's tree. Each name is found as a patch
// file's name is (laid_tree.hpp): letter case folded as the archive's names are, so a
// removal of Scripts\Old.sqs takes out scripts\old.sqs on a system that tells them apart.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ops/status.hpp"
#include "platform/platform.hpp"

namespace pbo::tool {

// `name` with '/' written as '\'; empty when the result is not a safe entry name (one
// that would leave the tree, name a drive or a device, or holds an empty component).
std::string RemovalName(std::string_view name);

// Removes each of `names` ('\'-separated safe entry names) from the tree at `tree` and
// counts those removed in `removed`. A name that is absent is no fault; one that is a
// folder in the tree fails (an entry is a file; the folder is left).
Status RemoveFromTree(FileSystem& fs, const std::string& tree,
                      const std::vector<std::string>& names, std::size_t& removed);

}  // namespace pbo::tool
