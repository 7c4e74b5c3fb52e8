/*
 * Checks the path helpers on plain text, with Windows and POSIX spellings side by side and no file
 * system involved.
 */
#include "ops/paths.hpp"

#include <gtest/gtest.h>

namespace pbo {
namespace {

TEST(PathText, TakesNamesApartAtEitherSeparatorOrDrive) {
  EXPECT_EQ(LastComponent("C:\\work\\mod"), "mod");
  EXPECT_EQ(LastComponent("/tmp/x/mod"), "mod");
  EXPECT_EQ(LastComponent("C:mod"), "mod");
  EXPECT_EQ(LastComponent("mod"), "mod");
  EXPECT_EQ(WithoutTrailingSeparator("C:\\work\\mod\\"), "C:\\work\\mod");
  EXPECT_EQ(WithoutTrailingSeparator("C:\\work\\mod"), "C:\\work\\mod");
  EXPECT_EQ(JoinPath("D:\\out", "mod.pbo"), "D:\\out\\mod.pbo");
  EXPECT_EQ(JoinPath("D:\\out\\", "mod.pbo"), "D:\\out\\mod.pbo");
  EXPECT_EQ(JoinPath("/tmp/out/", "mod.pbo"), "/tmp/out/mod.pbo");
}

TEST(PathText, PlacesTheArchiveAndItsFolderBesideOrInTheDestination) {
  EXPECT_EQ(UnpackedFolderPath("D:\\in\\Torvik.pbo", ""), "D:\\in\\Torvik");
  EXPECT_EQ(UnpackedFolderPath("D:\\in.dir\\Torvik.pbo", "E:\\out"), "E:\\out\\Torvik");
  // The drive prefix goes even without a separator after it, and only the last extension is
  // dropped.
  EXPECT_EQ(UnpackedFolderPath("C:a.b.pbo", "E:\\out\\"), "E:\\out\\a.b");
  EXPECT_EQ(PackedArchivePath("D:\\in\\mod\\", ""), "D:\\in\\mod.pbo");
  // A folder name keeps its own dot, and the added separator is a backslash even after a slash
  // path.
  EXPECT_EQ(PackedArchivePath("/tmp/in/mod.v2", "/tmp/out"), "/tmp/out\\mod.v2.pbo");
}

}  // namespace
}  // namespace pbo
