#pragma once
// A folder shaped like a game addon, generated from a seed: class configuration texts,
// model-like binaries, incompressible "textures", a few empty files, sub-folders several
// levels deep and names whose order depends on letter case and punctuation. The tests and
// every benchmark use it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pbo::testdata {

struct AddonTree {
  std::uint64_t bytes = 0;    // content in all
  std::uint64_t largest = 0;  // the largest file
  std::size_t files = 0;
  std::vector<std::string> paths;  // every file written
};

// Writes about `totalBytes` of files below `root` (created). The same seed and size give
// the same tree on every platform.
AddonTree WriteAddonTree(const std::filesystem::path& root, std::uint64_t totalBytes,
                         std::uint64_t seed);

}  // namespace pbo::testdata
