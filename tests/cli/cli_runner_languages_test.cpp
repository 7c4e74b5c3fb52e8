// A runner holds each resource the maker writes in one language: Windows finds a resource
// by the player's language, so of two languages the runner might read one the maker never
// wrote. `make-patch` refuses such a template and `apply` such a runner, naming the
// resource and its languages, and neither writes anything.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "maker/runner_resources.hpp"
#include "patch_project_fixture.hpp"
#include "payload/manifest.hpp"
#include "pe/image.hpp"
#include "runner_template_fixture.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {
namespace {

using pe::ResourceId;

// Differs from the language the template already uses, so adding it leaves two entries of one type
// and name. As the lower number it comes first in the expected text, "(0x0407, 0x0409)", although
// it was added last.
constexpr std::uint16_t kOtherLanguage = 0x0407;  // listed before the template's 0x0409

// `resources` with (type, name) in a second language as well, the same bytes.
pe::ResourceTable WithSecondLanguage(pe::ResourceTable resources, const ResourceId& type,
                                     const ResourceId& name) {
  for (const pe::Resource* found : resources.OfType(type)) {
    if (found->name == name) {
      resources.Set(type, name, kOtherLanguage, found->data);
      // Returning straight after Set ends the loop before another pointer from OfType is followed
      // in a table that has just changed.
      return resources;
    }
  }
  // ADD_FAILURE marks the test failed but lets it run on, and unlike the ASSERT macros it may
  // stand in a function that returns a value. The table then goes back without a second language.
  ADD_FAILURE() << "the template has no " << name.Describe();
  return resources;
}

// Counts line ends, so a last line without one is not counted: "a\nb" gives 1.
std::size_t LineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

struct Rewritten {
  const char* what;
  ResourceId type;
  ResourceId name;
  // The second test looks for the same kind of text after "the runner's " instead. It is searched
  // for as a part of the output, so a row may stop before the list of languages.
  std::string reported;  // after "the template's "
};

const ResourceId kDialog = ResourceId::Number(pe::kTypeDialog);
const ResourceId kIconGroup = ResourceId::Number(pe::kTypeGroupIcon);

class RunnerLanguagesTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    project.WriteTo(dir() / "project");
    // Built from the same resources that the rows double later, so a refused template differs from
    // this one by the added language alone.
    WriteBytes(dir() / "template.exe", ProgramWith(RunnerTemplateResources()));
  }
  // The project and the output are named relative to the test's folder, where the tests then look
  // for the output. The exit code is left to the caller, as some runs must fail.
  ToolRun Make(const fs::path& runnerTemplate, const std::string& output) const {
    return Run({"make-patch", "project/project.toml", "--template", runnerTemplate.string(), "-o",
                output});
  }
  PatchProjectFiles project;
};

TEST_F(RunnerLanguagesTest, ATemplateWithARewrittenResourceInTwoLanguagesIsRefused) {
  // The template itself, each resource in one language, makes a runner.
  const ToolRun made = Make(dir() / "template.exe", "made.exe");
  ASSERT_EQ(made.exitCode, 0) << made.err;
  ASSERT_TRUE(fs::exists(dir() / "made.exe"));

  // In the expected texts a numbered type or name shows as '#' and its number, and a named one as
  // the bare name: the dialog type reads "#5", its name MAIN_WINDOW.
  const Rewritten rows[] = {
      {"main window", kDialog, ResourceId::Name(maker::kMainWindow),
       "dialog MAIN_WINDOW (type #5) stands in 2 languages (0x0407, 0x0409)"},
      {"information window", kDialog, ResourceId::Name(maker::kInfoWindow),
       "dialog INFO_WINDOW (type #5) stands in 2 languages (0x0407, 0x0409)"},
      {"payload manifest", ResourceId::Name(payload::kManifestType),
       ResourceId::Name(payload::kManifestName),
       "payload manifest MANIFEST (type PAYLOAD) stands in 2 languages (0x0407, 0x0409)"},
      {"description", ResourceId::Name(maker::kDescriptionType),
       ResourceId::Number(maker::kDescriptionId),
       "description #3 (type BINRES) stands in 2 languages"},
      {"banner", ResourceId::Number(pe::kTypeBitmap), ResourceId::Number(maker::kBannerId),
       "bitmap #104 (type #2) stands in 2 languages"},
      {"program icon", kIconGroup, ResourceId::Name(maker::kMainIcon),
       "icon group MAINICON (type #14) stands in 2 languages"},
      {"error box icon", kIconGroup, ResourceId::Number(maker::kErrorBoxIconId),
       "icon group #100 (type #14) stands in 2 languages"},
      {"icon picture", ResourceId::Number(pe::kTypeIcon), ResourceId::Number(1),
       "icon picture #1 (type #3) stands in 2 languages"},
      {"archive library", ResourceId::Name(payload::kLibraryType),
       ResourceId::Name(payload::kLibraryName),
       "archive library MIRTAL (type DLL) stands in 2 languages"},
  };
  for (const Rewritten& row : rows) {
    SCOPED_TRACE(row.what);
    const fs::path runnerTemplate = dir() / (std::string(row.what) + ".exe");
    WriteBytes(runnerTemplate,
               ProgramWith(WithSecondLanguage(RunnerTemplateResources(), row.type, row.name)));
    // All rows share this output name and nothing removes it between them, so a file written by
    // one row would also fail the existence check of the rows after it.
    const ToolRun run = Make(runnerTemplate, "refused.exe");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("the template's " + row.reported), std::string::npos) << run.err;
    // One line in all: the refusal is reported once, with no further complaint following it.
    EXPECT_EQ(LineCount(run.err), 1u) << run.err;
    EXPECT_FALSE(fs::exists(dir() / "refused.exe"));
  }
}

TEST_F(RunnerLanguagesTest, ARunnerWithItsPayloadInTwoLanguagesIsNotApplied) {
  ASSERT_EQ(Make(dir() / "template.exe", "made.exe").exitCode, 0);
  const Bytes runner = ReadBytes(dir() / "made.exe");
  const Bytes archive =
      AssembleArchive({{CompressedEntry("config.cpp", BytesOf("class Old {};"))}, {}, false});
  WriteBytes(dir() / "game" / "Torvik.pbo", archive);
  // The runner as made is applied: the refusal below is the languages' alone.
  ToolRun run = Run({"apply", "-q", "made.exe", "game/Torvik.pbo"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The run above patched the archive and kept the old one as .bak. Both are put back to the
  // start, or the checks below for an unchanged archive and no backup would fail whatever the
  // refusals did.
  WriteBytes(dir() / "game" / "Torvik.pbo", archive);
  fs::remove(dir() / "game" / "Torvik.pbo.bak");

  const Rewritten rows[] = {
      {"payload manifest", ResourceId::Name(payload::kManifestType),
       ResourceId::Name(payload::kManifestName),
       "payload manifest MANIFEST (type PAYLOAD) stands in 2 languages (0x0407, 0x0409)"},
      {"patch file", ResourceId::Name(payload::kPatchFileType), ResourceId::Name("PATCH2"),
       "patch file PATCH2 (type RCDATA1) stands in 2 languages (0x0407, 0x0409)"},
  };
  for (const Rewritten& row : rows) {
    SCOPED_TRACE(row.what);
    std::string why;
    // Read again from the untouched bytes for each row, so the second row's runner has only PATCH2
    // doubled and not the manifest too.
    std::optional<pe::Image> image = pe::Image::Read(runner, why);
    ASSERT_TRUE(image.has_value()) << why;
    image->resources() = WithSecondLanguage(image->resources(), row.type, row.name);
    const fs::path changed = dir() / (std::string(row.what) + ".exe");
    WriteBytes(changed, image->Write(why));
    run = Run({"apply", "-q", changed.string(), "game/Torvik.pbo"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("the runner's " + row.reported), std::string::npos) << run.err;
    EXPECT_EQ(LineCount(run.err), 1u) << run.err;
    // Compared inside EXPECT_TRUE, so a failure does not print both archives byte by byte.
    EXPECT_TRUE(ReadBytes(dir() / "game" / "Torvik.pbo") == archive);
    // A backup here would mean that apply had gone as far as replacing the archive.
    EXPECT_FALSE(fs::exists(dir() / "game" / "Torvik.pbo.bak"));
  }
}

}  // namespace
}  // namespace pbo::tooltest
