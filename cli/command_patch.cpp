// `pbo patch`: what the patch runner does, without its windows. The archive is unpacked
// into a temporary folder, the patch folder's files are laid over the tree, and the tree is
// packed into the archive's place, the previous archive kept with ".bak". The archive is
// touched only once the repacked one is complete and reads back whole; until then it is
// written under a temporary name, and a failure removes only that. Each entry
// keeps its packing method (some engines refuse compressed scripts, so a stored entry
// stays stored); new files are compressed. Header properties and a SHA-1 trailer of a
// later archive are kept.

#include <cstdio>
#include <map>
#include <string>

#include "archive_file.hpp"
#include "block_pipeline.hpp"
#include "commands.hpp"
#include "console.hpp"
#include "core/names.hpp"
#include "ops/folder_walk.hpp"
#include "ops/operations.hpp"
#include "ops/paths.hpp"
#include "progress_bar.hpp"
#include "stop_signal.hpp"
#include "system_file_system.hpp"
#include "temp_folder.hpp"
#include "tool_observer.hpp"
#include "written_check.hpp"

namespace pbo::tool {

namespace {

// The path in `tree` that `name` ('\'-separated) replaces. Each component takes the letter
// case of an item already there, so a patch file Config.cpp replaces config.cpp on a file
// system that tells the two apart, as it would on Windows.
std::string ResolveInTree(FileSystem& fs, const std::string& tree, const std::string& name) {
  std::string path = tree;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('\\', start), name.size());
    const std::string component = name.substr(start, end - start);
    std::vector<FolderItem> items;
    std::string match;
    if (fs.ListFolder(path, items)) {
      for (const FolderItem& item : items) {
        if (item.name == component) {
          match = item.name;
          break;
        }
        if (match.empty() && SameName(item.name, component)) match = item.name;
      }
    }
    path += '\\' + (match.empty() ? component : match);
    start = end + 1;
  }
  return path;
}

Status CopyFile(FileSystem& fs, const WalkedFile& file, const std::string& target) {
  std::unique_ptr<FileView> content;
  const IoResult read = fs.ViewFile(file.path, content);
  if (!read) return Status::Failed(StatusCode::kCannotReadFile, file.path, read.reason);
  const std::string folder = target.substr(0, target.find_last_of('\\'));
  const IoResult made = fs.MakeFolders(folder);
  if (!made) return Status::Failed(StatusCode::kCannotCreateFolder, folder, made.reason);
  const IoResult written = fs.WriteWholeFile(target, content->data(), content->size());
  if (!written) return Status::Failed(StatusCode::kCannotWriteFile, target, written.reason);
  // A copy keeps the patch file's time, which the repacked entry then records.
  (void)fs.SetLastWriteTime(target, file.lastWrite);
  return Status::Ok();
}

// The temporary folder goes with the caller's TempFolder as the command returns.
int Interrupted(const std::string& archive) {
  ReportStop(archive, "interrupted; the archive is left as it was");
  return StopExitCode();
}

}  // namespace

int RunPatch(const PatchOptions& options) {
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  if (!fs->FolderExists(options.patchFolder)) {
    PrintError(options.patchFolder, "no such folder");
    return kExitFailure;
  }
  TempFolder temp;
  std::string reason;
  if (!temp.Create("pbo-patch-", reason)) {
    PrintError(options.archive, "cannot patch: " + reason);
    return kExitFailure;
  }
  // What the repacked archive keeps of the old one: its product entry or header
  // properties, its trailer, and each entry's method by the entry's name as the file
  // system will compare it.
  HeaderProperties properties;
  std::vector<std::uint8_t> productEntry;
  bool sha1Trailer = false;
  std::map<std::string, PackMethod> methods;
  {
    // The archive is released before it is replaced.
    ArchiveFile archive;
    if (!OpenArchive(*fs, options.archive, archive)) return kExitFailure;
    properties = archive.index.properties;
    if (archive.index.hasProductEntry) {
      productEntry.assign(archive.data(), archive.data() + kProductEntrySize);
    }
    sha1Trailer = archive.index.storedSha1.has_value();
    for (const IndexedEntry& item : archive.index.entries) {
      methods[FoldedName(item.entry.Name)] =
          item.entry.IsCompressed() ? PackMethod::kCompressed : PackMethod::kStored;
    }
  }
  pbo::UnpackOptions unpack;
  unpack.readProperties = true;
  unpack.writeCutShort = false;
  unpack.maxPathLength = kNoPathLimit;
  ProgressBar silent("unpack", 0, false);
  ToolObserver unpacking(silent);
  const Status unpacked = UnpackArchive(*fs, options.archive, temp.path(), unpack, unpacking);
  if (unpacked.code == StatusCode::kInterrupted) return Interrupted(options.archive);
  if (!unpacked || unpacking.problems() > 0) {
    if (!unpacked) PrintStatus(unpacked);
    PrintError(options.archive,
               "not patched: the archive could not be unpacked intact; it is left as it was");
    return kExitFailure;
  }
  const std::string tree = UnpackedFolderPath(options.archive, temp.path());

  std::size_t copied = 0;
  // The patch folder is read as `pbo pack` reads a folder: a link is never followed (it
  // could carry a file from outside into the archive) and a pipe is never opened; each
  // is named and left out.
  WalkOptions walk;
  walk.followFileLinks = false;
  walk.onSkipped = [](const Status& skipped) { PrintStatus(skipped); };
  const Status laid = WalkFolder(*fs, options.patchFolder, walk, [&](const WalkedFile& file) {
    if (StopRequested()) return Status::Failed(StatusCode::kInterrupted, file.path);
    ++copied;
    return CopyFile(*fs, file, ResolveInTree(*fs, tree, file.name));
  });
  if (laid.code == StatusCode::kInterrupted) return Interrupted(options.archive);
  if (!laid) {
    PrintStatus(laid);
    PrintError(options.archive, "not patched; the archive is left as it was");
    return kExitFailure;
  }

  pbo::PackOptions pack;
  pack.archivePath = options.archive;
  pack.sortItems = true;
  pack.maxPathLength = kNoPathLimit;
  pack.methodFor = [&](std::string_view name) {
    const auto known = methods.find(FoldedName(name));
    return known != methods.end() ? known->second : PackMethod::kCompressed;
  };
  pack.properties = properties;
  pack.productEntry = productEntry;
  pack.sha1Trailer = sha1Trailer;
  // The archive is replaced only once the repacked one reads back whole.
  pack.checkBeforeCommit = [&](const std::string& temporary) {
    return CheckWrittenArchive(*fs, temporary, options.archive);
  };
  ParallelCompressor compressor(ThreadCount(options.jobs));
  pack.compressor = &compressor;
  ProgressBar bar("compress", 0, !options.quiet && StandardErrorIsTerminal());
  ToolObserver packing(bar);
  const Status packed = PackFolder(*fs, tree, {}, pack, packing);
  bar.Finish();
  if (packed.code == StatusCode::kInterrupted) return Interrupted(options.archive);
  if (!packed) {
    PrintStatus(packed);
    PrintError(options.archive, "not patched; the previous archive is kept");
    return kExitFailure;
  }
  if (StopRequested()) {
    ReportStop(options.archive, "interrupted once the archive was patched; it is written");
  }
  if (!options.quiet) {
    std::printf("%s: patched, %zu files laid over, %zu entries; previous archive kept as %s.bak\n",
                options.archive.c_str(), copied, packing.entriesDone(), options.archive.c_str());
  }
  return kExitSuccess;
}

}  // namespace pbo::tool
