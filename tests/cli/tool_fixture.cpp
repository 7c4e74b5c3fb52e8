// A helper for the tool's benchmark: generates addon-like folders and runs the library's
// own operations on the POSIX platform, so the tool can be compared with them.
//
//   pbo_tool_fixture make-tree FOLDER BYTES SEED
//   pbo_tool_fixture lib-pack compressed|stored FOLDER DEST
//   pbo_tool_fixture lib-unpack ARCHIVE DEST

#include <cstdio>
#include <cstdlib>
#include <string>

#include "addon_tree.hpp"
#include "ops/operations.hpp"
#include "platform/posix/posix_file_system.hpp"

namespace {

int Finish(const pbo::Status& status) {
  if (status) return 0;
  std::fprintf(stderr, "failed (status %d): %s %s\n", static_cast<int>(status.code),
               status.path.c_str(), status.reason.c_str());
  return 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: pbo_tool_fixture make-tree FOLDER BYTES SEED\n"
               "       pbo_tool_fixture lib-pack compressed|stored FOLDER DEST\n"
               "       pbo_tool_fixture lib-unpack ARCHIVE DEST\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  pbo::PosixFileSystem fs;
  pbo::OperationObserver quiet;
  if (command == "make-tree" && argc == 5) {
    (void)pbo::testdata::WriteAddonTree(argv[2], std::strtoull(argv[3], nullptr, 10),
                                        std::strtoull(argv[4], nullptr, 10));
    return 0;
  }
  if (command == "lib-pack" && argc == 5) {
    const std::string kind = argv[2];
    return Finish(kind == "stored" ? pbo::PackStored(fs, argv[3], argv[4], quiet)
                                   : pbo::PackCompressed(fs, argv[3], argv[4], quiet));
  }
  if (command == "lib-unpack" && argc == 4) {
    return Finish(pbo::UnpackArchive(fs, argv[2], argv[3], quiet));
  }
  return Usage();
}
