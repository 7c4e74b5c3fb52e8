/*
 * Fills a folder with generated files and returns a tally of what was written. Four fixed files
 * come first, then a loop adds generated ones until the requested size is reached. A single
 * generator seeded once picks folder, kind and size, so the order of its draws is part of the
 * result: adding or moving a draw changes the files that follow. WriteFile does the tallying as it
 * writes, so the totals in the tree come from the content itself.
 */
#include "addon_tree.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_data.hpp"

namespace pbo::testdata {

namespace {

// Creates missing parent folders first, because opening an output stream does not create them.
// Empty content still gives a file and counts in `files` and `paths`.
void WriteFile(const std::filesystem::path& path, const Bytes& content, AddonTree& tree) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(content.data()),
            static_cast<std::streamsize>(content.size()));
  tree.bytes += content.size();
  tree.largest = std::max<std::uint64_t>(tree.largest, content.size());
  tree.paths.push_back(path.string());
  ++tree.files;
}

// Folder names of an addon; mixed case and punctuation make the sort order matter.
const char* const kFolders[] = {
    "config", "Data",    "data_extra", "models\\Vehicles", "models\\_proxies", "scripts\\functions",
    "Sounds", "textures"};

}  // namespace

AddonTree WriteAddonTree(const std::filesystem::path& root, std::uint64_t totalBytes,
                         std::uint64_t seed) {
  AddonTree tree;
  Rng rng(seed);
  std::filesystem::create_directories(root);
  WriteFile(root / "config.cpp", ClassConfigText(20000, seed), tree);
  WriteFile(root / "$PREFIX$", Bytes{'m', 'o', 'd', '\\', 'x'}, tree);
  WriteFile(root / "empty.txt", Bytes{}, tree);
  WriteFile(root / "Data" / "empty.sqf", Bytes{}, tree);
  // 20000 bytes asked for config.cpp plus the 5 of $PREFIX$; the two empty files add nothing. With
  // totalBytes at 20005 or less the loop does not run.
  std::uint64_t written = 20005;
  for (int index = 0; written < totalBytes; ++index) {
    std::string folder = kFolders[rng.Below(static_cast<std::uint32_t>(std::size(kFolders)))];
    // A backslash is an ordinary file name character on POSIX systems, so without this the nested
    // folders would become single folders with odd names there.
    for (char& c : folder) {
      if (c == '\\') c = '/';
    }
    const std::uint32_t kind = rng.Below(10);
    // Mostly small and medium files, now and then a large one, as in real addons.
    std::size_t size = 512 + rng.Below(48 * 1024);
    // The second draw happens only when the first gives 0; sizes then run from 256 KiB to just
    // under 1 MiB.
    if (rng.Below(12) == 0) size = 256 * 1024 + rng.Below(768 * 1024);
    // Keeps the last file from overshooting by more than one byte: with 100 bytes to go, size is
    // at most 101. The cap is at least 2, so no generated file is requested empty.
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, totalBytes - written + 1));
    // Gives each file its own seed: seed 1 and index 2 make 1000005.
    const std::uint64_t fileSeed = seed * 1000003 + static_cast<std::uint64_t>(index);
    Bytes content;
    std::string name;
    if (kind < 4) {
      content = ClassConfigText(size, fileSeed);
      // The index keeps names distinct, while the prefix alternates in case: Cfg_0.hpp, cfg1.hpp,
      // cfg2.hpp, Cfg_3.hpp.
      name = (index % 3 == 0 ? "Cfg_" : "cfg") + std::to_string(index) + ".hpp";
    } else if (kind < 8) {
      content = ModelLikeBinary(size, fileSeed);
      name = (index % 2 == 0 ? "Model_" : "model") + std::to_string(index) + ".p3d";
    } else {
      content = RandomBytes(size, fileSeed);
      name = "tex_" + std::to_string(index) + "_co.paa";
    }
    WriteFile(root / folder / name, content, tree);
    written += size;
  }
  return tree;
}

}  // namespace pbo::testdata
