// The 8-bit forms of a folder name: exact or none, and the short name where only it
// converts. Runs under Wine; code pages are named explicitly where the case needs one.

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "ansi_folder.hpp"

namespace runner {
namespace {

constexpr UINT kWestern = 1252;
constexpr UINT kJapanese = 932;

struct ExactCase {
  const char* name;
  std::wstring wide;
  UINT codePage;
  std::optional<std::string> expected;
};

TEST(ExactAnsiForm, KeepsOnlyNamesThatConvertBothWays) {
  const ExactCase cases[] = {
      {"plain", L"C:\\users\\root\\Temp\\", kWestern, "C:\\users\\root\\Temp\\"},
      {"western letter", L"C:\\Users\\M\u00fcller\\", kWestern, "C:\\Users\\M\xfcller\\"},
      {"japanese in western", L"C:\\Users\\\u5c71\u7530\\", kWestern, std::nullopt},
      // Best fit would write "Adam": another user's folder.
      {"look-alike", L"C:\\Users\\\u0100dam\\", kWestern, std::nullopt},
      {"japanese in japanese", L"C:\\Users\\\u5c71\u7530\\", kJapanese,
       "C:\\Users\\\x8e\x52\x93\x63\\"},
      // Best fit would write the yen sign as a backslash: a path separator in a name.
      {"yen sign in japanese", L"C:\\Users\\\u00a5\\", kJapanese, std::nullopt},
      {"western letter in japanese", L"C:\\Users\\M\u00fcller\\", kJapanese, std::nullopt},
      {"utf-8 carries all", L"C:\\Users\\\u5c71\u7530\\", CP_UTF8,
       "C:\\Users\\\xe5\xb1\xb1\xe7\x94\xb0\\"},
      {"lone surrogate", std::wstring(L"C:\\x") + wchar_t(0xD800) + L"\\", CP_UTF8, std::nullopt},
      {"empty", L"", kWestern, ""},
  };
  for (const ExactCase& c : cases) {
    EXPECT_EQ(ExactAnsiForm(c.wide, c.codePage), c.expected) << c.name;
  }
}

struct ChoiceCase {
  const char* name;
  std::wstring folder;
  std::optional<std::wstring> shortForm;  // the lookup's answer
  std::size_t room;
  std::optional<std::string> expected;
  bool shortAsked;
};

TEST(UsableAnsiFolder, TakesTheNameElseTheShortNameElseNothing) {
  const std::wstring japanese = L"C:\\Users\\\u5c71\u7530\\Temp\\";
  const std::wstring longAscii = L"C:\\" + std::wstring(260, L'a') + L"\\Temp\\";
  const ChoiceCase cases[] = {
      {"plain name", L"C:\\Temp\\", L"C:\\TEMP~1\\", MAX_PATH, "C:\\Temp\\", false},
      {"western name", L"C:\\Users\\M\u00fcller\\", L"C:\\Users\\MLLER~1\\", MAX_PATH,
       "C:\\Users\\M\xfcller\\", false},
      {"short name", japanese, L"C:\\Users\\__~~~BRX\\Temp\\", MAX_PATH,
       "C:\\Users\\__~~~BRX\\Temp\\", true},
      // A volume without 8.3 names answers with the long name itself.
      {"no 8.3 names", japanese, japanese, MAX_PATH, std::nullopt, true},
      {"no short form", japanese, std::nullopt, MAX_PATH, std::nullopt, true},
      {"short name outside too", japanese, L"C:\\\u5c71~1\\", MAX_PATH, std::nullopt, true},
      {"too long, short fits", longAscii, L"C:\\AAAAAA~1\\Temp\\", MAX_PATH, "C:\\AAAAAA~1\\Temp\\",
       true},
      {"too long, short too", longAscii, longAscii, MAX_PATH, std::nullopt, true},
      // The room counts the terminator: 259 characters fit 260.
      {"exactly fits", L"C:\\" + std::wstring(256, L'b'), std::nullopt, MAX_PATH,
       "C:\\" + std::string(256, 'b'), false},
      {"one too many", L"C:\\" + std::wstring(257, L'b'), std::nullopt, MAX_PATH, std::nullopt,
       true},
  };
  for (const ChoiceCase& c : cases) {
    bool asked = false;
    const ShortFormLookup lookup = [&](const std::wstring& path) {
      asked = true;
      EXPECT_EQ(path, c.folder) << c.name;
      return c.shortForm;
    };
    EXPECT_EQ(UsableAnsiFolder(c.folder, c.room, lookup, kWestern), c.expected) << c.name;
    EXPECT_EQ(asked, c.shortAsked) << c.name;
  }
}

// A folder made through the UTF-16 calls, removed at the end.
class FolderOutsideTheCodePage : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    parent_ = std::wstring(temp) + L"ansi-folder-" + std::to_wstring(GetCurrentProcessId());
    folder_ = parent_ + L"\\\u5c71\u7530";
    ASSERT_TRUE(CreateDirectoryW(parent_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
  }
  void TearDown() override {
    RemoveDirectoryW(folder_.c_str());
    RemoveDirectoryW(parent_.c_str());
  }
  std::wstring parent_;
  std::wstring folder_;
};

// Wine keeps no 8.3 names on its Unix drives but makes one up for every name that is not
// one: plain characters only, so it converts, and the 8-bit calls find the folder by it.
TEST_F(FolderOutsideTheCodePage, IsReachedByItsShortName) {
  const auto shortForm = ShortFormOf(folder_);
  ASSERT_TRUE(shortForm.has_value());
  EXPECT_NE(*shortForm, folder_);
  const auto ansi = UsableAnsiFolder(folder_ + L"\\", MAX_PATH, ShortFormOf, kWestern);
  ASSERT_TRUE(ansi.has_value());
  EXPECT_EQ(ansi->back(), '\\');
  const std::string file = *ansi + "probe.txt";
  HANDLE handle = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE) << file;
  CloseHandle(handle);
  const std::wstring written = folder_ + L"\\probe.txt";
  EXPECT_NE(GetFileAttributesW(written.c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileW(written.c_str());
}

TEST_F(FolderOutsideTheCodePage, HasNoShortFormWhenMissing) {
  const std::wstring missing = folder_ + L"\\missing\\";
  EXPECT_EQ(ShortFormOf(missing), std::nullopt);
  EXPECT_EQ(UsableAnsiFolder(missing, MAX_PATH, ShortFormOf, kWestern), std::nullopt);
}

}  // namespace
}  // namespace runner
