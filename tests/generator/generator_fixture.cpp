#include "generator_fixture.hpp"

#include <windows.h>

#include "archive_tools.hpp"
#include "generator_ids.h"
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
    const int count = static_cast<int>(&target - sample_.targets.data()) + 1;
    ASSERT_TRUE(WaitForCount(generator, count));
    generator.Type(IDC_TARGET_ARCHIVE, Wide(target.archive));
    generator.Type(IDC_TARGET_FILES, Wide("patch/" + target.Base()));
  }
}

void GeneratorTest::OpenProject(GeneratorProcess& generator, const std::string& name) const {
  generator.Command(IDM_OPEN);
  ASSERT_TRUE(generator.ChooseFile(Wide(Project(name))));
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
    project.targets.push_back({target.archive, "patch/" + target.Base()});
  }
  return project;
}

driver::ToolRun GeneratorTest::MakePatch(const std::string& name) const {
  return driver::RunTool(Quote(driver::ProgramFolder() + "pbo.exe") + " make-patch " +
                             Quote(Project(name)) + " -o " + Quote(work_ + "\\never.exe"),
                         work_ + "\\tool.log");
}

std::string ToolSays(const driver::ToolRun& run, const std::string& name,
                     const std::string& field) {
  const std::string lead = name + ": " + field + ": ";
  const std::size_t at = run.output.find(lead);
  if (at == std::string::npos) return {};
  const std::size_t end = run.output.find_first_of("\r\n", at);
  return run.output.substr(at + lead.size(), end - at - lead.size());
}

}  // namespace generator_test
