// A file written whole under a temporary name and put in place only when complete (a made
// runner, a project file), and what a failure at each step leaves.

#include "ops/replace_file.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ops_test_support.hpp"

namespace pbo {
namespace {

using test::Bytes;
using test::ToBytes;

class ReplaceFileTest : public ::testing::Test {
 protected:
  test::TempFolder dir;
  std::string out = dir / "out";
  std::string path = dir / "out/patch.exe";

  void SetUp() override { test::MakeFolder(out); }
};

TEST_F(ReplaceFileTest, WritesANewFileAndReplacesAnOldOneLeavingNothingBeside) {
  test::FaultyFileSystem fs;
  ASSERT_TRUE(WriteReplacing(fs, path, ToBytes("first")));
  ASSERT_TRUE(WriteReplacing(fs, path, ToBytes("second")));
  EXPECT_EQ(test::ListTree(out), std::vector<std::string>{"patch.exe"});
  EXPECT_EQ(test::ReadFile(path), ToBytes("second"));
}

TEST_F(ReplaceFileTest, AFailureAtAnyStepLeavesTheOldFileAndNoOther) {
  struct Step {
    const char* what;
    std::function<void(test::FaultyFileSystem&)> inject;
  };
  const Step steps[] = {
      {"creating the new file", [](auto& fs) { fs.refuseCreate = {".tmp"}; }},
      {"writing the new file", [](auto& fs) { fs.writeCapacity = 2; }},
      {"closing the new file", [](auto& fs) { fs.failClose = true; }},
      {"moving the old file aside", [](auto& fs) { fs.refuseRenameFrom = {"patch.exe"}; }},
      // The first rename moves the old file aside; the rollback's rename goes through.
      {"putting the new file in place", [](auto& fs) { fs.failRenameNumber = 2; }},
  };
  test::WriteFile(path, ToBytes("old"));
  for (const Step& step : steps) {
    test::FaultyFileSystem fs;
    step.inject(fs);
    EXPECT_FALSE(WriteReplacing(fs, path, ToBytes("new"))) << step.what;
    EXPECT_EQ(test::ListTree(out), std::vector<std::string>{"patch.exe"}) << step.what;
    EXPECT_EQ(test::ReadFile(path), ToBytes("old")) << step.what;
  }
}

}  // namespace
}  // namespace pbo
