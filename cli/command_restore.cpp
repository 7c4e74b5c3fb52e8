// `pbo restore`: each archive named put back from its backup (archive_restore.hpp), in
// the order given; the first that fails or is stopped ends the run.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "archive_restore.hpp"
#include "commands.hpp"
#include "console.hpp"
#include "stop_signal.hpp"
#include "system_file_system.hpp"

namespace pbo::tool {

namespace {

// Which archives were restored before the run ended at `stopped`, and which not: the
// restored ones are not put back by the failure of a later one.
void ReportPartial(const std::vector<std::string>& archives, std::size_t stopped,
                   const char* what) {
  if (archives.size() < 2) return;
  const std::vector<std::string> restored(archives.begin(),
                                          archives.begin() + static_cast<std::ptrdiff_t>(stopped));
  const std::vector<std::string> left(archives.begin() + static_cast<std::ptrdiff_t>(stopped),
                                      archives.end());
  const std::string before =
      restored.empty() ? std::string("no archive was restored before the ") + what
                       : "restored before the " + std::string(what) + ": " + ListedPaths(restored) +
                             " (each archive it replaced kept as .bak)";
  PrintError({}, before + "; not restored: " + ListedPaths(left));
}

}  // namespace

int RunRestore(const RestoreOptions& options) {
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  const std::vector<std::string>& archives = options.archives;
  for (std::size_t i = 0; i < archives.size(); ++i) {
    // A stop between two archives: the next one is not begun.
    if (StopRequested()) {
      ReportStop(archives[i], "interrupted; not restored, the archive is as it was");
      ReportPartial(archives, i, "stop");
      return StopExitCode();
    }
    switch (RestoreArchive(*fs, archives[i], options.quiet)) {
      case RestoreOutcome::kRestored:
        break;
      case RestoreOutcome::kInterrupted:
        ReportPartial(archives, i, "stop");
        return StopExitCode();
      case RestoreOutcome::kFailed:
        ReportPartial(archives, i, "failure");
        return kExitFailure;
    }
  }
  return kExitSuccess;
}

}  // namespace pbo::tool
