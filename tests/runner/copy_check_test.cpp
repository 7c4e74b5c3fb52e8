// The checks around the shell's copy of a target's patch files, on an unpacked tree of the
// test's own making under Wine: which paths meet the tree in the other kind (file against
// folder), and whether a file read back holds exactly the payload's bytes.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "copy_check.hpp"

namespace runner {
namespace {

void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA found{};
  const HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string item = path + "\\" + name;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        RemoveTree(item);
      } else {
        DeleteFileA(item.c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(path.c_str());
}

// A fresh folder standing for the temporary "unpack": the archive Torvik unpacked into
// Torvik\, with a file config.cpp and a folder data.
class CopyCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH + 1] = {};
    ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
    folder_ = std::string(temp) + "pbo-copy-check-" + std::to_string(GetCurrentProcessId());
    RemoveTree(folder_);
    ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
    root_ = folder_ + "\\";
    MakeFolder("Torvik");
    MakeFolder("Torvik\\data");
    Write("Torvik\\config.cpp", "class CfgPatches {};\r\n");
    Write("Torvik\\data\\model.p3d", std::string(300, '\x07'));
  }
  void TearDown() override { RemoveTree(folder_); }

  void MakeFolder(const std::string& relative) const {
    ASSERT_TRUE(CreateDirectoryA((root_ + relative).c_str(), nullptr)) << relative;
  }
  void Write(const std::string& relative, const std::string& bytes) const {
    const HANDLE file = CreateFileA((root_ + relative).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << relative;
    DWORD written = 0;
    const BOOL wrote =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_TRUE(wrote && written == bytes.size()) << relative;
  }

  std::string folder_;
  std::string root_;
};

struct FitCase {
  const char* name;
  std::vector<std::string> paths;
  bool fits;
};

TEST_F(CopyCheckTest, PayloadFitsTreeRefusesAFileAgainstAFolder) {
  const FitCase cases[] = {
      {"replaces a file", {"Torvik\\config.cpp"}, true},
      {"new file in a folder of the archive", {"Torvik\\data\\new.txt"}, true},
      {"new folders", {"Torvik\\textures\\v2\\torvik_co.paa"}, true},
      {"letter case aside", {"torvik\\DATA\\new.txt", "Torvik\\CONFIG.CPP"}, true},
      {"file where the archive has a folder", {"Torvik\\data"}, false},
      {"file where the archive has a folder, other case", {"Torvik\\Data"}, false},
      {"folder where the archive has a file", {"Torvik\\config.cpp\\x.txt"}, false},
      {"deeper below a file", {"Torvik\\config.cpp\\a\\b.txt"}, false},
      // The folder looked at for the first file must still be looked into for the second.
      {"a later file of a folder seen before",
       {"Torvik\\data\\new.txt", "Torvik\\data\\model.p3d\\x.txt"},
       false},
      {"a later file below a folder the archive lacks",
       {"Torvik\\textures\\a.paa", "Torvik\\textures\\b.paa", "Torvik\\data"},
       false},
      {"no archive folder", {"config.cpp"}, false},
  };
  for (const FitCase& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(PayloadFitsTree(root_, test.paths), test.fits);
  }
}

TEST_F(CopyCheckTest, PayloadLaidOverWantsEveryFileWithExactlyItsBytes) {
  // Larger than one read of the comparison, differing in its very last byte.
  std::string large(200000, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 31u % 253u);
  std::string largeChanged = large;
  largeChanged.back() ^= 1;
  Write("Torvik\\data\\large.paa", large);
  Write("Torvik\\empty.txt", "");
  const std::string config = "class CfgPatches {};\r\n";
  std::string configChanged = config;
  configChanged[6] = 'c';

  struct LaidCase {
    const char* name;
    std::string relative;
    std::string expected;
    bool laid;
  };
  const LaidCase cases[] = {
      {"same bytes", "Torvik\\config.cpp", config, true},
      {"empty file", "Torvik\\empty.txt", "", true},
      {"large file", "Torvik\\data\\large.paa", large, true},
      {"one byte other", "Torvik\\config.cpp", configChanged, false},
      {"last byte of a large file other", "Torvik\\data\\large.paa", largeChanged, false},
      {"file shorter", "Torvik\\config.cpp", config + "x", false},
      {"file longer", "Torvik\\config.cpp", config.substr(1), false},
      {"file where bytes were expected empty", "Torvik\\config.cpp", "", false},
      {"folder at the place", "Torvik\\data", "", false},
      {"nothing at the place", "Torvik\\missing.txt", "", false},
      {"below a file", "Torvik\\config.cpp\\x.txt", config, false},
  };
  for (const LaidCase& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(PayloadLaidOver({{root_ + test.relative, test.expected}}), test.laid);
  }
  // Every file counts, not the first alone.
  const std::string notEmpty = "x";
  EXPECT_FALSE(PayloadLaidOver(
      {{root_ + "Torvik\\config.cpp", config}, {root_ + "Torvik\\empty.txt", notEmpty}}));
  EXPECT_TRUE(PayloadLaidOver({}));
}

}  // namespace
}  // namespace runner
