// Runners made by `pbo make-patch` from the Windows builds' templates (both word sizes),
// read back by our own reader and by the resource compiler, and applied by `pbo apply`.
// The templates are the i686 and x86-64 builds' runner.exe; the test script builds those
// before this native build runs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "maker/runner_payload.hpp"
#include "patch_project_fixture.hpp"
#include "pe/image.hpp"
#include "synthetic_image.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {
namespace {

struct Template {
  const char* build;    // the build tree below build/
  const char* windres;  // the resource compiler of that word size
};

const Template kTemplates[] = {{"win32", "i686-w64-mingw32-windres"},
                               {"win64", "x86_64-w64-mingw32-windres"}};

fs::path BuildFile(const Template& t, const char* name) {
  return fs::path(PBO_SOURCE_DIR) / "build" / t.build / "bin" / name;
}

// What keeps the made-runner tests from running: the Windows builds' templates that are
// not there ("" when both are). The test script builds both before this native build.
std::string MissingTemplates() {
  std::string missing;
  for (const Template& t : kTemplates) {
    if (fs::exists(BuildFile(t, "runner.exe"))) continue;
    missing += (missing.empty() ? "" : ", ") + BuildFile(t, "runner.exe").string();
  }
  return missing.empty() ? "" : missing + " missing: build the Windows presets first";
}

std::string Text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

class ToolMadeRunnerTest : public ToolTest {
 protected:
  // Makes the sample project's runner from template `t` as `name`.
  Bytes Make(const Template& t, const std::string& name) {
    const ToolRun run = Run({"make-patch", "project/project.toml", "-o", name, "--template",
                             BuildFile(t, "runner.exe").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return fs::exists(dir() / name) ? ReadBytes(dir() / name) : Bytes();
  }
  PatchProjectFiles project;

  // Without the templates nothing here can be checked: the test says so as a skip, never
  // as a pass, and in continuous integration, where the script builds them first, a
  // missing one is a failure.
  void SetUp() override {
    ToolTest::SetUp();
    const std::string missing = MissingTemplates();
    if (missing.empty()) return;
    if (std::getenv("CI") != nullptr) FAIL() << missing;
    GTEST_SKIP() << missing;
  }
};

// The tool alone, without a template beside it: no Windows build needed.
class ToolWithoutTemplateTest : public ToolTest {
 protected:
  PatchProjectFiles project;
};

TEST_F(ToolMadeRunnerTest, CarriesEveryPayloadValueAndIsTheSameEveryTime) {
  project.WriteTo(dir() / "project");
  for (const Template& t : kTemplates) {
    SCOPED_TRACE(t.build);
    // One name in two folders: the runner's version details record its file name.
    fs::create_directories(dir() / "first");
    fs::create_directories(dir() / "second");
    const Bytes first = Make(t, "first/" + std::string(t.build) + ".exe");
    const Bytes second = Make(t, "second/" + std::string(t.build) + ".exe");
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == second) << "two runs gave different bytes";

    std::string error;
    const std::optional<pe::Image> image = pe::Image::Read(first, error);
    ASSERT_TRUE(image.has_value()) << error;  // refuses data after the last section
    EXPECT_EQ(image->is64(), std::string(t.build) == "win64");
    const std::size_t checksumAt = testdata::GetLe32(first, 0x3C) + 24 + 64;
    const std::uint32_t stored = testdata::GetLe32(first, checksumAt);
    EXPECT_EQ(stored, pe::ImageChecksum(first, checksumAt));
    EXPECT_NE(stored, 0u);

    const std::optional<maker::RunnerPayload> payload = maker::ReadRunner(first, error);
    ASSERT_TRUE(payload.has_value()) << error;
    EXPECT_EQ(payload->title, "Patch f\xFCr Torvik");
    EXPECT_EQ(payload->credit, project.credit);
    EXPECT_EQ(payload->linkText, project.link);
    EXPECT_EQ(payload->linkAddress, project.link);
    EXPECT_EQ(payload->description, Text(project.descriptionText));
    EXPECT_EQ(payload->targets, (std::vector<std::string>{"Torvik.pbo", "Brenna.pbo"}));
    std::vector<std::pair<std::string, Bytes>> files;
    for (const maker::PayloadFile& file : payload->files)
      files.emplace_back(file.relativePath, file.content);
    const std::vector<std::pair<std::string, Bytes>> expected = {
        {"Torvik\\config.cpp", project.targets[0].files[0].second},
        {"Torvik\\data\\new.txt", project.targets[0].files[1].second},
        {"Brenna\\Scripts\\init.sqf", project.targets[1].files[0].second}};
    EXPECT_TRUE(files == expected);
    // `pbo apply` leaves the files in the runner's bytes: the same files, none copied.
    const std::optional<maker::RunnerPayload> inPlace = maker::ReadRunner(first, error, true);
    ASSERT_TRUE(inPlace.has_value()) << error;
    std::vector<std::pair<std::string, Bytes>> inRunner;
    for (const maker::PayloadFile& file : inPlace->files) {
      EXPECT_TRUE(file.content.empty()) << file.relativePath;
      EXPECT_TRUE(file.bytes().data() >= first.data() &&
                  file.bytes().data() + file.bytes().size() <= first.data() + first.size())
          << file.relativePath;
      inRunner.emplace_back(file.relativePath, Bytes(file.bytes().begin(), file.bytes().end()));
    }
    EXPECT_TRUE(inRunner == expected);

    // The resource compiler reads what we wrote and finds the texts and the payload.
    const fs::path rc = dir() / (std::string(t.build) + ".rc");
    const std::string command = std::string(t.windres) + " -i '" +
                                (dir() / "first" / (std::string(t.build) + ".exe")).string() +
                                "' -O rc -o '" + rc.string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string script = Text(ReadBytes(rc));
    for (const std::string& wanted :
         {project.credit, project.link, std::string("PATCH1"), std::string("PATCH3"),
          std::string("MIRTAL"), std::string("MANIFEST"), std::string("BINRES")}) {
      EXPECT_NE(script.find(wanted), std::string::npos) << wanted;
    }
  }
}

TEST_F(ToolMadeRunnerTest, TheSampleProjectMakesTheBuildsOwnPatchRunner) {
  // Each Windows build makes its patch.exe from the sample project with its own pbo.exe
  // under Wine; the native tool, given the same project and template, must write the very
  // same bytes: the project read, the folders walked and the files numbered alike on both
  // systems.
  for (const Template& t : kTemplates) {
    SCOPED_TRACE(t.build);
    // Named as the build names it: the runner's version details record its file name.
    const ToolRun run = Run({"make-patch", PBO_SOURCE_DIR "/examples/torvik/project.toml", "-o",
                             "patch.exe", "--template", BuildFile(t, "runner.exe").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Bytes made = ReadBytes(dir() / "patch.exe");
    const Bytes built = ReadBytes(BuildFile(t, "patch.exe"));
    ASSERT_FALSE(built.empty()) << BuildFile(t, "patch.exe");
    EXPECT_EQ(made.size(), built.size());
    EXPECT_TRUE(made == built) << "the native tool and the build's patch.exe differ";
    // And it is the sample: its one file numbered PATCH1.
    std::string error;
    const std::optional<maker::RunnerPayload> payload = maker::ReadRunner(built, error);
    ASSERT_TRUE(payload.has_value()) << error;
    EXPECT_EQ(payload->targets, (std::vector<std::string>{"Torvik.pbo"}));
    ASSERT_EQ(payload->files.size(), 1u);
    EXPECT_EQ(payload->files[0].relativePath, "Torvik\\config.cpp");
    EXPECT_TRUE(payload->files[0].content ==
                ReadBytes(fs::path(PBO_SOURCE_DIR) / "examples/torvik/patch/Torvik/config.cpp"));
  }
}

// Without --template the tool takes the runner.exe beside itself, as the release lays
// them out (the native build copies the i686 template beside pbo), and says so when there
// is none.
TEST_F(ToolMadeRunnerTest, TheTemplateBesideTheToolIsTheDefault) {
  project.WriteTo(dir() / "project");
  const fs::path tool = fs::path(PBO_TOOL_PATH);
  ASSERT_TRUE(fs::exists(tool.parent_path() / "runner.exe"));
  const ToolRun run = Run({"make-patch", "-q", "project/project.toml"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  fs::create_directories(dir() / "given");
  EXPECT_TRUE(ReadBytes(dir() / "project" / "project.exe") ==
              Make(kTemplates[0], "given/project.exe"));
}

TEST_F(ToolWithoutTemplateTest, ATemplateMissingBesideTheToolIsNamed) {
  project.WriteTo(dir() / "project");
  const fs::path tool = fs::path(PBO_TOOL_PATH);
  fs::create_directories(dir() / "alone");
  fs::copy_file(tool, dir() / "alone" / "pbo");
  fs::permissions(dir() / "alone" / "pbo", fs::perms::owner_exec, fs::perm_options::add);
  const std::string command = "cd '" + dir().string() +
                              "' && ./alone/pbo make-patch project/project.toml -o alone.exe 2>'" +
                              (dir() / "err.txt").string() + "'";
  EXPECT_NE(std::system(command.c_str()), 0);
  const std::string err = Text(ReadBytes(dir() / "err.txt"));
  EXPECT_NE(err.find("alone/runner.exe: no runner template beside pbo (the release ships one); "
                     "name one with --template RUNNER.exe"),
            std::string::npos)
      << err;
  EXPECT_FALSE(fs::exists(dir() / "alone.exe"));
}

// `pbo apply` of a made runner, as a player on Linux uses it: the archives named in any
// letter case, each one's content laid over with the payload, the old ones kept.
TEST_F(ToolMadeRunnerTest, ApplyLaysTheRunnersPayloadOverItsTargets) {
  const Template& t = kTemplates[0];
  project.WriteTo(dir() / "project");
  ASSERT_FALSE(Make(t, "patch.exe").empty());
  WriteBytes(dir() / "src" / "Torvik" / "config.cpp", BytesOf("class Old {};"));
  WriteBytes(dir() / "src" / "Torvik" / "data" / "keep.txt", BytesOf("kept"));
  WriteBytes(dir() / "src" / "Brenna" / "Scripts" / "init.sqf", BytesOf("hint \"old\";"));
  WriteBytes(dir() / "src" / "Brenna" / "readme.txt", BytesOf("Brenna"));
  fs::create_directories(dir() / "game");
  ASSERT_EQ(Run({"pack", "-q", "src/Torvik", "game"}).exitCode, 0);
  ASSERT_EQ(Run({"pack", "-q", "src/Brenna", "game"}).exitCode, 0);
  fs::rename(dir() / "game" / "Brenna.pbo", dir() / "game" / "brenna.PBO");
  WriteBytes(dir() / "game" / "Other.pbo", ReadBytes(dir() / "game" / "Torvik.pbo"));
  const Bytes torvik = ReadBytes(dir() / "game" / "Torvik.pbo");
  const Bytes brenna = ReadBytes(dir() / "game" / "brenna.PBO");

  // An archive the patch does not target: refused before anything changes.
  ToolRun run = Run({"apply", "-q", "patch.exe", "game/Torvik.pbo", "game/Other.pbo"});
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_NE(run.err.find("Other.pbo: not a target of this patch"), std::string::npos) << run.err;
  EXPECT_TRUE(ReadBytes(dir() / "game" / "Torvik.pbo") == torvik);
  EXPECT_TRUE(ReadBytes(dir() / "game" / "Other.pbo") == torvik);
  EXPECT_FALSE(fs::exists(dir() / "game" / "Torvik.pbo.bak"));

  // A damaged archive: left as it was.
  WriteBytes(dir() / "game" / "brenna.PBO", Bytes(brenna.begin(), brenna.end() - 3));
  run = Run({"apply", "-q", "patch.exe", "game/brenna.PBO"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(ReadBytes(dir() / "game" / "brenna.PBO").size(), brenna.size() - 3);
  EXPECT_FALSE(fs::exists(dir() / "game" / "brenna.PBO.bak"));
  WriteBytes(dir() / "game" / "brenna.PBO", brenna);

  run = Run({"apply", "-q", "patch.exe", "game/Torvik.pbo", "game/brenna.PBO"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(ReadBytes(dir() / "game" / "Torvik.pbo.bak") == torvik);
  EXPECT_TRUE(ReadBytes(dir() / "game" / "brenna.PBO.bak") == brenna);
  ASSERT_EQ(Run({"unpack", "-q", "game/Torvik.pbo", "check"}).exitCode, 0);
  ASSERT_EQ(Run({"unpack", "-q", "game/brenna.PBO", "check"}).exitCode, 0);
  const std::vector<std::pair<std::string, Bytes>> torvikFiles = {
      {"config.cpp", project.targets[0].files[0].second},
      {"data/keep.txt", BytesOf("kept")},
      {"data/new.txt", project.targets[0].files[1].second}};
  const std::vector<std::pair<std::string, Bytes>> brennaFiles = {
      {"Scripts/init.sqf", project.targets[1].files[0].second}, {"readme.txt", BytesOf("Brenna")}};
  EXPECT_TRUE(TreeContents(dir() / "check" / "Torvik") == torvikFiles);
  EXPECT_TRUE(TreeContents(dir() / "check" / "brenna") == brennaFiles);
}

}  // namespace
}  // namespace pbo::tooltest
