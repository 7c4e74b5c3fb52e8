// A target made from two versions of an archive, in patchgen.exe under Wine: the base
// archive, the new version (an archive or a folder) and the removals entered as a person
// enters them, saved, read back by the one project reader and shown again when the
// project is opened; and such a project built in the window into the very runner
// `pbo.exe make-patch` makes of it, the base and the removals recorded in it.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "addon_tree.hpp"
#include "archive_tools.hpp"
#include "generator_driver.hpp"
#include "generator_fixture.hpp"
#include "generator_ids.h"
#include "maker/project.hpp"
#include "maker/runner_payload.hpp"
#include "runner_driver.hpp"
#include "tool_run.hpp"

namespace generator_test {
namespace {

using driver::Wide;

// The held-out addon: a seed no other test's tree uses.
constexpr std::uint64_t kHeldOutSeed = 2531;
// Ten files with this seed: four to change and remove, others left alike.
constexpr std::uint64_t kAddonBytes = 512u << 10;

// Version 1.04 of the addon from 1.03: one file changed at its size, one changed and
// grown, one added beside the others and one in a new sub-folder, two removed.
driver::FileTree NextVersion(const driver::FileTree& v103) {
  driver::FileTree v104 = v103;
  std::vector<std::string> names;
  // Files of content only: the packer keeps a "$PREFIX$" file as the archive's property.
  for (const auto& [name, bytes] : v103) {
    if (!bytes.empty() && !name.starts_with('$')) names.push_back(name);
  }
  if (names.size() < 4) return v104;
  std::string& sameSize = v104[names[0]];
  for (char& byte : sameSize) byte = static_cast<char>(byte ^ 0x5A);
  v104[names[1]] += "// 1.04\r\n";
  v104.erase(names[2]);
  v104.erase(names[3]);
  v104["readme_104.txt"] = "What 1.04 changed.\r\n";
  v104["new104\\sounds\\bell.wss"] = std::string("RIFF") + std::string(700, '\x11');
  return v104;
}

pbo::maker::PatchProject ParsedProject(const std::string& path) {
  std::vector<pbo::maker::ProjectProblem> problems;
  const std::optional<pbo::maker::PatchProject> project =
      pbo::maker::ParseProject(driver::ReadWholeFile(path).value_or(""), problems);
  EXPECT_TRUE(project.has_value()) << (problems.empty() ? "" : problems[0].message);
  return project.value_or(pbo::maker::PatchProject{});
}

class TwoVersionsTest : public GeneratorTest {
 protected:
  // 1.03 of the held-out addon packed as v103\<base>.pbo; 1.04 as the folder v104\<base>
  // and packed as v104\<base>.pbo.
  void WriteVersions(const std::string& base) {
    const std::string source = work_ + "\\v103source\\" + base;
    ASSERT_GT(pbo::testdata::WriteAddonTree(source, kAddonBytes, kHeldOutSeed).files, 4u);
    const driver::FileTree v103 = driver::ReadTree(source);
    v104_ = NextVersion(v103);
    ASSERT_NE(v104_, v103) << "too few files to derive 1.04 from";
    driver::MakeFolders(Project("v103"));
    ASSERT_TRUE(driver::CompressFolder(source, Project("v103")));
    // The entries 1.03 holds, as its archive holds them.
    const std::string unpacked = work_ + "\\v103unpacked";
    ASSERT_TRUE(driver::DecompressArchive(Project("v103\\" + base + ".pbo"), unpacked));
    v103_ = driver::ReadTree(unpacked + "\\" + base);
    driver::WriteTree(Project("v104\\" + base), v104_);
    ASSERT_TRUE(driver::CompressFolder(Project("v104\\" + base), Project("v104")));
    ASSERT_TRUE(driver::FileExists(Project("v103\\" + base + ".pbo")));
    ASSERT_TRUE(driver::FileExists(Project("v104\\" + base + ".pbo")));
  }

  // Saves the window's project as `name` in the sample's folder (or below it) and waits
  // until it has.
  void SaveAs(GeneratorProcess& generator, const std::string& name) const {
    generator.Command(IDM_SAVE_AS);
    ASSERT_TRUE(generator.ChooseFile(Wide(Project(name))));
    const std::string file = name.substr(name.find_last_of('\\') + 1);
    ASSERT_TRUE(driver::WaitFor(
        [&] { return generator.Caption() == Wide(file) + L" - Patch generator"; }, 60000))
        << driver::Utf8(generator.Caption());
  }

  driver::FileTree v103_;
  driver::FileTree v104_;
};

TEST_F(TwoVersionsTest, TwoVersionFieldsAreSavedAndShownAgain) {
  // What the choosers pick: they need the files and folders to be there.
  driver::MakeFolders(Project("v103"));
  driver::MakeFolders(Project("v104\\Brenna"));
  ASSERT_TRUE(driver::WriteWholeFile(Project("v103\\Torvik.pbo"), "1.03"));
  ASSERT_TRUE(driver::WriteWholeFile(Project("v104\\Torvik.pbo"), "1.04"));

  GeneratorProcess generator;
  ASSERT_TRUE(generator.Started());
  ASSERT_NO_FATAL_FAILURE(OpenProject(generator, "project.toml"));

  // Torvik: both versions archives, chosen; no folder of files; two removals, typed with
  // a blank line between them.
  generator.SelectTarget(0);
  generator.Command(IDC_TARGET_FROM_BROWSE);
  ASSERT_TRUE(generator.ChooseFile(Wide(Project("v103\\Torvik.pbo"))));
  EXPECT_TRUE(generator.WaitForText(IDC_TARGET_FROM, L"v103/Torvik.pbo", 10000))
      << driver::Utf8(generator.Text(IDC_TARGET_FROM));
  generator.Command(IDC_TARGET_TO_ARCHIVE);
  ASSERT_TRUE(generator.ChooseFile(Wide(Project("v104\\Torvik.pbo"))));
  EXPECT_TRUE(generator.WaitForText(IDC_TARGET_TO, L"v104/Torvik.pbo", 10000))
      << driver::Utf8(generator.Text(IDC_TARGET_TO));
  generator.Type(IDC_TARGET_FILES, L"");
  generator.Type(IDC_TARGET_REMOVALS, L"scripts\\old.sqs\r\n\r\ndata\\gone.paa\r\n");
  EXPECT_EQ(generator.TargetLine(0), L"Torvik.pbo  <-  v104/Torvik.pbo");

  // Brenna: its fields are its own, empty until filled; the new version a folder, chosen
  // where the typed name leads, its files laid over it.
  generator.SelectTarget(1);
  EXPECT_EQ(generator.Text(IDC_TARGET_FROM), L"");
  EXPECT_EQ(generator.Text(IDC_TARGET_TO), L"");
  EXPECT_EQ(generator.Text(IDC_TARGET_REMOVALS), L"");
  generator.Type(IDC_TARGET_FROM, L"v103/Brenna.pbo");
  generator.Type(IDC_TARGET_TO, L"v104\\Brenna");
  generator.Command(IDC_TARGET_TO_FOLDER);
  ASSERT_TRUE(generator.ConfirmFolder());
  EXPECT_TRUE(generator.WaitForText(IDC_TARGET_TO, L"v104/Brenna", 10000))
      << driver::Utf8(generator.Text(IDC_TARGET_TO));
  generator.Type(IDC_TARGET_REMOVALS, L"Scripts\\old.sqf");
  EXPECT_EQ(generator.TargetLine(1), L"Brenna.pbo  <-  v104/Brenna + patch/Brenna");
  ASSERT_NO_FATAL_FAILURE(SaveAs(generator, "two.toml"));

  pbo::maker::PatchProject entered = SampleProject();
  entered.targets[0].files.clear();
  entered.targets[0].from = "v103/Torvik.pbo";
  entered.targets[0].to = "v104/Torvik.pbo";
  entered.targets[0].remove = {"scripts\\old.sqs", "data\\gone.paa"};
  entered.targets[1].from = "v103/Brenna.pbo";
  entered.targets[1].to = "v104/Brenna";
  entered.targets[1].remove = {"Scripts\\old.sqf"};
  EXPECT_EQ(ParsedProject(Project("two.toml")), entered)
      << driver::ReadWholeFile(Project("two.toml")).value_or("(not written)");

  // Saved into another folder, the base and the new version keep naming the same files
  // (the removals are names inside the archive, no paths).
  driver::MakeFolders(Project("saved"));
  ASSERT_NO_FATAL_FAILURE(SaveAs(generator, "saved\\moved.toml"));
  pbo::maker::PatchProject moved = entered;
  moved.description = "../" + moved.description;
  moved.banner = "../" + moved.banner;
  for (pbo::maker::ProjectTarget& target : moved.targets) {
    for (std::string* path : {&target.files, &target.from, &target.to}) {
      if (!path->empty()) *path = "../" + *path;
    }
  }
  EXPECT_EQ(ParsedProject(Project("saved\\moved.toml")), moved)
      << driver::ReadWholeFile(Project("saved\\moved.toml")).value_or("(not written)");

  // Opened again, each target shows what was saved for it.
  generator.Command(IDM_NEW);
  ASSERT_TRUE(WaitForCount(generator, 0));
  EXPECT_EQ(generator.Text(IDC_TARGET_FROM), L"");
  ASSERT_NO_FATAL_FAILURE(OpenProject(generator, "two.toml"));
  const wchar_t* removals[] = {L"scripts\\old.sqs\r\ndata\\gone.paa", L"Scripts\\old.sqf"};
  for (int index = 0; index < 2; ++index) {
    SCOPED_TRACE(index);
    const pbo::maker::ProjectTarget& target = entered.targets[static_cast<std::size_t>(index)];
    generator.SelectTarget(index);
    EXPECT_EQ(generator.Text(IDC_TARGET_ARCHIVE), Wide(target.archive));
    EXPECT_EQ(generator.Text(IDC_TARGET_FILES), Wide(target.files));
    EXPECT_EQ(generator.Text(IDC_TARGET_FROM), Wide(target.from));
    EXPECT_EQ(generator.Text(IDC_TARGET_TO), Wide(target.to));
    EXPECT_EQ(generator.Text(IDC_TARGET_REMOVALS), removals[index]);
  }
  // Showing a project is no edit of it.
  EXPECT_EQ(generator.Caption(), L"two.toml - Patch generator");
}

TEST_F(TwoVersionsTest, TwoVersionProjectBuildsTheToolsRunnerByteForByte) {
  ASSERT_NO_FATAL_FAILURE(WriteVersions("Torvik"));
  ASSERT_NO_FATAL_FAILURE(WriteVersions("Brenna"));
  GeneratorProcess generator;
  ASSERT_TRUE(generator.Started());
  ASSERT_NO_FATAL_FAILURE(OpenProject(generator, "project.toml"));
  // Torvik from archive to archive, nothing else; Brenna from its archive to its
  // unpacked 1.04, its folder of files laid over that, and one entry taken out.
  generator.SelectTarget(0);
  generator.Type(IDC_TARGET_FROM, L"v103/Torvik.pbo");
  generator.Type(IDC_TARGET_TO, L"v104/Torvik.pbo");
  generator.Type(IDC_TARGET_FILES, L"");
  generator.SelectTarget(1);
  generator.Type(IDC_TARGET_FROM, L"v103/Brenna.pbo");
  generator.Type(IDC_TARGET_TO, L"v104/Brenna");
  // An entry both versions hold alike: the patch writes nothing of it, so it may go.
  std::string removed;
  for (const auto& [name, bytes] : v103_) {
    const auto kept = v104_.find(name);
    if (kept != v104_.end() && kept->second == bytes && !bytes.empty() && !name.starts_with('$'))
      removed = name;
  }
  ASSERT_FALSE(removed.empty());
  generator.Type(IDC_TARGET_REMOVALS, Wide(removed));
  ASSERT_NO_FATAL_FAILURE(SaveAs(generator, "two.toml"));

  const std::string built = work_ + "\\window.exe";
  generator.Command(IDC_BUILD);
  // The project is checked before the save dialog comes up.
  ASSERT_TRUE(generator.ChooseFile(Wide(built)))
      << driver::Utf8(generator.Text(IDC_SUMMARY)) << "\n"
      << driver::Utf8(generator.Text(IDC_TARGETS_PROBLEM));
  ASSERT_TRUE(generator.WaitForText(IDC_SUMMARY, L"Built "))
      << driver::Utf8(generator.Text(IDC_SUMMARY))
      << driver::Utf8(generator.Text(IDC_TARGETS_PROBLEM));

  // The same file name in a folder of its own: the runner's version details record it.
  ASSERT_TRUE(CreateDirectoryA((work_ + "\\tool").c_str(), nullptr));
  const std::string made = work_ + "\\tool\\window.exe";
  const driver::ToolRun run =
      driver::RunTool(Quote(driver::ProgramFolder() + "pbo.exe") + " make-patch " +
                          Quote(Project("two.toml")) + " -o " + Quote(made),
                      work_ + "\\tool.log");
  ASSERT_EQ(run.exitCode, 0u) << run.output;
  // The window sums up each archive as the tool does: "Torvik.pbo: 3 changed, ...".
  const std::wstring summary = generator.Text(IDC_SUMMARY);
  for (const std::string archive : {"Torvik.pbo", "Brenna.pbo"}) {
    const std::size_t at = run.output.find(archive + ": ");
    ASSERT_NE(at, std::string::npos) << run.output;
    const std::string line = run.output.substr(at, run.output.find_first_of("\r\n", at) - at);
    EXPECT_NE(summary.find(Wide(line)), std::wstring::npos)
        << driver::Utf8(summary) << "\nthe tool says: " << line;
  }
  const std::string fromWindow = driver::ReadWholeFile(built).value_or("");
  ASSERT_FALSE(fromWindow.empty());
  EXPECT_TRUE(fromWindow == driver::ReadWholeFile(made).value_or(""))
      << "the window's runner differs from the tool's";

  // Equal runners could still both have lost the new fields: the window's records each
  // target's base, every entry of 1.03, and Brenna's removal.
  std::string error;
  const std::optional<pbo::maker::RunnerPayload> payload = pbo::maker::ReadRunner(
      std::span(reinterpret_cast<const std::uint8_t*>(fromWindow.data()), fromWindow.size()),
      error);
  ASSERT_TRUE(payload.has_value()) << error;
  ASSERT_EQ(payload->details.size(), 2u);
  std::set<std::string> dropped;  // what 1.04 no longer holds
  for (const auto& [name, bytes] : v103_) {
    if (!v104_.contains(name)) dropped.insert(name);
  }
  for (std::size_t index = 0; index < 2; ++index) {
    SCOPED_TRACE(index);
    const pbo::payload::TargetDetails& details = payload->details[index];
    EXPECT_TRUE(details.hasBase);
    EXPECT_EQ(details.base.size(), v103_.size());
    std::set<std::string> expected = dropped;
    if (index == 1) expected.insert(removed);
    EXPECT_EQ(std::set<std::string>(details.remove.begin(), details.remove.end()), expected);
  }
}

}  // namespace
}  // namespace generator_test
