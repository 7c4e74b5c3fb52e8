// Another reader of program files: the cross resource compiler decompiles what we write.
// Skipped where it is not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "pe/image.hpp"
#include "synthetic_image.hpp"
#include "temp_folder.hpp"

namespace pbo::pe {
namespace {

// Takes an image through the whole path: build, read, change, write, then have the outside tool
// list its resources. A skip or a failed assertion returns only from this function, so the tests
// below do nothing after calling it.
void Decompile(const char* windres, bool is64) {
  if (std::string(windres).empty()) {
    GTEST_SKIP() << "no cross resource compiler for this word size";
  }
  testdata::SyntheticImageOptions options;
  options.is64 = is64;
  options.resources = testdata::SampleResources();
  std::string error;
  auto image = Image::Read(testdata::BuildSyntheticImage(options).bytes, error);
  ASSERT_TRUE(image) << error;
  // It decompiles a dialog into statements, so the sample's made-up dialog bytes go.
  image->resources().RemoveType(ResourceId::Number(kTypeDialog));
  // Both the type and the name are strings absent from the lists of standard types, so finding
  // them in the script shows that added named entries can be read back.
  image->resources().Set(ResourceId::Name("ADDEDTYPE"), ResourceId::Name("ADDEDNAME"), 0x407,
                         std::vector<std::uint8_t>(20000, 0x5A));
  const auto out = image->Write(error);
  ASSERT_FALSE(out.empty()) << error;

  testdata::TempFolder folder("pbo-pe-windres-");
  {
    // The inner block closes the stream, so all bytes are in the file before the tool opens it.
    std::ofstream file(folder / "written.exe", std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  }
  const std::string command = std::string(windres) + " -i '" + (folder / "written.exe") +
                              "' -O rc -o '" + (folder / "written.rc") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream rc(folder / "written.rc");
  const std::string text((std::istreambuf_iterator<char>(rc)), std::istreambuf_iterator<char>());
  // A match anywhere in the script counts, which keeps the check independent of the tool's layout
  // and quoting.
  for (const char* expected : {"PAYLOAD", "MANIFEST", "ADDEDTYPE", "ADDEDNAME", "101"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " missing from:\n" << text;
  }
}

// Each word size has its own tool, so one test can be skipped while the other runs.
TEST(Windres, DecompilesAWritten32BitImage) {
  Decompile(PBO_WINDRES_I686, false);
}
TEST(Windres, DecompilesAWritten64BitImage) {
  Decompile(PBO_WINDRES_X86_64, true);
}

}  // namespace
}  // namespace pbo::pe
