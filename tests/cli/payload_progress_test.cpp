// What a window reading a large patch is told while it waits: the targets' bytes read so
// far against their whole, often enough to move a bar within one large file, and the
// payload the same bytes as a load told nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "cli/system_file_system.hpp"
#include "hooked_file_system.hpp"
#include "maker/payload_loader.hpp"
#include "patch_project_fixture.hpp"

namespace pbo::tooltest {
namespace {

struct Notice {
  std::uint64_t read;
  std::uint64_t total;
};

class PayloadProgressTest : public ToolTest {
 protected:
  // The sample project with these files as its first target's.
  std::string WriteProject(std::vector<std::pair<std::string, Bytes>> files) {
    PatchProjectFiles project;
    project.targets[0].files = std::move(files);
    project.WriteTo(dir() / "project");
    std::vector<maker::ProjectProblem> unparsed;
    const std::optional<maker::PatchProject> parsed =
        maker::ParseProject(project.ProjectText(), unparsed);
    EXPECT_TRUE(parsed.has_value());
    if (parsed) project_ = *parsed;
    return (dir() / "project").string();
  }

  std::optional<maker::RunnerPayload> Load(const std::string& folder, std::vector<Notice>* notices,
                                           FileSystem* files = nullptr) {
    const std::unique_ptr<FileSystem> system = tool::MakeSystemFileSystem();
    FileSystem* fs = files != nullptr ? files : system.get();
    maker::LoadOptions options;
    if (notices != nullptr) {
      options.onRead = [notices](std::uint64_t read, std::uint64_t total) {
        notices->push_back({read, total});
      };
    }
    problems_.clear();
    return maker::LoadPayload(*fs, project_, folder, options, problems_);
  }

  maker::PatchProject project_;
  std::vector<maker::ProjectProblem> problems_;
};

TEST_F(PayloadProgressTest, TheBarMovesWithinALargeFileAndEndsAtTheWhole) {
  const std::size_t large = 2 * maker::kProgressSlice + 5;
  const std::string folder = WriteProject(
      {{"a.txt", BytesOf("small")}, {"empty.bin", {}}, {"large.bin", SlowText(large, 7)}});
  // The second target's one file comes from the fixture.
  const std::uint64_t whole = 5 + large + PatchProjectFiles().targets[1].files[0].second.size();

  std::vector<Notice> notices;
  const std::optional<maker::RunnerPayload> told = Load(folder, &notices);
  ASSERT_TRUE(told.has_value()) << (problems_.empty() ? "" : problems_[0].message);
  ASSERT_FALSE(notices.empty());
  std::uint64_t before = 0;
  for (const Notice& notice : notices) {
    EXPECT_EQ(notice.total, whole) << "the whole is known before the first file is read";
    EXPECT_GE(notice.read, before);
    EXPECT_LE(notice.read - before, maker::kProgressSlice) << "a notice at least every slice";
    before = notice.read;
  }
  EXPECT_EQ(notices.back().read, whole);
  // small, empty, three slices of the large one, the second target's file.
  EXPECT_EQ(notices.size(), 6u);

  const std::optional<maker::RunnerPayload> quiet = Load(folder, nullptr);
  ASSERT_TRUE(quiet.has_value());
  ASSERT_EQ(told->files.size(), quiet->files.size());
  for (std::size_t i = 0; i < told->files.size(); ++i) {
    EXPECT_EQ(told->files[i].relativePath, quiet->files[i].relativePath);
    EXPECT_TRUE(told->files[i].content == quiet->files[i].content) << told->files[i].relativePath;
  }
}

TEST_F(PayloadProgressTest, AMissingFolderCountsForNothingAndIsStillReported) {
  const std::string folder = WriteProject({{"a.txt", BytesOf("small")}});
  project_.targets[1].files = "patch/Nowhere";
  std::vector<Notice> notices;
  EXPECT_FALSE(Load(folder, &notices).has_value());
  ASSERT_EQ(problems_.size(), 1u);
  EXPECT_EQ(problems_[0].field, "target 2: files");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].read, 5u);
  EXPECT_EQ(notices[0].total, 5u);
}

// The payload is held in memory whole until the runner is written: a file that no longer
// fits is named as the fault (the load fails, no runner is made), and no file is read
// after it.
TEST_F(PayloadProgressTest, AFileThatDoesNotFitInMemoryIsNamed) {
  const std::string folder =
      WriteProject({{"a.txt", BytesOf("small")}, {"b.bin", BytesOf("large")}, {"c.txt", {}}});
  HookedFileSystem files;
  std::vector<std::string> viewed;
  files.beforeView = [&](const std::string& path) {
    viewed.push_back(path);
    if (path.ends_with("b.bin")) throw std::bad_alloc();
  };
  EXPECT_FALSE(Load(folder, nullptr, &files).has_value());
  ASSERT_EQ(problems_.size(), 1u);
  EXPECT_EQ(problems_[0].field, "target 1: files");
  EXPECT_NE(problems_[0].message.find("b.bin: not enough memory"), std::string::npos)
      << problems_[0].message;
  for (const std::string& path : viewed) EXPECT_FALSE(path.ends_with("c.txt")) << path;
}

}  // namespace
}  // namespace pbo::tooltest
