// A file written whole under a temporary name and put in place only when complete: the
// runner make-patch writes, and what a failure at each step leaves.

#include "maker/replace_file.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "apply_test_support.hpp"
#include "hooked_file_system.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {
namespace {

class ReplaceFileTest : public ToolTest {
 protected:
  std::string Out() const { return (dir() / "out" / "patch.exe").string(); }
  void SetUp() override {
    ToolTest::SetUp();
    fs::create_directories(dir() / "out");
  }
};

TEST_F(ReplaceFileTest, WritesANewFileAndReplacesAnOldOneLeavingNothingBeside) {
  HookedFileSystem files;
  ASSERT_TRUE(maker::WriteReplacing(files, Out(), BytesOf("first")));
  ASSERT_TRUE(maker::WriteReplacing(files, Out(), BytesOf("second")));
  const std::map<std::string, Bytes> expected = {{"patch.exe", BytesOf("second")}};
  EXPECT_TRUE(FilesIn(dir() / "out") == expected);
}

TEST_F(ReplaceFileTest, AFailureAtAnyStepLeavesTheOldFileAndNoOther) {
  struct Step {
    const char* what;
    const char* call;
    bool onTemporary;  // the call concerns the new file (its first path) rather than the old one
  };
  const Step steps[] = {{"creating the new file", "CreateNewOutputFile", true},
                        {"moving the old file aside", "RenameFile", false},
                        {"putting the new file in place", "RenameFile", true}};
  WriteBytes(dir() / "out" / "patch.exe", BytesOf("old"));
  const std::map<std::string, Bytes> before = FilesIn(dir() / "out");
  for (const Step& step : steps) {
    HookedFileSystem files;
    bool refused = false;  // once: the rollback's own calls go through
    files.before = [&](std::string_view call, const std::string& path) {
      const bool temporary = path.size() > 4 && path.compare(path.size() - 4, 4, ".tmp") == 0;
      if (refused || call != step.call || temporary != step.onTemporary) return IoResult::Ok();
      refused = true;
      return IoResult::Failed("refused");
    };
    EXPECT_FALSE(maker::WriteReplacing(files, Out(), BytesOf("new"))) << step.what;
    EXPECT_TRUE(FilesIn(dir() / "out") == before) << step.what;
  }
}

}  // namespace
}  // namespace pbo::tooltest
