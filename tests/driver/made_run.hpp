#pragma once
// A whole patch by a runner made from a project, shared by the scenarios that make the
// runner (by the tool or in the patch generator's window) and then run it as a player
// does: the targets' original archives packed from their trees and their bytes kept, the
// run answering each target's open-file dialog in the project's order, and the archives
// read back and checked. Fails the running test through GTest: call the functions that
// assert under ASSERT_NO_FATAL_FAILURE.

#include <string>
#include <vector>

#include "archive_tools.hpp"
#include "made_project.hpp"
#include "runner_driver.hpp"

namespace driver {

// The runner's own folders below the temporary folder, left by an earlier test's run.
void RemoveRunnerLeftovers();

// One line per file of `tree`: its path and size, for a failure message.
std::string Describe(const FileTree& tree);

// The boxes of a run: none may come up (waited for briefly), or the next one must have
// this caption and text (or text beginning so), and is then dismissed.
void ExpectNoBox(RunnerProcess& runner);
void ExpectBox(RunnerProcess& runner, const std::string& caption, const std::string& text,
               bool textIsPrefix = false, DWORD timeoutMs = 20000);
// Closes the main window; the program must end with exit code 0.
void ExpectClosesWithZero(RunnerProcess& runner);

// The patch of `project`'s targets in the test's folder `work`.
class MadeRun {
 public:
  MadeRun(std::string work, MadeProject project);

  const MadeProject& Project() const noexcept { return project_; }
  // work\<folder>\<target's archive>
  std::string Archive(const MadeTarget& target, const std::string& folder = "addons") const;
  // Each target's original archive as packed, in the project's order.
  const std::vector<std::string>& Originals() const noexcept { return originals_; }

  // Writes each target's original tree to work\source\<base> and packs it through the
  // library into work\<folder>; keeps each archive's bytes.
  void PackOriginals(const std::string& folder = "addons");
  // Copies every target's original archive into work\<folder>.
  void CopyOriginals(const std::string& folder) const;

  // Presses Apply patch, answers the open-file dialog of each target in the project's
  // order with its archive in work\<folder> (the dialog must offer that target's name
  // only), and waits for the end of the run, which must show no box.
  void RunWholePatch(RunnerProcess& runner, const std::string& folder = "addons") const;

  // What an archive holds now, unpacked through the library into a fresh folder of work.
  FileTree ArchiveContent(const std::string& archive, const std::string& base);

  // After a whole patch of the archives in work\<folder>: `statusLog` names every target as
  // patched, each archive holds its original with the target's payload laid over, and
  // each backup is the original archive.
  void ExpectPatchedAndKept(const std::vector<std::string>& statusLog,
                            const std::string& folder = "addons");

 private:
  std::string work_;
  MadeProject project_;
  std::vector<std::string> originals_;
  int checks_ = 0;
};

}  // namespace driver
