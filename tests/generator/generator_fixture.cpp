/*
 * Sets up a generator scenario and supplies the expected values it is compared with. SetUp must
 * run first, as it fills the work folder and the sample that the other methods read. One group of
 * methods drives the window through its fields, commands and dialogs, waiting for the result of a
 * posted command before going on. The other gets the same project's faults without the window,
 * either by running pbo.exe and searching its output or by calling the maker library in this
 * process.
 */
#include "generator_fixture.hpp"

#include <windows.h>

#include <memory>
#include <optional>

#include "archive_tools.hpp"
#include "generator_ids.h"
#include "maker/make_runner.hpp"
#include "platform/win32/win32_file_system.hpp"
#include "platform/win32/win32_listed_name.hpp"
#include "runner_driver.hpp"
#include "test_settings.hpp"

namespace generator_test {

using driver::Wide;

std::string Quote(const std::string& path) {
  return "\"" + path + "\"";
}

void GeneratorTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  work_ = std::string(driver::kWorkRoot) + "\\generator." + info->name();
  // Clears what an earlier run of the same test left, so a file found there later was written by
  // this run.
  driver::RemoveTree(work_);
  sample_ = driver::SampleMadeProject();
  // The sample's files; its own project file is what the tool reads in the identity case.
  ASSERT_TRUE(sample_.WriteTo(work_ + "\\project", driver::kBannerFile));
}

void GeneratorTest::FillInSample(GeneratorProcess& generator) const {
  generator.Type(IDC_TITLE, Wide(sample_.title));
  generator.Type(IDC_DESCRIPTION, L"description.txt");
  generator.Type(IDC_BANNER, L"banner.bmp");
  generator.Type(IDC_LINK, Wide(sample_.link));
  generator.Type(IDC_CREDIT, Wide(sample_.credit));
  for (const driver::MadeTarget& target : sample_.targets) {
    generator.Command(IDC_TARGET_ADD);
    // The target's place in the vector plus one: 1 for the first, 2 for the second. This needs the
    // loop variable to be a reference, and a target list that is empty at the start.
    const int count = static_cast<int>(&target - sample_.targets.data()) + 1;
    // The add command is posted, so typing before the new line exists could change the target
    // selected before it. A failure here returns from this function only; callers need
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(WaitForCount(generator, count));
    generator.Type(IDC_TARGET_ARCHIVE, Wide(target.archive));
    generator.Type(IDC_TARGET_FILES, Wide("patch/" + target.Base()));
  }
}

void GeneratorTest::OpenProject(GeneratorProcess& generator, const std::string& name) const {
  generator.Command(IDM_OPEN);
  ASSERT_TRUE(generator.ChooseFile(Wide(Project(name))));
  // The dialog is hidden before the window has read the project: a field typed in before
  // then is overwritten by the project's. The caption, set last, tells when it has.
  ASSERT_TRUE(driver::WaitFor(
      [&] { return generator.Caption() == Wide(name) + L" - Patch generator"; }, 60000))
      << driver::Utf8(generator.Caption());
  // Expects as many targets as the sample has, so a project with another number fails here.
  ASSERT_TRUE(WaitForCount(generator, static_cast<int>(sample_.targets.size())));
}

bool GeneratorTest::WaitForCount(const GeneratorProcess& generator, int count) {
  return driver::WaitFor([&] { return generator.TargetCount() == count; }, 10000);
}

pbo::maker::PatchProject GeneratorTest::SampleProject() const {
  pbo::maker::PatchProject project;
  project.title = sample_.title;
  project.description = "description.txt";
  project.banner = "banner.bmp";
  project.link = sample_.link;
  project.credit = sample_.credit;
  for (const driver::MadeTarget& target : sample_.targets) {
    // Must match what FillInSample types, as the saved file is compared with this project's text
    // exactly.
    project.targets.push_back({target.archive, "patch/" + target.Base(), {}, {}, {}});
  }
  return project;
}

driver::ToolRun GeneratorTest::MakePatch(const std::string& name) const {
  return driver::RunTool(Quote(driver::ProgramFolder() + "pbo.exe") + " make-patch " +
                             Quote(Project(name)) + " -o " + Quote(work_ + "\\never.exe"),
                         work_ + "\\tool.log");
}

std::vector<pbo::maker::ProjectProblem> GeneratorTest::MakerProblems(
    const std::string& name) const {
  std::vector<pbo::maker::ProjectProblem> problems;
  const std::optional<std::string> text = driver::ReadWholeFile(Project(name));
  if (!text) {
    // An unreadable file is reported under the project's name, since no field can be blamed.
    problems.push_back({name, "cannot be read"});
    return problems;
  }
  const std::optional<pbo::maker::PatchProject> project = pbo::maker::ParseProject(*text, problems);
  if (!project) return problems;
  pbo::maker::LoadOptions load;
  load.namesAreUtf8 = false;
  load.nameAsWritten = pbo::win32::Utf8NameOfListed;
  load.codePage = pbo::win32::AnsiCodePageName();
  pbo::win32::Win32FileSystem fs;
  // Asked only once the project checks out; then there is nothing to compare with.
  const pbo::maker::TemplateReader noTemplate = [](std::unique_ptr<pbo::FileView>&) {
    return false;
  };
  const pbo::maker::MadeRunner made = pbo::maker::MakeRunner(
      fs, *project, work_ + "\\project", load, noTemplate, work_ + "\\never.exe");
  return made.problems;
}

std::string MakerSays(const std::vector<pbo::maker::ProjectProblem>& problems,
                      const std::string& field) {
  for (const pbo::maker::ProjectProblem& problem : problems) {
    if (problem.field == field) return problem.message;
  }
  return {};
}

std::string ToolSays(const driver::ToolRun& run, const std::string& name,
                     const std::string& field) {
  // With name "made.toml" and field "title", the lead is "made.toml: title: ", found after
  // whatever path the tool prints before it.
  const std::string lead = name + ": " + field + ": ";
  const std::size_t at = run.output.find(lead);
  if (at == std::string::npos) return {};
  const std::size_t end = run.output.find_first_of("\r\n", at);
  // Without a line end, `end` is npos and the count is larger than what remains, so substr stops
  // at the end of the output.
  return run.output.substr(at + lead.size(), end - at - lead.size());
}

}  // namespace generator_test
