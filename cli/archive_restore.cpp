// The swap never leaves a moment in which either file exists under no name: the archive
// is moved aside to a temporary name of its own, the backup takes its place, and the
// archive moves from the temporary name to the backup's. A failed step undoes the steps
// before it; should an undo itself fail, the error line names where each file is.

#include "archive_restore.hpp"

#include <cstdio>
#include <new>

#include "archive_check.hpp"
#include "archive_file.hpp"
#include "console.hpp"
#include "ops/archive_lock.hpp"
#include "ops/archive_side_files.hpp"
#include "ops/operations.hpp"
#include "ops/temporary_names.hpp"
#include "output_check.hpp"
#include "stop_signal.hpp"

namespace pbo::tool {

namespace {

// Anything under the name, a link that leads nowhere included.
bool Present(FileSystem& fs, const std::string& path) {
  return fs.FileExists(path) || fs.FolderExists(path) || fs.IsLink(path);
}

RestoreOutcome Refused(const std::string& archive, const std::string& why) {
  PrintError(archive, "not restored: " + why + "; nothing changed");
  return RestoreOutcome::kFailed;
}

// What keeps `backup` from reading back whole as an archive; empty when nothing does.
// The file is let go before this returns: on Windows a file held open cannot be renamed.
std::string BackupProblem(FileSystem& fs, const std::string& backup) {
  ArchiveFile read;
  std::string problem;
  if (!OpenArchive(fs, backup, read, problem)) return problem;
  std::size_t more = 0;
  CheckArchive(read, [&](const std::string& what) {
    if (problem.empty()) {
      problem = what;
    } else {
      ++more;
    }
  });
  if (more > 0) {
    problem += " (and " + std::to_string(more) + " more problem" + (more == 1 ? "" : "s") + ")";
  }
  return problem;
}

std::string Failed(const char* step, const IoResult& result) {
  return std::string(step) + ": " + result.reason;
}

// Moves the backup into the archive's place and the archive into the backup's. False with
// `failure` set (the step, the system's reason, and what the files are now) otherwise.
bool SwapWithBackup(FileSystem& fs, const std::string& archive, const std::string& backup,
                    std::string& failure) {
  const std::string shownArchive = DisplayPath(archive);
  const std::string shownBackup = DisplayPath(backup);
  TemporaryNames names(fs, archive, kNoPathLimit);
  std::string aside;
  // A rename never replaces a file: a name taken meanwhile makes it fail.
  const IoResult movedAside =
      names.Take([&](const std::string& name) { return fs.RenameFile(archive, name); }, aside);
  if (!movedAside) {
    failure = Failed("cannot move the archive aside", movedAside) + "; nothing changed";
    return false;
  }
  const IoResult placed = fs.RenameFile(backup, archive);
  if (!placed) {
    failure = Failed(("cannot rename " + shownBackup + " to " + shownArchive).c_str(), placed);
    const IoResult back = fs.RenameFile(aside, archive);
    failure += back ? "; nothing changed"
                    : "; the archive could not be moved back (" + back.reason + ") and is now " +
                          DisplayPath(aside);
    return false;
  }
  const IoResult kept = fs.RenameFile(aside, backup);
  if (!kept) {
    failure = Failed(("cannot rename the archive to " + shownBackup).c_str(), kept);
    const IoResult backupBack = fs.RenameFile(archive, backup);
    if (!backupBack) {
      failure += "; the backup could not be moved back (" + backupBack.reason +
                 "): it is now the archive, and the archive it replaced is " + DisplayPath(aside);
      return false;
    }
    const IoResult archiveBack = fs.RenameFile(aside, archive);
    failure += archiveBack ? "; nothing changed"
                           : "; the archive could not be moved back (" + archiveBack.reason +
                                 ") and is now " + DisplayPath(aside);
    return false;
  }
  return true;
}

RestoreOutcome RestoreUnderLock(FileSystem& fs, const std::string& archive, bool quiet) {
  const std::string backup = BackupPathOf(archive);
  // Held from before the backup is read until the swap is done: a writer meanwhile would
  // replace the archive (and the backup) under the restore.
  ArchiveLock lock(fs, archive, kNoPathLimit);
  if (const Status taken = lock.Take(); !taken) {
    if (taken.code == StatusCode::kArchiveBusy || Present(fs, backup)) {
      PrintStatus(taken);
      return RestoreOutcome::kFailed;
    }
  }
  if (!Present(fs, backup)) {
    return Refused(archive, "no " + DisplayPath(backup) +
                                " to restore (patch, apply and pack keep the archive they "
                                "replace there)");
  }
  // Only a file (or a link) is moved aside to become the backup: a folder or a device
  // under the archive's name stays where it is.
  if (const PathKind kind = Examine(archive).kind;
      kind == PathKind::kFolder || kind == PathKind::kSpecial) {
    return Refused(archive, kind == PathKind::kFolder ? "it is a folder, not an archive"
                                                      : "it is not a regular file");
  }
  if (const std::string problem = BackupProblem(fs, backup); !problem.empty()) {
    return Refused(archive, DisplayPath(backup) + " does not read back whole: " + problem);
  }
  if (StopRequested()) {
    ReportStop(archive, "interrupted; not restored, the archive is left as it was");
    return RestoreOutcome::kInterrupted;
  }
  // From here on a stop waits: the swap is three renames, and cut short it would leave
  // the files under temporary names.
  const bool keeps = Present(fs, archive);
  std::string failure;
  if (!keeps) {
    if (const IoResult placed = fs.RenameFile(backup, archive); !placed) {
      return Refused(
          archive,
          Failed(("cannot rename " + DisplayPath(backup) + " to " + DisplayPath(archive)).c_str(),
                 placed));
    }
  } else if (!SwapWithBackup(fs, archive, backup, failure)) {
    PrintError(archive, "not restored: " + failure);
    return RestoreOutcome::kFailed;
  }
  if (StopRequested())
    ReportStop(archive, "interrupted once the archive was restored; it stays restored");
  if (!quiet) {
    const std::string shown = DisplayPath(archive);
    const std::string shownBackup = DisplayPath(backup);
    if (keeps) {
      std::printf("%s: restored from %s; the archive it replaced is now %s\n", shown.c_str(),
                  shownBackup.c_str(), shownBackup.c_str());
    } else {
      std::printf("%s: restored from %s; there was no archive to keep\n", shown.c_str(),
                  shownBackup.c_str());
    }
  }
  return RestoreOutcome::kRestored;
}

}  // namespace

RestoreOutcome RestoreArchive(FileSystem& fs, const std::string& archive, bool quiet) {
  // The backup is read whole to be checked: one too large for the memory left is named.
  try {
    return RestoreUnderLock(fs, archive, quiet);
  } catch (const std::bad_alloc&) {
    return Refused(archive,
                   "not enough memory to read " + DisplayPath(BackupPathOf(archive)) + " back");
  }
}

}  // namespace pbo::tool
