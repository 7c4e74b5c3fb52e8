#pragma once
// A folder shaped like a game addon, generated from a seed: class configuration texts,
// model-like binaries, incompressible "textures", a few empty files, sub-folders several
// levels deep and names whose order depends on letter case and punctuation.

#include <cstdint>
#include <filesystem>

namespace pbo::tooltest {

// Writes about `totalBytes` of files below `root` (created). The same seed and size give
// the same tree on every platform.
void WriteAddonTree(const std::filesystem::path& root, std::uint64_t totalBytes,
                    std::uint64_t seed);

}  // namespace pbo::tooltest
