// `pbo verify`: every check an archive can be put to without unpacking it.

#include <cstdio>
#include <string>

#include "archive_check.hpp"
#include "commands.hpp"
#include "console.hpp"
#include "stop_signal.hpp"
#include "system_file_system.hpp"

namespace pbo::tool {

int RunVerify(const VerifyOptions& options) {
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  ArchiveFile archive;
  if (!OpenArchive(*fs, options.archive, archive)) return kExitFailure;
  // Each problem is printed through the callback with the archive's path before it; the returned
  // count only decides the summary and the exit code.
  const std::size_t problems =
      CheckArchive(archive, [&](const std::string& what) { PrintError(options.archive, what); });
  // Tested before the count: a check stopped midway may have found nothing yet, and would
  // otherwise go on to print OK.
  if (StopRequested()) {
    ReportStop(options.archive, "interrupted; not verified to the end");
    return StopExitCode();
  }
  if (problems > 0) {
    // One problem gives "1 problem found", three give "3 problems found".
    PrintError(options.archive,
               std::to_string(problems) + " problem" + (problems == 1 ? "" : "s") + " found");
    return kExitFailure;
  }
  if (!options.quiet) {
    std::printf("%s: OK, %zu entries%s\n", options.archive.c_str(), archive.index.entries.size(),
                archive.index.storedSha1 ? ", SHA-1 matches" : "");
  }
  return kExitSuccess;
}

}  // namespace pbo::tool
