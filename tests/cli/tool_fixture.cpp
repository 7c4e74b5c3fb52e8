// A helper for the tool's benchmark: generates addon-like folders and runs the library's
// own operations on the POSIX platform, so the tool can be compared with them.
//
//   pbo_tool_fixture make-tree FOLDER BYTES SEED
//   pbo_tool_fixture make-file FILE text|model|random BYTES SEED
//     one file of the tests' generators: class configuration text, model-like binary or
//     incompressible bytes (a texture as shipped); its folder is created
//   pbo_tool_fixture lib-pack compressed|stored FOLDER DEST
//   pbo_tool_fixture lib-unpack ARCHIVE DEST
//   pbo_tool_fixture make-template FILE
//     a runner template made from scratch (the tests' own, code that does not run), for
//     `make-patch` where no Windows build is at hand: its runner is fit for `pbo apply`

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "addon_tree.hpp"
#include "ops/operations.hpp"
#include "platform/posix/posix_file_system.hpp"
#include "runner_template_fixture.hpp"
#include "test_data.hpp"

namespace {

int Finish(const pbo::Status& status) {
  if (status) return 0;
  std::fprintf(stderr, "failed (status %d): %s %s\n", static_cast<int>(status.code),
               status.path.c_str(), status.reason.c_str());
  return 1;
}

// One generated file; false for an unknown kind or a file that cannot be written.
bool MakeFile(const std::filesystem::path& path, const std::string& kind, std::size_t size,
              std::uint64_t seed) {
  pbo::testdata::Bytes content;
  if (kind == "text") {
    content = pbo::testdata::ClassConfigText(size, seed);
  } else if (kind == "model") {
    content = pbo::testdata::ModelLikeBinary(size, seed);
  } else if (kind == "random") {
    content = pbo::testdata::RandomBytes(size, seed);
  } else {
    return false;
  }
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(content.data()),
            static_cast<std::streamsize>(content.size()));
  return static_cast<bool>(out);
}

int Usage() {
  std::fprintf(stderr,
               "usage: pbo_tool_fixture make-tree FOLDER BYTES SEED\n"
               "       pbo_tool_fixture make-file FILE text|model|random BYTES SEED\n"
               "       pbo_tool_fixture lib-pack compressed|stored FOLDER DEST\n"
               "       pbo_tool_fixture lib-unpack ARCHIVE DEST\n"
               "       pbo_tool_fixture make-template FILE\n");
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
  if (command == "make-template" && argc == 3) {
    pbo::tooltest::WriteBytes(argv[2],
                              pbo::tooltest::ProgramWith(pbo::tooltest::RunnerTemplateResources()));
    return 0;
  }
  if (command == "make-file" && argc == 6) {
    if (MakeFile(argv[2], argv[3], std::strtoull(argv[4], nullptr, 10),
                 std::strtoull(argv[5], nullptr, 10))) {
      return 0;
    }
    std::fprintf(stderr, "make-file: unknown kind %s or %s not written\n", argv[3], argv[2]);
    return 1;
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
