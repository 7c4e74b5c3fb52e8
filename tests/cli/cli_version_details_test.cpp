// The version details of a runner `make-patch` writes: exactly one version resource, in the
// language of the runner's other resources, whatever the template carried.

#include <gtest/gtest.h>

#include <string>

#include "patch_project_fixture.hpp"
#include "pe/image.hpp"
#include "pe/version_info.hpp"
#include "runner_template_fixture.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {
namespace {

using pe::ResourceId;

const ResourceId kVersionType = ResourceId::Number(pe::kTypeVersion);

class VersionDetailsTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    project.extra = "version = \"1.04\"\n";
    project.WriteTo(dir() / "project");
  }
  ToolRun Make(const std::string& runnerTemplate, const std::string& output) const {
    return Run({"make-patch", "project/project.toml", "--template", runnerTemplate, "-o", output});
  }
  // The version resources of the program file `name` in dir(), as (name, language).
  std::vector<std::pair<ResourceId, std::uint16_t>> VersionResources(const std::string& name) {
    std::string error;
    const Bytes file = ReadBytes(dir() / name);
    const std::optional<pe::ResourceTable> table = pe::Image::ReadResources(file, nullptr, error);
    EXPECT_TRUE(table.has_value()) << error;
    std::vector<std::pair<ResourceId, std::uint16_t>> found;
    if (!table) return found;
    for (const pe::Resource* resource : table->OfType(kVersionType)) {
      found.emplace_back(resource->name, resource->language);
    }
    return found;
  }
  PatchProjectFiles project;
};

TEST_F(VersionDetailsTest, ARunnerEndsWithExactlyOneVersionResourceWhateverItsTemplateHeld) {
  const std::vector<std::pair<ResourceId, std::uint16_t>> one = {
      {ResourceId::Number(pe::kVersionResourceId), kTemplateLanguage}};
  // A template without one, with one in another language, and with two under other names.
  pe::ResourceTable other = RunnerTemplateResources();
  other.Set(kVersionType, ResourceId::Number(1), 0x0407, BytesOf("not ours"));
  pe::ResourceTable two = RunnerTemplateResources();
  two.Set(kVersionType, ResourceId::Number(2), kTemplateLanguage, BytesOf("second"));
  two.Set(kVersionType, ResourceId::Name("VERSION"), 0, BytesOf("named"));
  const struct {
    const char* what;
    pe::ResourceTable resources;
  } templates[] = {{"none", RunnerTemplateResources()}, {"another language", other}, {"two", two}};
  for (const auto& t : templates) {
    SCOPED_TRACE(t.what);
    WriteBytes(dir() / "template.exe", ProgramWith(t.resources));
    const ToolRun run = Make("template.exe", "made.exe");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(VersionResources("made.exe") == one);
  }
  // A made runner as the template of the next: still one, and its payload still reads.
  const ToolRun again = Make("made.exe", "again.exe");
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_TRUE(VersionResources("again.exe") == one);
  std::string error;
  const std::optional<maker::RunnerPayload> payload =
      maker::ReadRunner(ReadBytes(dir() / "again.exe"), error);
  ASSERT_TRUE(payload.has_value()) << error;
  EXPECT_EQ(payload->title, "Patch f\xFCr Torvik");
  EXPECT_EQ(payload->files.size(), 3u);
}

}  // namespace
}  // namespace pbo::tooltest
