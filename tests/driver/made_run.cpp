/*
 * Takes a runner through a whole patch and checks the archives it leaves. PackOriginals comes
 * first: it keeps the packed bytes in originals_ in target order, and CopyOriginals and
 * ExpectPatchedAndKept match them to the targets by index. RunWholePatch then answers the runner's
 * file dialogs in that same order. A failed ASSERT leaves just the function it stands in, so the
 * caller runs on unless it checks for the failure.
 */
#include "made_run.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <utility>

#include "resource_ids.h"

namespace driver {
namespace {

const std::string kDone = "Status: Done";

}  // namespace

void RemoveRunnerLeftovers() {
  RemoveTree(TempFolder() + "extract");
  RemoveTree(TempFolder() + "unpack");
}

void ExpectNoBox(RunnerProcess& runner) {
  // With no box this takes the full 300 ms. A box that does come up is dismissed so that it does
  // not stand in the way of later steps.
  if (const auto box = runner.WaitForBox(300)) {
    ADD_FAILURE() << "unexpected box \"" << box->caption << "\": " << box->text;
    runner.Dismiss(*box);
  }
}

void ExpectBox(RunnerProcess& runner, const std::string& caption, const std::string& text,
               bool textIsPrefix, DWORD timeoutMs) {
  const auto box = runner.WaitForBox(timeoutMs);
  ASSERT_TRUE(box.has_value()) << "no box came up; expected: " << text;
  EXPECT_EQ(box->caption, caption);
  if (textIsPrefix) {
    // A box text shorter than `text` is compared whole and fails; substr does not throw here.
    EXPECT_EQ(box->text.substr(0, text.size()), text) << box->text;
  } else {
    EXPECT_EQ(box->text, text);
  }
  runner.Dismiss(*box);
}

void ExpectClosesWithZero(RunnerProcess& runner) {
  const auto code = runner.CloseAndWait();
  ASSERT_TRUE(code.has_value()) << "the program did not end after its window was closed";
  EXPECT_EQ(*code, 0u);
}

std::string Describe(const FileTree& tree) {
  std::string text;
  for (const auto& [path, bytes] : tree)
    text += "  " + path + " (" + std::to_string(bytes.size()) + " bytes)\n";
  return text;
}

MadeRun::MadeRun(std::string work, MadeProject project)
    : work_(std::move(work)), project_(std::move(project)) {}

std::string MadeRun::Archive(const MadeTarget& target, const std::string& folder) const {
  return work_ + "\\" + folder + "\\" + target.archive;
}

void MadeRun::PackOriginals(const std::string& folder) {
  MakeFolders(work_ + "\\" + folder);
  // Packing again starts afresh, which keeps the indexes in step with the targets.
  originals_.clear();
  for (const MadeTarget& target : project_.targets) {
    // The library names the archive after its source folder: source\Torvik becomes Torvik.pbo, the
    // name Archive() looks for.
    const std::string source = work_ + "\\source\\" + target.Base();
    WriteTree(source, target.original);
    ASSERT_TRUE(CompressFolder(source, work_ + "\\" + folder)) << target.archive;
    // An unreadable archive is kept as an empty string, which the next check catches.
    originals_.push_back(ReadWholeFile(Archive(target, folder)).value_or(""));
    ASSERT_FALSE(originals_.back().empty()) << target.archive;
  }
}

void MadeRun::CopyOriginals(const std::string& folder) const {
  MakeFolders(work_ + "\\" + folder);
  // Guards the indexing below when PackOriginals has not run or stopped early.
  ASSERT_EQ(originals_.size(), project_.targets.size()) << "the originals were not packed";
  for (std::size_t i = 0; i < project_.targets.size(); ++i) {
    ASSERT_TRUE(WriteWholeFile(Archive(project_.targets[i], folder), originals_[i]));
  }
}

void MadeRun::RunWholePatch(RunnerProcess& runner, const std::string& folder) const {
  runner.Press(IDC_APPLY);
  for (const MadeTarget& target : project_.targets) {
    // The first dialog comes after the payload is written, each later one after the
    // previous target is packed.
    const auto type = runner.FileDialogType(60000);
    ASSERT_TRUE(type.has_value()) << "no open-file dialog for " << target.archive;
    // Checks the order of the dialogs. As an EXPECT it lets the run go on, so the dialog still
    // gets its answer.
    EXPECT_EQ(*type, target.archive);
    ASSERT_TRUE(runner.ChooseFile(Archive(target, folder))) << target.archive;
  }
  ASSERT_TRUE(runner.WaitForStatus(kDone));
  if (const auto box = runner.WaitForBox(300)) {
    ADD_FAILURE() << "unexpected box \"" << box->caption << "\": " << box->text;
    runner.Dismiss(*box);
  }
}

FileTree MadeRun::ArchiveContent(const std::string& archive, const std::string& base) {
  // The number gives each call its own folder, and removing it first clears what an earlier test
  // run may have left there.
  const std::string folder = work_ + "\\check-" + std::to_string(++checks_);
  RemoveTree(folder);
  MakeFolders(folder);
  EXPECT_TRUE(DecompressArchive(archive, folder)) << archive;
  // The library unpacks into a subfolder named after the archive, hence `base`. If that subfolder
  // is missing the tree is empty.
  return ReadTree(folder + "\\" + base);
}

void MadeRun::ExpectPatchedAndKept(const std::vector<std::string>& statusLog,
                                   const std::string& folder) {
  for (const MadeTarget& target : project_.targets) {
    SCOPED_TRACE(target.archive);
    // Needs the exact line somewhere in the log; the order of the lines is not checked.
    EXPECT_NE(std::find(statusLog.begin(), statusLog.end(),
                        "Status: Successfully patched: " + target.archive),
              statusLog.end());
  }
  ASSERT_EQ(originals_.size(), project_.targets.size()) << "the originals were not packed";
  for (std::size_t i = 0; i < project_.targets.size(); ++i) {
    const MadeTarget& target = project_.targets[i];
    SCOPED_TRACE(target.archive);
    const FileTree content = ArchiveContent(Archive(target, folder), target.Base());
    // Compared inside EXPECT_TRUE so that a failure prints paths and sizes, not the files' whole
    // contents.
    EXPECT_TRUE(content == target.Patched()) << "holds:\n"
                                             << Describe(content) << "expected:\n"
                                             << Describe(target.Patched());
    // A missing backup reads as nullopt, which equals no string, so it fails as well.
    EXPECT_TRUE(ReadWholeFile(Archive(target, folder) + ".bak") == originals_[i])
        << "the backup is not the original archive";
  }
}

}  // namespace driver
