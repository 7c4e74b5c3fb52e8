#pragma once
// An unpacked archive's tree as the target check sees it: every file below its folder, by
// its name inside the archive, with its size; a file's digest read only when asked.

#include <optional>
#include <string>
#include <vector>

#include "core/sha1.hpp"
#include "payload/target_check.hpp"

namespace runner {

// Every file below the folder `root` (no trailing backslash), named relative to it with
// '\' between the parts, folders not listed. A root that does not exist is an empty tree
// (an archive without entries leaves no folder). Nothing when a folder of the tree cannot
// be listed: judging an archive by part of it could call it patched.
std::optional<std::vector<pbo::payload::PresentEntry>> ListTree(const std::string& root);

// The SHA-1 of the bytes of the file at `path`; nothing when it cannot be read whole.
std::optional<pbo::Sha1Digest> FileDigest(const std::string& path);

}  // namespace runner
