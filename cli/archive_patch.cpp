// Each entry keeps its packing method (some engines refuse compressed scripts, so a stored
// entry stays stored); new files are compressed. An entry the patch leaves alone keeps its
// block as it was, copied from the old archive without being decoded and encoded again;
// only the files laid over are compressed. Header properties and a SHA-1 trailer of a
// later archive are kept. The archive is touched only once the repacked one is complete
// and reads back whole; until then it is written under a temporary name, and a failure
// removes only that.

#include "archive_patch.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive_file.hpp"
#include "change_recording_file_system.hpp"
#include "commands.hpp"
#include "console.hpp"
#include "core/names.hpp"
#include "held_archive_file_system.hpp"
#include "ops/operations.hpp"
#include "ops/paths.hpp"
#include "parallel_compressor.hpp"
#include "pass_through_compressor.hpp"
#include "progress_bar.hpp"
#include "stage_clock.hpp"
#include "stop_signal.hpp"
#include "temp_folder.hpp"
#include "tool_observer.hpp"
#include "tree_removal.hpp"
#include "written_check.hpp"

namespace pbo::tool {

namespace {

// What the repacked archive keeps of the old one: its product entry or header properties,
// its trailer, and each entry's method by the entry's name as the file system will
// compare it. The archive's bytes are held by its lock from the first read until the
// lock's last check before the swap: the unpack reads (and so verifies) these very bytes,
// and the blocks of the entries the patch leaves alone are copied from them.
struct KeptFromArchive {
  const FileView* bytes = nullptr;  // the lock's
  ArchiveIndex index;
  HeaderProperties properties;
  std::vector<std::uint8_t> productEntry;
  bool sha1Trailer = false;
  std::map<std::string, PackMethod> methods;
  // Each entry by its folded name; null for a name more than one entry has.
  std::map<std::string, const IndexedEntry*> entries;
};

bool ReadKept(FileSystem& fs, const std::string& path, ArchiveLock& lock,
              std::uint64_t mostHeldBytes, KeptFromArchive& kept) {
  ArchiveFile archive;
  if (!OpenArchive(fs, path, archive)) return false;
  kept.index = std::move(archive.index);
  if (kept.index.hasProductEntry) {
    kept.productEntry.assign(archive.data(), archive.data() + kProductEntrySize);
  }
  if (archive.size() <= mostHeldBytes) {
    lock.Remember(std::move(archive.file));
    kept.bytes = lock.rememberedBytes();
  } else {
    // Too large to hold: remembered by its digest, let go now, and no block is copied.
    lock.Remember(archive.data(), archive.size());
  }
  kept.properties = kept.index.properties;
  kept.sha1Trailer = kept.index.storedSha1.has_value();
  for (const IndexedEntry& item : kept.index.entries) {
    std::string folded = FoldedName(item.entry.Name);
    kept.methods[folded] =
        item.entry.IsCompressed() ? PackMethod::kCompressed : PackMethod::kStored;
    const auto [at, added] = kept.entries.emplace(std::move(folded), &item);
    if (!added) at->second = nullptr;
  }
  return true;
}

// The old block of `job`'s entry when the patch left that entry alone: its file in the
// tree is the one the unpack wrote from this very block (the unpack verified its checksum
// and length, or the patch would have ended), nothing changed it, and the new entry has
// the old one's method and length. None otherwise, and the file is packed anew.
std::optional<std::span<const std::uint8_t>> UntouchedBlock(
    const KeptFromArchive& kept, const ChangeRecordingFileSystem& changes, const BlockJob& job) {
  if (kept.bytes == nullptr || changes.MayHaveChanged(job.name)) return std::nullopt;
  const auto found = kept.entries.find(FoldedName(job.name));
  if (found == kept.entries.end() || found->second == nullptr) return std::nullopt;
  const IndexedEntry& item = *found->second;
  if (item.entry.IsCompressed() != job.compress || item.ContentSize() != job.size ||
      item.blockSize == 0 || kept.index.BlockPastEnd(item)) {
    return std::nullopt;
  }
  return std::span<const std::uint8_t>(kept.bytes->data() + item.blockOffset,
                                       static_cast<std::size_t>(item.blockSize));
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
  StageClock clock;
  KeptFromArchive kept;
  if (!ReadKept(fs, archive, lock, settings.mostHeldArchiveBytes, kept)) {
    return PatchOutcome::kFailed;
  }
  clock.Lap("read+remember");

  pbo::UnpackOptions unpack;
  unpack.readProperties = true;
  unpack.writeCutShort = false;
  unpack.maxPathLength = kNoPathLimit;
  ProgressBar silent("unpack", 0, false);
  ToolObserver unpacking(silent);
  // The unpack verifies the very bytes whose blocks are copied later; without held bytes
  // nothing is copied and it reads the archive as any unpack does.
  std::optional<HeldArchiveFileSystem> held;
  if (kept.bytes != nullptr) held.emplace(fs, archive, *kept.bytes);
  FileSystem& source = held ? static_cast<FileSystem&>(*held) : fs;
  const Status unpacked = UnpackArchive(source, archive, temp.path(), unpack, unpacking);
  if (unpacked.code == StatusCode::kInterrupted) return Interrupted(archive);
  if (!unpacked || unpacking.problems() > 0) {
    if (!unpacked) PrintStatus(unpacked);
    PrintError(archive,
               "not patched: the archive could not be unpacked intact; it is left as it was");
    return PatchOutcome::kFailed;
  }
  clock.Lap("unpack");
  const std::string tree = UnpackedFolderPath(archive, temp.path());
  // Every change to the tree from here on goes through `changes`, so the pack knows which
  // files are still the unpacked entries.
  ChangeRecordingFileSystem changes(fs, tree);

  // Judged before anything is laid over: an archive already patched, or another version,
  // is left as it was, its .bak too.
  if (settings.judge) {
    const JudgedTree judged = settings.judge(changes, tree);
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

  clock.Lap("judge");
  std::size_t laid = 0;
  const Status laidOver = layOver(changes, tree, laid);
  if (laidOver.code == StatusCode::kInterrupted) return Interrupted(archive);
  std::size_t removed = 0;
  const Status taken =
      laidOver ? RemoveFromTree(changes, tree, settings.remove, removed) : laidOver;
  if (!taken) {
    PrintStatus(taken);
    PrintError(archive, "not patched; the archive is left as it was");
    return PatchOutcome::kFailed;
  }

  clock.Lap("lay-over+remove");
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
  ParallelCompressor encoder(ThreadCount(settings.jobs));
  PassThroughCompressor compressor(
      encoder, [&](const BlockJob& job) { return UntouchedBlock(kept, changes, job); });
  pack.compressor = &compressor;
  // An untouched entry keeps its block, and so its method, even when that block is no
  // smaller than its file: storing it would be the re-encoding passing it through avoids.
  pack.blockAsHanded = [&](std::string_view name) {
    return compressor.PassedBlock(name).has_value();
  };
  // The archive is replaced only once the repacked one reads back whole and each entry
  // holds the bytes of its file in the patched tree (a block copied from the old archive:
  // that block, byte for byte). The lock lets the old archive's bytes go only after this.
  pack.checkBeforeCommit = [&](const std::string& temporary) {
    clock.Lap("pack");
    const Status checked =
        CheckWrittenArchive(fs, temporary, archive, tree, 1,
                            [&](std::string_view name) { return compressor.PassedBlock(name); });
    clock.Lap("read-back check");
    return checked;
  };
  ProgressBar bar("compress", 0, !settings.quiet && StandardErrorIsTerminal());
  ToolObserver packing(bar);
  const Status packed = PackFolder(fs, tree, {}, pack, packing);
  bar.Finish();
  clock.Lap("commit (identity re-check, swap)");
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
