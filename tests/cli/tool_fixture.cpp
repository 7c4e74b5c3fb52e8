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
#include "operations.hpp"
#include "posix_file_system.hpp"

namespace {

class StderrReporter final : public pbo::Reporter {
 public:
  void SetProgressRange(std::int32_t, std::int32_t) override {}
  void SetProgressPos(std::int32_t) override {}
  void SetLabelText(const std::string&) override {}
  void PumpMessages() override {}
  void ShowError(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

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
  StderrReporter reporter;
  if (command == "make-tree" && argc == 5) {
    pbo::tooltest::WriteAddonTree(argv[2], std::strtoull(argv[3], nullptr, 10),
                                  std::strtoull(argv[4], nullptr, 10));
    return 0;
  }
  if (command == "lib-pack" && argc == 5) {
    const std::string kind = argv[2];
    const bool ok = kind == "stored" ? pbo::PackStored(fs, reporter, argv[3], argv[4])
                                     : pbo::PackCompressed(fs, reporter, argv[3], argv[4]);
    return ok ? 0 : 1;
  }
  if (command == "lib-unpack" && argc == 4) {
    return pbo::UnpackArchive(fs, reporter, argv[2], argv[3]) ? 0 : 1;
  }
  return Usage();
}
