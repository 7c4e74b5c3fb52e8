// Property: unpacking any bytes as an archive, with the POSIX file system, never crashes
// and never creates, changes or deletes anything outside the output folder. Every input
// gets a fresh folder holding the archive, the destination, and a neighbour folder whose
// files must come through untouched.
#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ops/operations.hpp"
#include "platform/posix/posix_file_system.hpp"
#include "temp_folder.hpp"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz_unpack: %s\n", what.c_str());
  std::abort();
}

void WriteBytes(const fs::path& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) Fail("cannot write " + path.string());
}

// Every item below `root` (links not followed) with its content for files, "<dir>" for
// folders and "<link>" for links.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) Fail("cannot walk " + root.string());
    const std::string relative = fs::relative(it->path(), root).string();
    if (it->is_symlink()) {
      tree[relative] = "<link>";
    } else if (it->is_directory()) {
      tree[relative] = "<dir>";
    } else {
      std::ifstream in(it->path(), std::ios::binary);
      tree[relative] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return tree;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A fresh folder for one input, removed with everything in it when the input is done.
  const pbo::testdata::TempFolder folder("pbo-fuzz-unpack-");
  const fs::path root = folder.path();
  fs::create_directories(root / "in");
  fs::create_directories(root / "dest");
  fs::create_directories(root / "neighbour/sub");
  WriteBytes(root / "in/x.pbo", data, size);
  const std::uint8_t keep[] = {'k', 'e', 'e', 'p'};
  WriteBytes(root / "neighbour/keep.txt", keep, sizeof keep);
  WriteBytes(root / "neighbour/sub/x", keep, sizeof keep);
  WriteBytes(root / "dest/sibling.txt", keep, sizeof keep);
  const std::map<std::string, std::string> before = Tree(root);

  pbo::PosixFileSystem files;
  pbo::OperationObserver silent;
  pbo::UnpackArchive(files, (root / "in/x.pbo").string(), (root / "dest").string(), silent);

  // Everything before must be there unchanged; anything new must lie in dest/x.
  const std::map<std::string, std::string> after = Tree(root);
  for (const auto& [path, content] : before) {
    const auto found = after.find(path);
    if (found == after.end() || found->second != content) Fail("changed outside: " + path);
  }
  for (const auto& [path, content] : after) {
    if (before.count(path) != 0) continue;
    if (path != "dest/x" && path.rfind("dest/x/", 0) != 0) Fail("created outside: " + path);
    if (content == "<link>") Fail("made a link: " + path);
  }
  return 0;
}
