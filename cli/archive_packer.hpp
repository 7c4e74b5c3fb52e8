#pragma once
// Packing a list of files into an archive exactly as the library's packers lay it out:
// the header first (for compressed entries with each file's length as DataSize), then the
// blocks in header order, each compressed entry's real block length patched into its
// record once the block is written. A previous archive is kept under its name with ".bak"
// appended, and a failed pack puts everything back as it was.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "folder_walk.hpp"
#include "platform.hpp"

namespace pbo::tool {

struct PackSettings {
  bool compress = true;
  // Header properties (key, value) written as a properties record before the entries;
  // none means the library's own layout.
  std::vector<std::pair<std::string, std::string>> properties;
  // Append the trailer of later archives: a zero byte and the SHA-1 of everything before it.
  bool sha1Trailer = false;
  unsigned threads = 1;
  std::function<void(std::uint64_t)> onProgress;  // content bytes done so far
};

// The header-properties record: an empty name, the properties method, four zero fields,
// then key and value texts each ending with a zero byte, and an empty key.
std::vector<std::uint8_t> PropertiesRecord(
    const std::vector<std::pair<std::string, std::string>>& properties);

// Writes `files` (in their order) into `outputPath`. Failures are reported as error lines;
// returns true when the archive is complete.
bool PackFiles(FileSystem& fs, const std::vector<SourceFile>& files, const std::string& outputPath,
               const PackSettings& settings);

}  // namespace pbo::tool
