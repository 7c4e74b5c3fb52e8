#pragma once
// What every generator scenario starts from: a fresh folder holding the runner tests'
// sample project (tests/runner), and the ways a scenario fills it into the window and
// asks the build's pbo.exe about it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator_driver.hpp"
#include "made_project.hpp"
#include "maker/project.hpp"
#include "tool_run.hpp"

namespace generator_test {

std::string Quote(const std::string& path);

class GeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // A file of the sample project's folder.
  std::string Project(const std::string& name) const { return work_ + "\\project\\" + name; }

  // The sample typed into the fields of an untitled project, paths relative to the folder
  // it is then saved in.
  void FillInSample(GeneratorProcess& generator) const;
  // Opens the project file `name` of the sample's folder and waits for its targets.
  void OpenProject(GeneratorProcess& generator, const std::string& name) const;
  static bool WaitForCount(const GeneratorProcess& generator, int count);

  pbo::maker::PatchProject SampleProject() const;

  // The build's pbo.exe make-patch of the project file `name` (never written: -o names a
  // file in the test's folder).
  driver::ToolRun MakePatch(const std::string& name) const;
  // The faults the maker library, which make-patch runs, finds in the project file `name`,
  // checked as the tool checks it: parsed, then made (into -o's never-written file) on the
  // system's own file names. Empty when the project checks out.
  std::vector<pbo::maker::ProjectProblem> MakerProblems(const std::string& name) const;

  std::string work_;
  driver::MadeProject sample_;
};

// The tool's message for `field` in its output for the project file `name`
// ("pbo: <path>name: <field>: <message>"); empty when it names no such field.
std::string ToolSays(const driver::ToolRun& run, const std::string& name, const std::string& field);
// The message of the first of `problems` that names `field`; empty when none does.
std::string MakerSays(const std::vector<pbo::maker::ProjectProblem>& problems,
                      const std::string& field);

}  // namespace generator_test
