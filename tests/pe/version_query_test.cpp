// Under the system (Wine in the Windows builds): the version details `make-patch` wrote into
// the build's sample runner, read through the system's own version calls, are the sample
// project's.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps the path up to and including the last backslash. Were there none, find_last_of would
// return npos, adding 1 would wrap to 0, and the bare name would be returned.
std::string BesideThisProgram(const char* name) {
  char self[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
  EXPECT_GT(length, 0u);
  std::string path(self, length);
  return path.substr(0, path.find_last_of('\\') + 1) + name;
}

TEST(VersionQuery, TheSystemReadsTheSampleRunnersVersionDetails) {
  const std::string runner = BesideThisProgram("patch.exe");
  DWORD ignored = 0;
  // The size has to be asked for first, since the caller provides the buffer that the next call
  // fills.
  const DWORD size = GetFileVersionInfoSizeA(runner.c_str(), &ignored);
  ASSERT_GT(size, 0u) << runner << ": error " << GetLastError();
  std::vector<char> details(size);
  ASSERT_TRUE(GetFileVersionInfoA(runner.c_str(), 0, size, details.data()));

  // The queries below return pointers into the details buffer, not copies, so the buffer must stay
  // alive and unchanged while they are used.
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(details.data(), "\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // The high half of this value is the major number and the low half the minor, so 1.2 would be
  // 0x00010002. The other two parts of the version are in the LS field, expected to be zero.
  EXPECT_EQ(fixed->dwFileVersionMS, PBO_SAMPLE_VERSION_HIGH);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, PBO_SAMPLE_VERSION_HIGH);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  ASSERT_TRUE(VerQueryValueA(details.data(), "\\VarFileInfo\\Translation", &value, &length));
  // Four bytes are exactly one pair of language and code page.
  ASSERT_EQ(length, 4u);
  const auto* translation = static_cast<const WORD*>(value);
  EXPECT_EQ(translation[0], 0x0409);  // the template's language
  EXPECT_EQ(translation[1], 1200);    // UTF-16

  const struct {
    const char* key;
    std::string expected;
  } texts[] = {
      {"FileDescription", PBO_TEST_TITLE},   {"ProductName", PBO_TEST_TITLE},
      {"FileVersion", PBO_SAMPLE_VERSION},   {"ProductVersion", PBO_SAMPLE_VERSION},
      {"CompanyName", PBO_TEST_CREDIT_LINE}, {"LegalCopyright", PBO_TEST_CREDIT_LINE},
      {"OriginalFilename", "patch.exe"},     {"InternalName", "patch"},
  };
  for (const auto& text : texts) {
    // The block is named by that same pair in hex: 0409 is the language and 04B0 is 1200.
    const std::string path = std::string("\\StringFileInfo\\040904B0\\") + text.key;
    // Cleared so that a result left from the previous key cannot be taken for this one's.
    value = nullptr;
    length = 0;
    ASSERT_TRUE(VerQueryValueA(details.data(), path.c_str(), &value, &length)) << path;
    EXPECT_EQ(std::string(static_cast<const char*>(value)), text.expected) << path;
  }
}

}  // namespace
