// A runner's payload applied without its windows. Everything the command line can get
// wrong is found before the first archive is touched; from then on each archive is
// judged (target_judge.hpp) and either patched whole or left as it was: an archive
// already patched or of another version is passed over, and the run ends at the first
// that fails.

#include "apply_payload.hpp"

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive_file.hpp"
#include "archive_patch.hpp"
#include "console.hpp"
#include "core/names.hpp"
#include "laid_tree.hpp"
#include "ops/paths.hpp"
#include "output_check.hpp"
#include "stop_signal.hpp"
#include "system_file_system.hpp"
#include "target_judge.hpp"

namespace pbo::tool {

namespace {

// A patch file for one archive, with its path inside the unpacked tree.
struct TreeFile {
  std::string_view inside;
  const maker::PayloadFile* file = nullptr;
};

struct ArchiveJob {
  std::string archive;
  std::size_t target = 0;
  std::vector<TreeFile> files;
};

// The target `archive` stands for, by its file name; -1 when none.
int TargetOf(const maker::RunnerPayload& payload, const std::string& archive) {
  const std::string_view name = LastComponent(archive);
  for (std::size_t i = 0; i < payload.targets.size(); ++i) {
    if (!name.empty() && SameName(payload.targets[i], name)) return static_cast<int>(i);
  }
  return -1;
}

// The payload's files below the folder `baseName` (its first component, letter case
// aside). False, reported, when one of them would leave that folder.
bool FilesBelow(const maker::RunnerPayload& payload, std::string_view baseName,
                std::vector<TreeFile>& files) {
  for (const maker::PayloadFile& file : payload.files) {
    const std::string_view path = file.relativePath;
    const std::size_t separator = path.find('\\');
    if (separator == std::string_view::npos) continue;
    if (!SameName(path.substr(0, separator), baseName)) continue;
    const std::string_view inside = path.substr(separator + 1);
    // The payload's own check refuses such a path already; the folder walk below must
    // never be led out of the tree whatever it is given.
    if (!IsSafeEntryName(inside)) {
      PrintError(file.relativePath, "not patched: the patch file's path leaves its folder");
      return false;
    }
    files.push_back({inside, &file});
  }
  return true;
}

// Matches every archive to its target, each target at most once. Every archive is
// checked, each fault reported, before the exit code is returned; 0 when all match.
int PlanJobs(FileSystem& fs, const maker::RunnerPayload& payload,
             const std::vector<std::string>& archives, std::vector<ArchiveJob>& jobs) {
  std::vector<const std::string*> named(payload.targets.size(), nullptr);
  int code = kExitSuccess;
  for (const std::string& archive : archives) {
    const int target = TargetOf(payload, archive);
    if (target < 0) {
      PrintError(archive,
                 "not a target of this patch (targets: " + ListedPaths(payload.targets) + ")");
      code = kExitUsage;
      continue;
    }
    const std::size_t index = static_cast<std::size_t>(target);
    if (named[index] != nullptr) {
      PrintError(archive, "names the target " + payload.targets[index] + " again (as " +
                              DisplayPath(*named[index]) + " did); each target is patched once");
      code = kExitUsage;
      continue;
    }
    named[index] = &archive;
    ArchiveJob job{archive, index, {}};
    if (!FilesBelow(payload, WithoutExtension(payload.targets[index]), job.files)) {
      if (code == kExitSuccess) code = kExitFailure;
      continue;
    }
    jobs.push_back(std::move(job));
  }
  if (code != kExitSuccess) return code;
  for (const ArchiveJob& job : jobs) {
    std::string notArchive = NotAnArchive(job.archive);
    if (notArchive.empty() && !fs.FileExists(job.archive)) notArchive = "no such file";
    if (!notArchive.empty()) {
      PrintError(job.archive, notArchive);
      code = kExitFailure;
    }
  }
  return code;
}

// `laidOver` is called once every file of `job` is laid over (when given).
LayOver FromMemory(const ArchiveJob& job, const std::function<void()>& laidOver) {
  return [&job, laidOver](FileSystem& fs, const std::string& tree, std::size_t& laid) {
    LaidTree laying(fs, tree);
    for (const TreeFile& item : job.files) {
      if (StopRequested()) return Status::Failed(StatusCode::kInterrupted, job.archive);
      const std::span<const std::uint8_t> content = item.file->bytes();
      const Status written =
          laying.Write(laying.Resolve(item.inside), content.data(), content.size());
      if (!written) return written;
      ++laid;
    }
    if (laidOver) laidOver();
    return Status::Ok();
  };
}

// After a failure or stop at job `stopped`: which archives are patched and which not
// (`outcomes` holds one per job before it).
void ReportPartial(const std::vector<ArchiveJob>& jobs, const std::vector<PatchOutcome>& outcomes,
                   std::size_t stopped, const char* what) {
  if (jobs.size() < 2) return;
  std::vector<std::string> patched;
  std::vector<std::string> left;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const bool wasPatched = i < stopped && outcomes[i] == PatchOutcome::kPatched;
    (wasPatched ? patched : left).push_back(jobs[i].archive);
  }
  const std::string before =
      patched.empty() ? std::string("no archive was patched before the ") + what
                      : "patched before the " + std::string(what) + ": " + ListedPaths(patched) +
                            " (each previous archive kept as .bak)";
  PrintError({}, before + "; not patched: " + ListedPaths(left));
}

// The exit code of a run whose archives ended as `outcomes`, none failed or stopped.
int CodeOf(const std::vector<PatchOutcome>& outcomes) {
  for (const PatchOutcome outcome : outcomes) {
    if (outcome == PatchOutcome::kAnotherVersion) return kExitAnotherVersion;
  }
  return kExitSuccess;
}

// `apply --check`: each archive judged by its own bytes, nothing written, no lock taken
// (the check is a reader). One line per archive on standard output; an archive that
// cannot be read is an error line and the check goes on with the next.
int CheckArchives(FileSystem& fs, const std::vector<ArchiveJob>& jobs,
                  const PayloadKnowledge& knowledge) {
  bool failed = false;
  bool another = false;
  for (const ArchiveJob& job : jobs) {
    if (StopRequested()) {
      ReportStop(job.archive, "interrupted; the check changed nothing");
      return StopExitCode();
    }
    ArchiveFile archive;
    if (!OpenArchive(fs, job.archive, archive)) {
      failed = true;
      continue;
    }
    const payload::TargetVerdict verdict = JudgeArchive(archive, knowledge, job.target);
    switch (verdict.state) {
      case payload::TargetState::kReady:
        std::printf("%s: ready to be patched\n", job.archive.c_str());
        break;
      case payload::TargetState::kAlreadyPatched:
        std::printf("%s: already patched\n", job.archive.c_str());
        break;
      case payload::TargetState::kAnotherVersion:
        std::printf("%s: another version than the patch was made for (%s)\n", job.archive.c_str(),
                    payload::DifferencesText(verdict.differences).c_str());
        another = true;
        break;
    }
  }
  std::fflush(stdout);
  if (failed) return kExitFailure;
  return another ? kExitAnotherVersion : kExitSuccess;
}

// Judges the unpacked tree of `job`'s archive before anything is laid over it.
Judge JudgeOf(const ArchiveJob& job, const PayloadKnowledge& knowledge) {
  return [&job, &knowledge](FileSystem& fs, const std::string& tree) {
    payload::TargetVerdict verdict;
    if (!JudgeTree(fs, tree, knowledge, job.target, verdict))
      return JudgedTree{Judgement::kFailed, {}};
    switch (verdict.state) {
      case payload::TargetState::kAlreadyPatched:
        return JudgedTree{Judgement::kAlreadyPatched, {}};
      case payload::TargetState::kAnotherVersion:
        return JudgedTree{Judgement::kAnotherVersion,
                          payload::DifferencesText(verdict.differences)};
      case payload::TargetState::kReady:
        break;
    }
    return JudgedTree{Judgement::kProceed, {}};
  };
}

}  // namespace

int ApplyPayload(FileSystem& fs, const maker::RunnerPayload& payload, const ApplyOptions& options,
                 const std::function<void()>& laidOverAll) {
  std::vector<ArchiveJob> jobs;
  const int planned = PlanJobs(fs, payload, options.archives, jobs);
  if (planned != kExitSuccess) return planned;
  const PayloadKnowledge knowledge = KnowledgeOf(payload);
  if (options.check) return CheckArchives(fs, jobs, knowledge);
  std::vector<PatchOutcome> outcomes;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    // A stop between two archives: the next one is not begun.
    if (StopRequested()) {
      ReportStop(jobs[i].archive, "interrupted; not patched, the archive is as it was");
      ReportPartial(jobs, outcomes, i, "stop");
      return StopExitCode();
    }
    const bool last = i + 1 == jobs.size();
    const LayOver layOver = FromMemory(jobs[i], last ? laidOverAll : std::function<void()>());
    PatchSettings settings;
    settings.jobs = options.jobs;
    settings.quiet = options.quiet;
    settings.compressAll = options.compressAll;
    settings.judge = JudgeOf(jobs[i], knowledge);
    settings.remove = knowledge.manifest.DetailsOf(jobs[i].target).remove;
    const PatchOutcome outcome = PatchArchive(fs, jobs[i].archive, layOver, settings);
    outcomes.push_back(outcome);
    switch (outcome) {
      case PatchOutcome::kPatched:
      case PatchOutcome::kAlreadyPatched:
      case PatchOutcome::kAnotherVersion:
        break;
      case PatchOutcome::kInterrupted:
        ReportPartial(jobs, outcomes, i, "stop");
        return StopExitCode();
      case PatchOutcome::kFailed:
        ReportPartial(jobs, outcomes, i, "failure");
        return kExitFailure;
    }
  }
  return CodeOf(outcomes);
}

int ApplyPayload(const maker::RunnerPayload& payload, const ApplyOptions& options) {
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  return ApplyPayload(*fs, payload, options);
}

}  // namespace pbo::tool
