#include "ops/paths.hpp"

#include <gtest/gtest.h>

namespace pbo {
namespace {

struct NameCase {
  const char* name;
  bool safe;
};

class EntryNameSafety : public ::testing::TestWithParam<NameCase> {};

TEST_P(EntryNameSafety, AcceptsOnlyNamesThatStayInsideTheFolder) {
  EXPECT_EQ(IsSafeEntryName(GetParam().name), GetParam().safe) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, EntryNameSafety,
    ::testing::Values(
        NameCase{"config.cpp", true}, NameCase{"data\\model.p3d", true},
        NameCase{"a\\b\\c.txt", true}, NameCase{"..a", true}, NameCase{"a..b\\c", true},
        NameCase{"console.txt", true}, NameCase{"com10", true}, NameCase{"", false},
        NameCase{"..", false}, NameCase{"..\\evil.txt", false},
        NameCase{"a\\..\\..\\evil.txt", false}, NameCase{"a\\..", false}, NameCase{".\\a", false},
        NameCase{"...\\a", false}, NameCase{". .\\a", false}, NameCase{"\\evil.txt", false},
        NameCase{"\\\\server\\share\\x", false}, NameCase{"C:\\evil.txt", false},
        NameCase{"C:evil.txt", false}, NameCase{"file.txt:stream", false},
        NameCase{"a\\\\b", false}, NameCase{"a\\", false}, NameCase{"CON", false},
        NameCase{"sub\\nul.txt", false}, NameCase{"Com1.log", false}, NameCase{"lpt9", false},
        NameCase{"a\tb", false}, NameCase{"../evil.txt", false}, NameCase{"/etc/passwd", false},
        // The consoles and the ports written with superscript digits are devices
        // too, in the Windows code page and in UTF-8; other accents are not.
        NameCase{"CONIN$", false}, NameCase{"sub\\conout$.txt", false}, NameCase{"COM\xB9", false},
        NameCase{"lpt\xB3.log", false}, NameCase{"COM\xC2\xB2", false}, NameCase{"COM\xB4", true},
        NameCase{"conin.txt", true}));

TEST(PathText, TakesNamesApartAtEitherSeparatorOrDrive) {
  EXPECT_EQ(LastComponent("C:\\work\\mod"), "mod");
  EXPECT_EQ(LastComponent("/tmp/x/mod"), "mod");
  EXPECT_EQ(LastComponent("C:mod"), "mod");
  EXPECT_EQ(LastComponent("mod"), "mod");
  EXPECT_EQ(WithoutExtension("D:\\in\\Torvik.pbo"), "D:\\in\\Torvik");
  EXPECT_EQ(WithoutExtension("D:\\in.dir\\Torvik"), "D:\\in.dir\\Torvik");
  EXPECT_EQ(WithoutExtension("a.b.pbo"), "a.b");
  EXPECT_EQ(WithoutTrailingSeparator("C:\\work\\mod\\"), "C:\\work\\mod");
  EXPECT_EQ(WithoutTrailingSeparator("C:\\work\\mod"), "C:\\work\\mod");
  EXPECT_EQ(JoinPath("D:\\out", "mod.pbo"), "D:\\out\\mod.pbo");
  EXPECT_EQ(JoinPath("D:\\out\\", "mod.pbo"), "D:\\out\\mod.pbo");
  EXPECT_EQ(JoinPath("/tmp/out/", "mod.pbo"), "/tmp/out/mod.pbo");
}

}  // namespace
}  // namespace pbo
