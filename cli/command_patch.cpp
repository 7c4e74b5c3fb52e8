// `pbo patch`: what the patch runner does, without its windows, with the patch files taken
// from a folder (archive_patch.hpp does the rest).

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "archive_patch.hpp"
#include "commands.hpp"
#include "console.hpp"
#include "laid_tree.hpp"
#include "ops/folder_walk.hpp"
#include "output_check.hpp"
#include "stop_signal.hpp"
#include "system_file_system.hpp"
#include "tree_removal.hpp"

namespace pbo::tool {

namespace {

Status CopyFile(FileSystem& fs, LaidTree& tree, const WalkedFile& file) {
  std::unique_ptr<FileView> content;
  const IoResult read = fs.ViewFile(file.path, content);
  if (!read) return Status::Failed(StatusCode::kCannotReadFile, file.path, read.reason);
  const std::string target = tree.Resolve(file.name);
  const Status written = tree.Write(target, content->data(), content->size());
  if (!written) return written;
  // A copy keeps the patch file's time, which the repacked entry then records.
  (void)fs.SetLastWriteTime(target, file.lastWrite);
  return Status::Ok();
}

// Whether the patch's result is in the unpacked `tree` already: every file of the folder
// there with its bytes (its name taken in the tree's letter case, as laying it over
// would), every removal absent. Patching such an archive again would only move the
// archive patched once to .bak, over the original kept there.
JudgedTree JudgeByFolder(FileSystem& fs, const std::string& patchFolder,
                         const std::vector<std::string>& removals, const std::string& tree) {
  LaidTree laid(fs, tree);
  bool same = true;
  WalkOptions walk;
  walk.followFileLinks = false;  // as the lay-over walks it; it names what it leaves out
  const Status walked = WalkFolder(fs, patchFolder, walk, [&](const WalkedFile& file) {
    if (!same) return Status::Ok();
    const std::string target = laid.Resolve(file.name);
    if (!fs.FileExists(target)) {
      same = false;
      return Status::Ok();
    }
    std::unique_ptr<FileView> patched;
    std::unique_ptr<FileView> there;
    if (const IoResult read = fs.ViewFile(file.path, patched); !read) {
      return Status::Failed(StatusCode::kCannotReadFile, file.path, read.reason);
    }
    if (const IoResult read = fs.ViewFile(target, there); !read) {
      return Status::Failed(StatusCode::kCannotReadFile, target, read.reason);
    }
    same = patched->size() == there->size() &&
           std::equal(patched->data(), patched->data() + patched->size(), there->data());
    return Status::Ok();
  });
  if (!walked) {
    PrintStatus(walked);
    return {Judgement::kFailed, {}};
  }
  for (const std::string& removal : removals) {
    if (!same) break;
    const std::string target = laid.Resolve(removal);
    same = !fs.FileExists(target) && !fs.FolderExists(target);
  }
  return {same ? Judgement::kAlreadyPatched : Judgement::kProceed, {}};
}

}  // namespace

int RunPatch(const PatchOptions& options) {
  // A removal is a name inside the archive: one that would leave its tree is a wrong
  // command line, refused before anything is read.
  std::vector<std::string> removals;
  for (const std::string& name : options.remove) {
    std::string removal = RemovalName(name);
    if (removal.empty()) {
      PrintError(name, "--remove takes an entry's name inside the archive; this one leaves it");
      return kExitUsage;
    }
    removals.push_back(std::move(removal));
  }
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  if (!fs->FolderExists(options.patchFolder)) {
    PrintError(options.patchFolder, "no such folder");
    return kExitFailure;
  }
  // The archive is written over; inside the patch folder it would be one of the files it
  // is patched with.
  if (LiesInside(options.patchFolder, options.archive)) {
    PrintError(options.archive, "is inside the patch folder " + options.patchFolder +
                                    "; an output never replaces an input");
    return kExitFailure;
  }
  // The patch folder is read as `pbo pack` reads a folder: a link is never followed (it
  // could carry a file from outside into the archive) and a pipe is never opened; each
  // is named and left out.
  const LayOver fromFolder = [&](FileSystem& files, const std::string& tree, std::size_t& laid) {
    WalkOptions walk;
    walk.followFileLinks = false;
    walk.onSkipped = [](const Status& skipped) { PrintStatus(skipped); };
    LaidTree laying(files, tree);
    return WalkFolder(files, options.patchFolder, walk, [&](const WalkedFile& file) {
      if (StopRequested()) return Status::Failed(StatusCode::kInterrupted, file.path);
      ++laid;
      return CopyFile(files, laying, file);
    });
  };
  PatchSettings settings;
  settings.jobs = options.jobs;
  settings.quiet = options.quiet;
  settings.compressAll = options.compressAll;
  settings.judge = [&](FileSystem& files, const std::string& tree) {
    return JudgeByFolder(files, options.patchFolder, removals, tree);
  };
  settings.remove = removals;
  switch (PatchArchive(*fs, options.archive, fromFolder, settings)) {
    case PatchOutcome::kPatched:
    case PatchOutcome::kAlreadyPatched:
    case PatchOutcome::kAnotherVersion:  // never judged so: a folder records no base
      return kExitSuccess;
    case PatchOutcome::kInterrupted:
      return StopExitCode();
    case PatchOutcome::kFailed:
      break;
  }
  return kExitFailure;
}

}  // namespace pbo::tool
