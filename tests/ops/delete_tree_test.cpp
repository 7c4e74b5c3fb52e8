/*
 * Builds real trees in a temporary folder, runs DeleteTree on them through the POSIX file system
 * and checks both its result and what is left on disk.
 */
#include "ops/delete_tree.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "ops_test_support.hpp"
#include "platform/posix/posix_file_system.hpp"

namespace pbo {
namespace {

using test::ToBytes;

TEST(DeleteTree, RemovesEverythingInsideAndTheFolder) {
  test::TempFolder dir;
  test::WriteFile(dir / "t/a.txt", ToBytes("a"));
  test::WriteFile(dir / "t/.hidden", ToBytes("h"));
  test::WriteFile(dir / "t/sub/deeper/ro.txt", ToBytes("r"));
  ::chmod((dir / "t/sub/deeper/ro.txt").c_str(), 0444);
  test::MakeFolder(dir / "t/empty");
  PosixFileSystem fs;
  // The last separator is a backslash, yet the path must reach the folder made above as "t".
  EXPECT_TRUE(DeleteTree(fs, dir.path() + "\\t"));
  EXPECT_FALSE(test::Exists(dir / "t"));
}

TEST(DeleteTree, RemovesLinksButNeverWhatTheyLeadTo) {
  test::TempFolder dir;
  test::WriteFile(dir / "target/keep.txt", ToBytes("keep"));
  test::MakeFolder(dir / "t");
  std::filesystem::create_directory_symlink(dir / "target", dir / "t/folder-link");
  std::filesystem::create_symlink(dir / "target/keep.txt", dir / "t/file-link");
  // This link leads back to its own parent, so a walk that followed it would go round in circles.
  std::filesystem::create_directory_symlink(dir / "t", dir / "t/loop");
  // The target never exists: an existence check that follows links would miss this entry and leave
  // the folder non-empty.
  std::filesystem::create_symlink(dir / "gone", dir / "t/dangling");
  std::filesystem::create_directory_symlink(dir / "target", dir / "top-link");
  PosixFileSystem fs;
  EXPECT_TRUE(DeleteTree(fs, dir / "t"));
  // Here the path given is itself a link, so only the link may go.
  EXPECT_TRUE(DeleteTree(fs, dir / "top-link"));
  EXPECT_EQ(test::ListTree(dir.path()), (std::vector<std::string>{"target/", "target/keep.txt"}));
}

TEST(DeleteTree, SaysWhenSomethingStayed) {
  test::TempFolder dir;
  PosixFileSystem fs;
  EXPECT_FALSE(DeleteTree(fs, dir / "missing"));
}

}  // namespace
}  // namespace pbo
