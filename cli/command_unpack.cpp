// `pbo unpack`: the whole archive or selected entries into a folder, or one entry to
// standard output.

#include <cstdio>
#include <functional>
#include <optional>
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
#include "output_check.hpp"
#include "progress_bar.hpp"
#include "stop_signal.hpp"
#include "system_file_system.hpp"
#include "tool_observer.hpp"

namespace pbo::tool {

namespace {

// The entry's content as unpacking finds it: from its own block, with the same checks. A
// later entry of the same name replaces an earlier one when unpacked; so here too.
int WriteEntryToStandardOutput(FileSystem& fs, const std::string& path, const std::string& name) {
  ArchiveFile archive;
  if (!OpenArchive(fs, path, archive)) return kExitFailure;
  const std::vector<IndexedEntry>& entries = archive.index.entries;
  const IndexedEntry* wanted = nullptr;
  for (const IndexedEntry& item : entries) {
    if (SameName(item.entry.Name, name)) wanted = &item;
  }
  if (wanted == nullptr) {
    PrintError(path, "no entry named " + name);
    return kExitFailure;
  }
  std::vector<std::uint8_t> storage;
  const ContentResult result = ReadEntryContent(archive.data(), archive.size(), *wanted, storage);
  const std::string label = "entry " + wanted->entry.Name + ": ";
  if (result.status != ContentStatus::kOk) {
    PrintError(path, label + DescribeContentProblem(result));
    return kExitFailure;
  }
  if (result.endsBeforeBlock) {
    PrintError(path, "warning: " + label + DescribeBlockDisagreement(*wanted, result));
  }
  SetStandardOutputBinary();
  if (std::fwrite(result.data, 1, result.size, stdout) != result.size || std::fflush(stdout) != 0) {
    PrintError("<stdout>", "cannot write the entry's content");
    return kExitFailure;
  }
  return kExitSuccess;
}

// An entry whose file would be the archive being read: each file is renamed over its name
// once written, and the archive, read into memory, would be gone for good. Only an archive
// inside the output folder can be one.
bool WritesOverArchive(FileSystem& fs, const std::string& path, const std::string& folder,
                       const std::function<bool(const PboEntry&)>& select) {
  if (!LiesInside(folder, path)) return false;
  const std::optional<FileIdentity> identity = Examine(path).identity;
  ArchiveFile archive;
  if (!identity || !OpenArchive(fs, path, archive)) return false;
  for (const IndexedEntry& item : archive.index.entries) {
    if (!select(item.entry)) continue;
    if (Examine(JoinPath(folder, item.entry.Name)).identity == identity) {
      PrintError(path, "entry " + item.entry.Name +
                           " would be written over the archive being read; nothing is unpacked "
                           "(unpack it into another folder)");
      return true;
    }
  }
  return false;
}

}  // namespace

int RunUnpack(const UnpackCommandOptions& options) {
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  if (!options.stdoutEntry.empty()) {
    return WriteEntryToStandardOutput(*fs, options.archive, options.stdoutEntry);
  }
  pbo::UnpackOptions unpack;
  unpack.outputFolder = UnpackedFolderPath(options.archive, options.destination);
  unpack.clearFolder = false;
  // The folder may hold what others put there: nothing is written through a link in it.
  unpack.neverFollowLinks = true;
  unpack.writeCutShort = false;
  unpack.readProperties = true;
  unpack.maxPathLength = kNoPathLimit;
  unpack.select = [&](const PboEntry& entry) {
    return options.only.empty() || AnyGlobMatches(options.only, entry.Name);
  };
  if (const std::string notArchive = NotAnArchive(options.archive); !notArchive.empty()) {
    PrintError(options.archive, notArchive);
    return kExitFailure;
  }
  switch (Examine(unpack.outputFolder).kind) {
    case PathKind::kFile:
      PrintError(unpack.outputFolder, "is a file, not a folder to unpack into");
      return kExitFailure;
    case PathKind::kSpecial:
      PrintError(unpack.outputFolder, "is a device, pipe or socket, not a folder to unpack into");
      return kExitFailure;
    case PathKind::kNothing:
    case PathKind::kFolder:
      break;
  }
  if (WritesOverArchive(*fs, options.archive, unpack.outputFolder, unpack.select)) {
    return kExitFailure;
  }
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
  // Entries that were not written have been reported one by one; they are counted below.
  if (!status && status.code != StatusCode::kEntriesNotWritten) {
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
