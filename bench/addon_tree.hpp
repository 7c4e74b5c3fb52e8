#pragma once
// A generated addon-like folder for the benchmarks: class-configuration texts, model-like
// binaries, already-compressed (random) textures and empty files in nested folders. The
// same seed always gives the same tree.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct Tree {
  std::uint64_t bytes = 0;
  std::uint64_t largest = 0;
  std::size_t files = 0;
  std::vector<std::string> paths;
};

// Writes files below `root` until they hold at least `target` bytes.
Tree Generate(const std::filesystem::path& root, std::uint64_t target);

}  // namespace bench
