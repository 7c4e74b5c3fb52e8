// The order a runner numbers its patch files in is the one `pbo make-patch` gives, whoever
// makes the runner: the build's runner_three_names.exe (made by the build's pbo_make_patch
// from the project in three_names/) against the tool run here on the same project, and
// both against the order written out below, so that the two cannot drift into a wrong one
// together. The project's names sort one way by their bytes ("B.txt", "a.txt", "a/x.txt")
// and another as folders list them (case folded, a folder before the names it is a prefix
// of), which is the order the runner's extraction and the tool's archives follow.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive_tools.hpp"
#include "maker/runner_payload.hpp"
#include "runner_driver.hpp"
#include "test_settings.hpp"
#include "tool_run.hpp"

namespace driver {
namespace {

// The patch files of the runner at `path` as our reader numbers them: each one's path and
// bytes, PATCH1 first.
std::optional<std::vector<pbo::maker::PayloadFile>> PatchFiles(const std::string& path) {
  const std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) {
    ADD_FAILURE() << path << " cannot be read";
    return std::nullopt;
  }
  const std::vector<std::uint8_t> file(bytes->begin(), bytes->end());
  std::string error;
  std::optional<pbo::maker::RunnerPayload> payload = pbo::maker::ReadRunner(file, error);
  if (!payload) {
    ADD_FAILURE() << path << ": " << error;
    return std::nullopt;
  }
  return std::move(payload->files);
}

std::vector<std::string> Paths(const std::vector<pbo::maker::PayloadFile>& files) {
  std::vector<std::string> paths;
  for (const pbo::maker::PayloadFile& file : files) paths.push_back(file.relativePath);
  return paths;
}

TEST(MadeOrderTest, MadeRunnerFilesFollowTheToolsOrder) {
  const std::vector<std::string> listed = {"Torvik\\a\\x.txt", "Torvik\\a.txt", "Torvik\\B.txt"};
  const std::string work = std::string(kWorkRoot) + "\\MadeOrderTest";
  RemoveTree(work);
  MakeFolders(work);
  const std::string made = work + "\\three_names.exe";
  const ToolRun run =
      RunTool(Quote(ProgramFolder() + "pbo.exe") + " make-patch -q " + Quote(kThreeNamesProject) +
                  " -o " + Quote(made) + " --template " + Quote(ProgramFolder() + "runner.exe"),
              work + "\\tool.txt");
  ASSERT_EQ(run.exitCode, DWORD{0}) << run.output;

  const auto built = PatchFiles(ProgramFolder() + "runner_three_names.exe");
  const auto tool = PatchFiles(made);
  ASSERT_TRUE(built && tool);
  EXPECT_EQ(Paths(*tool), listed);
  EXPECT_EQ(Paths(*built), listed);
  // Each number holds the file its path names.
  ASSERT_EQ(built->size(), tool->size());
  for (std::size_t i = 0; i < built->size(); ++i) {
    SCOPED_TRACE((*built)[i].relativePath);
    EXPECT_EQ((*built)[i].relativePath, (*tool)[i].relativePath);
    EXPECT_TRUE((*built)[i].content == (*tool)[i].content);
  }
}

}  // namespace
}  // namespace driver
