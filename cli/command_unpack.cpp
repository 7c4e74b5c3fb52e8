// `pbo unpack`: the whole archive or selected entries into a folder, or one entry to
// standard output.

#include <cstdio>
#include <string>
#include <vector>

#include "archive_file.hpp"
#include "commands.hpp"
#include "console.hpp"
#include "core/entry_content.hpp"
#include "core/names.hpp"
#include "glob.hpp"
#include "ops/operations.hpp"
#include "ops/paths.hpp"
#include "progress_bar.hpp"
#include "stop_signal.hpp"
#include "system_file_system.hpp"
#include "tool_observer.hpp"

namespace pbo::tool {

namespace {

// The entry's content as unpacking finds it: blocks read in turn from the first one, each
// beginning where the previous one's data ended, so the entry written here is the one an
// unpacking writes. A later entry of the same name replaces an earlier one when unpacked;
// so here too.
int WriteEntryToStandardOutput(FileSystem& fs, const std::string& path, const std::string& name) {
  ArchiveFile archive;
  if (!OpenArchive(fs, path, archive)) return kExitFailure;
  const std::vector<IndexedEntry>& entries = archive.index.entries;
  std::size_t wanted = entries.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (SameName(entries[i].entry.Name, name)) wanted = i;
  }
  if (wanted == entries.size()) {
    PrintError(path, "no entry named " + name);
    return kExitFailure;
  }
  std::vector<std::uint8_t> storage;
  BlockSequence blocks(archive.data(), archive.size(),
                       static_cast<std::size_t>(archive.index.dataOffset));
  ContentResult result;
  for (std::size_t i = 0; i <= wanted; ++i) {
    result = blocks.Next(entries[i].entry, storage);
    if (result.status == ContentStatus::kDamaged && i < wanted) {
      PrintError(path, "entry " + entries[i].entry.Name +
                           ": its compressed data is damaged, and the entries after it cannot "
                           "be found");
      return kExitFailure;
    }
  }
  if (result.status != ContentStatus::kOk) {
    PrintError(path, "entry " + entries[wanted].entry.Name + ": " + DescribeContentProblem(result));
    return kExitFailure;
  }
  SetStandardOutputBinary();
  if (std::fwrite(result.data, 1, result.size, stdout) != result.size || std::fflush(stdout) != 0) {
    PrintError("<stdout>", "cannot write the entry's content");
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace

int RunUnpack(const UnpackOptions& options) {
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  if (!options.stdoutEntry.empty()) {
    return WriteEntryToStandardOutput(*fs, options.archive, options.stdoutEntry);
  }
  pbo::UnpackOptions unpack;
  unpack.outputFolder = UnpackedFolderPath(options.archive, options.destination);
  unpack.clearFolder = false;
  // The folder may hold what others put there: nothing is written through a link in it.
  unpack.neverFollowLinks = true;
  unpack.stopAtFirstFailure = false;
  unpack.writeCutShort = false;
  unpack.readProperties = true;
  unpack.maxPathLength = kNoPathLimit;
  unpack.select = [&](const PboEntry& entry) {
    return options.only.empty() || AnyGlobMatches(options.only, entry.Name);
  };
  ProgressBar bar("unpack", 0, !options.quiet && StandardErrorIsTerminal());
  ToolObserver observer(bar);
  const bool folderWasThere = fs->FolderExists(unpack.outputFolder);
  const Status status = UnpackArchive(*fs, options.archive, options.destination, unpack, observer);
  bar.Finish();
  if (status.code == StatusCode::kInterrupted) {
    // The library removes the folder when it created it; one that was there keeps the
    // entries written into it so far.
    const std::string folder = DisplayPath(unpack.outputFolder);
    ReportStop(options.archive, folderWasThere
                                    ? "interrupted; entries unpacked so far stay in " + folder
                                    : "interrupted; the partly written " + folder + " is removed");
    return StopExitCode();
  }
  const std::size_t selected = observer.entriesDone();
  if (!status) {
    PrintStatus(status);
    return kExitFailure;
  }
  if (!options.only.empty() && selected == 0) {
    PrintError(options.archive, "no entry matches the --only patterns");
    return kExitFailure;
  }
  const std::size_t failed = observer.problems();
  if (failed > 0) {
    PrintError(options.archive, std::to_string(failed) + " of " + std::to_string(selected) +
                                    " entries not unpacked intact");
    return kExitFailure;
  }
  if (!options.quiet) {
    std::printf("%s: %zu entries unpacked into %s\n", options.archive.c_str(), selected,
                DisplayPath(unpack.outputFolder).c_str());
  }
  return kExitSuccess;
}

}  // namespace pbo::tool
