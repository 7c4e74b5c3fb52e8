// Each entry keeps its packing method (some engines refuse compressed scripts, so a stored
// entry stays stored); new files are compressed. Header properties and a SHA-1 trailer of
// a later archive are kept. The archive is touched only once the repacked one is complete
// and reads back whole; until then it is written under a temporary name, and a failure
// removes only that.

#include "archive_patch.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "archive_file.hpp"
#include "commands.hpp"
#include "console.hpp"
#include "core/names.hpp"
#include "ops/operations.hpp"
#include "ops/paths.hpp"
#include "parallel_compressor.hpp"
#include "progress_bar.hpp"
#include "stop_signal.hpp"
#include "temp_folder.hpp"
#include "tool_observer.hpp"
#include "tree_removal.hpp"
#include "written_check.hpp"

namespace pbo::tool {

namespace {

// What the repacked archive keeps of the old one: its product entry or header properties,
// its trailer, and each entry's method by the entry's name as the file system will
// compare it.
struct KeptFromArchive {
  HeaderProperties properties;
  std::vector<std::uint8_t> productEntry;
  bool sha1Trailer = false;
  std::map<std::string, PackMethod> methods;
};

bool ReadKept(FileSystem& fs, const std::string& path, ArchiveLock& lock, KeptFromArchive& kept) {
  // The archive is released before it is replaced.
  ArchiveFile archive;
  if (!OpenArchive(fs, path, archive)) return false;
  lock.Remember(archive.data(), archive.size());
  kept.properties = archive.index.properties;
  if (archive.index.hasProductEntry) {
    kept.productEntry.assign(archive.data(), archive.data() + kProductEntrySize);
  }
  kept.sha1Trailer = archive.index.storedSha1.has_value();
  for (const IndexedEntry& item : archive.index.entries) {
    kept.methods[FoldedName(item.entry.Name)] =
        item.entry.IsCompressed() ? PackMethod::kCompressed : PackMethod::kStored;
  }
  return true;
}

// The temporary folder goes with the caller's TempFolder as the procedure returns.
PatchOutcome Interrupted(const std::string& archive) {
  ReportStop(archive, "interrupted; the archive is left as it was");
  return PatchOutcome::kInterrupted;
}

}  // namespace

namespace {

PatchOutcome PatchInTemporaryFolder(FileSystem& fs, const std::string& archive,
                                    const LayOver& layOver, const PatchSettings& settings) {
  // Held from before the first read until the new archive is in place or rolled back: a
  // second writer meanwhile would otherwise have its result packed over by this one.
  ArchiveLock lock(fs, archive, kNoPathLimit);
  if (const Status taken = lock.Take(); !taken) {
    PrintStatus(taken);
    return PatchOutcome::kFailed;
  }
  TempFolder temp;
  std::string reason;
  if (!temp.Create(fs, "pbo-patch-", reason)) {
    PrintError(archive, "cannot patch: " + reason);
    return PatchOutcome::kFailed;
  }
  KeptFromArchive kept;
  if (!ReadKept(fs, archive, lock, kept)) return PatchOutcome::kFailed;

  pbo::UnpackOptions unpack;
  unpack.readProperties = true;
  unpack.writeCutShort = false;
  unpack.maxPathLength = kNoPathLimit;
  ProgressBar silent("unpack", 0, false);
  ToolObserver unpacking(silent);
  const Status unpacked = UnpackArchive(fs, archive, temp.path(), unpack, unpacking);
  if (unpacked.code == StatusCode::kInterrupted) return Interrupted(archive);
  if (!unpacked || unpacking.problems() > 0) {
    if (!unpacked) PrintStatus(unpacked);
    PrintError(archive,
               "not patched: the archive could not be unpacked intact; it is left as it was");
    return PatchOutcome::kFailed;
  }
  const std::string tree = UnpackedFolderPath(archive, temp.path());

  // Judged before anything is laid over: an archive already patched, or another version,
  // is left as it was, its .bak too.
  if (settings.judge) {
    const JudgedTree judged = settings.judge(fs, tree);
    switch (judged.judgement) {
      case Judgement::kProceed:
        break;
      case Judgement::kAlreadyPatched:
        if (!settings.quiet) {
          std::printf("%s: already patched; nothing written\n", archive.c_str());
        }
        return PatchOutcome::kAlreadyPatched;
      case Judgement::kAnotherVersion:
        PrintError(archive, "another version than the patch was made for (" + judged.differences +
                                "); not patched, left as it was");
        return PatchOutcome::kAnotherVersion;
      case Judgement::kFailed:
        PrintError(archive, "not patched; the archive is left as it was");
        return PatchOutcome::kFailed;
    }
  }

  std::size_t laid = 0;
  const Status laidOver = layOver(fs, tree, laid);
  if (laidOver.code == StatusCode::kInterrupted) return Interrupted(archive);
  std::size_t removed = 0;
  const Status taken = laidOver ? RemoveFromTree(fs, tree, settings.remove, removed) : laidOver;
  if (!taken) {
    PrintStatus(taken);
    PrintError(archive, "not patched; the archive is left as it was");
    return PatchOutcome::kFailed;
  }

  pbo::PackOptions pack;
  pack.archivePath = archive;
  pack.sortItems = true;
  pack.maxPathLength = kNoPathLimit;
  pack.methodFor = [&](std::string_view name) {
    const auto known = kept.methods.find(FoldedName(name));
    return known != kept.methods.end() ? known->second : PackMethod::kCompressed;
  };
  // A file packed compressed whose block would not be smaller is stored, unless asked not
  // to; an entry the archive had stored is stored anyway.
  pack.storeWhenNotSmaller = !settings.compressAll;
  pack.properties = kept.properties;
  pack.productEntry = kept.productEntry;
  pack.sha1Trailer = kept.sha1Trailer;
  pack.archiveLock = &lock;
  // The archive is replaced only once the repacked one reads back whole and each entry
  // holds the bytes of its file in the patched tree.
  pack.checkBeforeCommit = [&](const std::string& temporary) {
    return CheckWrittenArchive(fs, temporary, archive, tree);
  };
  ParallelCompressor compressor(ThreadCount(settings.jobs));
  pack.compressor = &compressor;
  ProgressBar bar("compress", 0, !settings.quiet && StandardErrorIsTerminal());
  ToolObserver packing(bar);
  const Status packed = PackFolder(fs, tree, {}, pack, packing);
  bar.Finish();
  if (packed.code == StatusCode::kInterrupted) return Interrupted(archive);
  if (!packed) {
    PrintStatus(packed);
    PrintError(archive, "not patched; the previous archive is kept");
    return PatchOutcome::kFailed;
  }
  if (StopRequested()) {
    ReportStop(archive, "interrupted once the archive was patched; it is written");
  }
  if (!settings.quiet) {
    const std::string removedText =
        removed > 0 ? ", " + std::to_string(removed) + " removed" : std::string();
    std::printf(
        "%s: patched, %zu files laid over%s, %zu entries; previous archive kept as %s.bak\n",
        archive.c_str(), laid, removedText.c_str(), packing.entriesDone(), archive.c_str());
  }
  return PatchOutcome::kPatched;
}

}  // namespace

PatchOutcome PatchArchive(FileSystem& fs, const std::string& archive, const LayOver& layOver,
                          const PatchSettings& settings) {
  // The archive, its entries and the patch's files are held in memory: an archive too
  // large for what is left is named. The temporary folder goes with the stack.
  try {
    return PatchInTemporaryFolder(fs, archive, layOver, settings);
  } catch (const std::bad_alloc&) {
    PrintError(archive, "not patched: not enough memory to patch it");
    return PatchOutcome::kFailed;
  }
}

}  // namespace pbo::tool
