// `pbo unpack`: the whole archive or selected entries into a folder, or one entry to
// standard output.

#include <cstdio>
#include <string>
#include <vector>

#include "archive_file.hpp"
#include "commands.hpp"
#include "console.hpp"
#include "entry_content.hpp"
#include "progress_bar.hpp"
#include "system_file_system.hpp"
#include "unpacker.hpp"

namespace pbo::tool {

namespace {

// Names compare as the library's reader stores them ('/' as '\') and without regard to
// letter case, as Windows file systems compare them.
bool SameEntryName(const std::string& entryName, const std::string& wanted) {
  if (entryName.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    char a = entryName[i];
    char b = wanted[i] == '/' ? '\\' : wanted[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

int WriteEntryToStandardOutput(const ArchiveFile& archive, const std::string& name) {
  // A later entry of the same name replaces an earlier one when unpacked; so here too.
  const IndexedEntry* found = nullptr;
  for (const IndexedEntry& item : archive.index.entries) {
    if (SameEntryName(item.entry.Name, name)) found = &item;
  }
  if (found == nullptr) {
    PrintError(archive.path, "no entry named " + name);
    return kExitFailure;
  }
  std::vector<std::uint8_t> content;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  const ContentResult result =
      ViewEntryContent(archive.file.data(), archive.file.size(), *found, content, data, size);
  if (result.status != ContentStatus::kOk) {
    PrintError(archive.path, "entry " + found->entry.Name + ": " + DescribeContentProblem(result));
    return kExitFailure;
  }
  SetStandardOutputBinary();
  if (std::fwrite(data, 1, size, stdout) != size || std::fflush(stdout) != 0) {
    PrintError("<stdout>", "cannot write the entry's content");
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace

int RunUnpack(const UnpackOptions& options) {
  ArchiveFile archive;
  if (!OpenArchive(options.archive, archive)) return kExitFailure;
  if (!options.stdoutEntry.empty()) return WriteEntryToStandardOutput(archive, options.stdoutEntry);

  UnpackSettings settings;
  settings.outputFolder = OutputFolderFor(options.archive, options.destination);
  if (settings.outputFolder.empty()) {
    PrintError(options.archive, "the archive's name leaves no name for its folder");
    return kExitFailure;
  }
  settings.only = options.only;
  ProgressBar bar("unpack", SelectedContentSize(archive.index, options.only),
                  !options.quiet && StandardErrorIsTerminal());
  settings.onProgress = [&](std::uint64_t done) { bar.Update(done); };
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  const UnpackSummary summary = UnpackEntries(*fs, archive, settings);
  bar.Finish();
  if (!options.only.empty() && summary.written == 0 && summary.failed == 0) {
    PrintError(options.archive, "no entry matches the --only patterns");
    return kExitFailure;
  }
  if (summary.failed > 0) {
    PrintError(options.archive, std::to_string(summary.failed) + " of " +
                                    std::to_string(summary.written + summary.failed) +
                                    " entries not unpacked intact");
    return kExitFailure;
  }
  if (!options.quiet) {
    std::printf("%s: %zu entries unpacked into %s\n", options.archive.c_str(), summary.written,
                settings.outputFolder.c_str());
  }
  return kExitSuccess;
}

}  // namespace pbo::tool
