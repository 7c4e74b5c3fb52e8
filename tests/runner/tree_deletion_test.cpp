// The runner's deletion of its temporary trees, on trees of the test's own making under
// Wine: everything inside goes, read-only or not, and nothing a link inside points to is
// touched. PBO_TEST_LINK_FOLDER (set by with_folder_links.sh) names a folder holding
// "outside\keep.txt", "tree\sub\outside-link" and "root-link", both links made by the
// system's own symbolic links to "outside": what Wine shows a folder link as.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tree_deletion.hpp"

namespace runner {
namespace {

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Environment(const char* name) {
  char value[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
  return length > 0 && length < sizeof(value) ? std::string(value, length) : std::string();
}

// A fresh folder of the test's own; the tree to delete is made inside it, and a folder
// "outside" beside the tree stands for what a link may point to.
class TreeDeletionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH + 1] = {};
    ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
    folder_ = std::string(temp) + "pbo-tree-deletion-" + std::to_string(GetCurrentProcessId());
    DeleteTree(folder_);
    ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
    MakeFolder("outside");
    Write("outside\\keep.txt", "kept");
  }
  void TearDown() override { DeleteTree(folder_); }

  std::string At(const std::string& relative) const { return folder_ + "\\" + relative; }
  void MakeFolder(const std::string& relative) const {
    ASSERT_TRUE(CreateDirectoryA(At(relative).c_str(), nullptr)) << relative;
  }
  void Write(const std::string& relative, const std::string& bytes,
             DWORD attributes = FILE_ATTRIBUTE_NORMAL) const {
    const HANDLE file = CreateFileA(At(relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    attributes, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << relative;
    DWORD written = 0;
    const BOOL wrote =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_TRUE(wrote && written == bytes.size()) << relative;
  }
  void ExpectOutsideKept() const {
    EXPECT_TRUE(Exists(At("outside"))) << "the folder a link pointed to was removed";
    EXPECT_TRUE(Exists(At("outside\\keep.txt"))) << "a file behind a link was deleted";
  }

  std::string folder_;
};

TEST_F(TreeDeletionTest, DeletesEveryKindOfEntryOfATree) {
  MakeFolder("tree");
  MakeFolder("tree\\empty");
  MakeFolder("tree\\a");
  MakeFolder("tree\\a\\b");
  MakeFolder("tree\\a\\b\\c");
  Write("tree\\top.txt", "top");
  Write("tree\\a\\model.p3d", std::string(5000, '\x07'));
  Write("tree\\a\\b\\c\\deep.bin", "deep");
  Write("tree\\readonly.txt", "ro", FILE_ATTRIBUTE_READONLY);
  Write("tree\\a\\b\\hidden-readonly.txt", "ro", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  MakeFolder("tree\\a\\locked");
  Write("tree\\a\\locked\\inside.txt", "x");
  ASSERT_TRUE(SetFileAttributesA(At("tree\\a\\locked").c_str(), FILE_ATTRIBUTE_READONLY));

  EXPECT_TRUE(DeleteTree(At("tree")));
  EXPECT_FALSE(Exists(At("tree")));
  ExpectOutsideKept();
}

TEST_F(TreeDeletionTest, SingleFilesAndMissingPaths) {
  struct Case {
    const char* name;
    const char* path;  // relative to the test's folder
    bool make;         // written read-only first
  };
  const Case cases[] = {
      {"a read-only file", "file.txt", true},
      {"a missing file", "missing.txt", false},
      {"a path under a missing folder", "missing\\deeper\\file.txt", false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    if (test.make) Write(test.path, "bytes", FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(DeleteTree(At(test.path)));
    EXPECT_FALSE(Exists(At(test.path)));
  }
  ExpectOutsideKept();
}

TEST_F(TreeDeletionTest, FileHeldOpenFailsAndTheRestGoes) {
  MakeFolder("tree");
  MakeFolder("tree\\sub");
  Write("tree\\sub\\held.txt", "held");
  Write("tree\\sub\\free.txt", "free");
  Write("tree\\other.txt", "other");
  const HANDLE held = CreateFileA(At("tree\\sub\\held.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(DeleteTree(At("tree")));
  CloseHandle(held);
  EXPECT_TRUE(Exists(At("tree\\sub\\held.txt")));
  EXPECT_FALSE(Exists(At("tree\\sub\\free.txt")));
  EXPECT_FALSE(Exists(At("tree\\other.txt")));
  EXPECT_TRUE(DeleteTree(At("tree")));
  EXPECT_FALSE(Exists(At("tree")));
}

// A link made by the system's own call, where Wine makes one.
TEST_F(TreeDeletionTest, SymbolicLinkToAFolderIsRemovedNotEntered) {
  MakeFolder("tree");
  MakeFolder("tree\\sub");
  Write("tree\\sub\\file.txt", "x");
  const std::string link = At("tree\\sub\\outside-link");
  if (!CreateSymbolicLinkA(link.c_str(), At("outside").c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) ||
      !Exists(link + "\\keep.txt")) {
    GTEST_SKIP() << "this system makes no symbolic link to a folder (error " << GetLastError()
                 << "); the links of with_folder_links.sh stand in";
  }
  DeleteTree(At("tree"));
  ExpectOutsideKept();
  EXPECT_FALSE(Exists(link));
}

// The links made outside Wine (see the top of this file): Wine shows a host's link to a
// folder as a folder that is a reparse point. Neither is ever entered; each is removed as a
// link where the system can (Windows can; Wine 8 cannot remove a host's link to a folder
// at all, and then the deletion says it left something).
TEST_F(TreeDeletionTest, FolderLinksMadeByTheHostAreNeverEntered) {
  const std::string links = Environment("PBO_TEST_LINK_FOLDER");
  if (links.empty()) GTEST_SKIP() << "PBO_TEST_LINK_FOLDER not set: run with_folder_links.sh";
  ASSERT_TRUE(Exists(links + "\\tree\\sub\\outside-link\\keep.txt"))
      << "the link does not lead to the folder";

  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"a link inside the tree", links + "\\tree"},
      {"the path itself a link", links + "\\root-link"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const bool deleted = DeleteTree(test.path);
    EXPECT_TRUE(Exists(links + "\\outside\\keep.txt")) << "a file behind a link was deleted";
    EXPECT_TRUE(Exists(links + "\\outside\\nested\\deep.txt"))
        << "a file behind a link was deleted";
    EXPECT_EQ(deleted, !Exists(test.path));
  }
  // Beside the link, the tree's own files are gone.
  EXPECT_FALSE(Exists(links + "\\tree\\sub\\file.txt"));
}

}  // namespace
}  // namespace runner
