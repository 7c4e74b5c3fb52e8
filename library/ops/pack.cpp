// Packing: the plan (checks, walk, header), the archive opened under a temporary name, the
// header, each entry's block (a stored entry's file unchanged, a compressed entry's
// stream and checksum, its real length patched into its record once written, or the file
// itself when asked for and the block would not be smaller), the
// trailer when asked for, the caller's check when asked for, and the commit that puts the
// new archive in place (the previous one becoming the backup).

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "archive_writer.hpp"
#include "blocks_ahead.hpp"
#include "core/encoder.hpp"
#include "guard.hpp"
#include "operations.hpp"
#include "pack_plan.hpp"

namespace pbo {

namespace {

Status Interrupted(const PackPlan& plan) {
  return Status::Failed(StatusCode::kInterrupted, plan.outputPath);
}

bool HasBlock(const PboEntry& entry) noexcept {
  // An empty file keeps DataSize 0 and has no block, not even a checksum.
  return entry.IsCompressed() ? entry.UnpackedSize > 0 : entry.DataSize > 0;
}

// Reads into one buffer kept from file to file: a fresh buffer per file costs its pages
// anew each time (measured: 13% of a compressed pack of 337 files).
Status ReadSource(FileSystem& fs, const std::string& path, std::int32_t expectedSize,
                  std::vector<std::uint8_t>& content) {
  const IoResult read = fs.ReadWholeFile(path, content);
  if (!read) return Status::Failed(StatusCode::kCannotReadFile, path, read.reason);
  // The header already records the old length; an archive with other content would
  // disagree with its own header.
  if (content.size() != static_cast<std::size_t>(expectedSize)) {
    return Status::Failed(StatusCode::kFileChangedLength, path);
  }
  return Status::Ok();
}

Status WriteBlock(ArchiveWriter& writer, const PboEntry& entry, const std::uint8_t* data,
                  std::size_t size) {
  Status status = writer.Append(data, size);
  if (status && entry.IsCompressed()) {
    status = writer.PatchLe32(static_cast<std::uint64_t>(entry.DataSizeOffset),
                              static_cast<std::uint32_t>(size));
  }
  return status;
}

// True when a compressed entry's block is to give way to its file's bytes: asked for, and
// the block (checksum included) would not be smaller than the file.
bool StoreInstead(bool storeWhenNotSmaller, const PboEntry& entry, std::size_t blockSize) noexcept {
  return storeWhenNotSmaller && entry.IsCompressed() &&
         blockSize >= static_cast<std::size_t>(entry.DataSize);
}

// Writes the file's bytes where the entry's compressed block was to go and turns its
// record into the one packing the file stored writes: PackingMethod 0, UnpackedSize 0,
// DataSize the file's length. The name, Reserved and TimeStamp are the same for both, and
// so is the record's length, so nothing else in the header moves.
Status WriteStoredInstead(ArchiveWriter& writer, const PboEntry& entry, const std::uint8_t* content,
                          std::size_t size) {
  // The five fields lie in table order, DataSize last.
  const auto dataSizeAt = static_cast<std::uint64_t>(entry.DataSizeOffset);
  const std::uint64_t methodAt = dataSizeAt - (kRecordFieldsSize - 4);
  const std::uint64_t unpackedSizeAt = methodAt + 4;
  Status status = writer.Append(content, size);
  if (status) status = writer.PatchLe32(methodAt, static_cast<std::uint32_t>(kStoredMethod));
  if (status) status = writer.PatchLe32(unpackedSizeAt, 0);
  if (status) status = writer.PatchLe32(dataSizeAt, static_cast<std::uint32_t>(size));
  return status;
}

// A compressed entry's block as the packer made it, with the file's bytes at hand.
Status WriteCompressed(ArchiveWriter& writer, const PboEntry& entry,
                       const std::vector<std::uint8_t>& block,
                       const std::vector<std::uint8_t>& content, bool storeWhenNotSmaller) {
  if (StoreInstead(storeWhenNotSmaller, entry, block.size())) {
    return WriteStoredInstead(writer, entry, content.data(), content.size());
  }
  return WriteBlock(writer, entry, block.data(), block.size());
}

// A block a BlockCompressor handed over, the file read again when its bytes go in the
// block's place (the compressor keeps only the block). The file must still have the
// length its record was laid out with.
Status WriteHandedBlock(FileSystem& fs, const std::string& path, ArchiveWriter& writer,
                        const PboEntry& entry, const std::uint8_t* block, std::size_t size,
                        bool storeWhenNotSmaller) {
  if (!StoreInstead(storeWhenNotSmaller, entry, size))
    return WriteBlock(writer, entry, block, size);
  std::unique_ptr<FileView> file;
  const IoResult read = fs.ViewFile(path, file);
  if (!read) return Status::Failed(StatusCode::kCannotReadFile, path, read.reason);
  if (file->size() != static_cast<std::size_t>(entry.DataSize)) {
    return Status::Failed(StatusCode::kFileChangedLength, path);
  }
  return WriteStoredInstead(writer, entry, file->data(), file->size());
}

// Every block compressed ahead on other threads, a file on each, and written in turn by
// the calling thread, which follows each entry's groups as they are done and asks for a
// stop and reports progress at each exactly where WriteBlocksInTurn does on its own.
Status WriteBlocksAhead(FileSystem& fs, BlocksAhead& ahead, const PackPlan& plan,
                        const std::vector<std::size_t>& entryOf, ArchiveWriter& writer,
                        bool storeWhenNotSmaller, OperationObserver& observer) {
  std::int64_t done = 0;
  std::vector<std::uint8_t> block;
  StopCheck stop(observer);
  for (std::size_t job = 0; job < entryOf.size(); ++job) {
    const std::size_t i = entryOf[job];
    const PboEntry& entry = plan.table[i];
    if (observer.StopRequested()) return Interrupted(plan);
    const std::int64_t base = done;
    auto afterGroup = [&] { stop.AfterGroup(); };
    auto onMark = [&](std::int32_t consumed) {
      observer.OnProgress({base + consumed, plan.total, entry.Name, i});
    };
    Status status = ahead.Follow(job, afterGroup, onMark, block);
    if (!status) return status;
    status = WriteHandedBlock(fs, plan.files[i], writer, entry, block.data(), block.size(),
                              storeWhenNotSmaller);
    if (!status) return status;
    done = base + entry.DataSize;
    observer.OnProgress({done, plan.total, {}, i + 1});
  }
  return Status::Ok();
}

// Several entries and threads to spare: compressed ahead, a file per thread. An entry is
// never split over threads: that costs a quarter more processor time and is slower than
// one thread once another program holds the other cores (bench/pack_workers_bench), where
// a file per thread costs nothing extra.
std::optional<Status> TryWriteBlocksAhead(FileSystem& fs, const PackPlan& plan,
                                          ArchiveWriter& writer, unsigned workers,
                                          bool storeWhenNotSmaller, OperationObserver& observer) {
  if (workers <= 1) return std::nullopt;
  std::vector<AheadJob> jobs;
  std::vector<std::size_t> entryOf;
  std::int64_t base = 0;
  for (std::size_t i = 0; i < plan.table.size(); ++i) {
    const PboEntry& entry = plan.table[i];
    if (!HasBlock(entry)) continue;
    jobs.push_back(AheadJob{plan.files[i], entry.DataSize, entry.IsCompressed(), base});
    entryOf.push_back(i);
    base += entry.DataSize;
  }
  if (jobs.size() <= 1) return std::nullopt;
  BlocksAhead ahead(fs, jobs, std::min(workers, static_cast<unsigned>(jobs.size())), &ReadSource);
  if (!ahead.HasWorkers()) return std::nullopt;
  return WriteBlocksAhead(fs, ahead, plan, entryOf, writer, storeWhenNotSmaller, observer);
}

// Every block in turn, written and compressed by the calling thread. Progress comes after every
// entry and, while an entry is compressed, whenever the bytes done reach a multiple of 1000; both
// the progress and the stop checks come from the calling thread.
Status WriteBlocksInTurn(FileSystem& fs, const PackPlan& plan, ArchiveWriter& writer,
                         unsigned workers, bool storeWhenNotSmaller, OperationObserver& observer) {
  if (auto ahead = TryWriteBlocksAhead(fs, plan, writer, workers, storeWhenNotSmaller, observer)) {
    return *ahead;
  }
  std::int64_t done = 0;
  std::vector<std::uint8_t> content;
  StopCheck stop(observer);
  for (std::size_t i = 0; i < plan.table.size(); ++i) {
    const PboEntry& entry = plan.table[i];
    if (!HasBlock(entry)) continue;
    if (observer.StopRequested()) return Interrupted(plan);
    Status status = ReadSource(fs, plan.files[i], entry.DataSize, content);
    if (!status) return status;
    const std::int64_t base = done;
    if (entry.IsCompressed()) {
      auto onGroup = [&](std::int32_t consumed) {
        stop.AfterGroup();
        done = base + consumed;
        if (IsProgressMark(done)) observer.OnProgress({done, plan.total, entry.Name, i});
      };
      const std::vector<std::uint8_t> block =
          CompressEntry(content.data(), content.size(), onGroup);
      status = WriteCompressed(writer, entry, block, content, storeWhenNotSmaller);
    } else {
      status = WriteBlock(writer, entry, content.data(), content.size());
    }
    if (!status) return status;
    done = base + entry.DataSize;
    observer.OnProgress({done, plan.total, {}, i + 1});
  }
  return Status::Ok();
}

Status WriteBlocksWith(BlockCompressor& compressor, FileSystem& fs, const PackPlan& plan,
                       ArchiveWriter& writer, const PackOptions& options,
                       OperationObserver& observer) {
  std::vector<BlockJob> jobs;
  std::vector<std::size_t> entryOf;
  for (std::size_t i = 0; i < plan.table.size(); ++i) {
    const PboEntry& entry = plan.table[i];
    if (!HasBlock(entry)) continue;
    jobs.push_back(BlockJob{plan.files[i], entry.Name, static_cast<std::uint64_t>(entry.DataSize),
                            entry.IsCompressed()});
    entryOf.push_back(i);
  }
  auto consume = [&](std::size_t job, const std::uint8_t* block, std::size_t size) {
    const std::size_t i = entryOf[job];
    const bool asHanded = options.blockAsHanded && options.blockAsHanded(plan.table[i].Name);
    return WriteHandedBlock(fs, plan.files[i], writer, plan.table[i], block, size,
                            options.storeWhenNotSmaller && !asHanded);
  };
  auto progress = [&](std::uint64_t done, std::string_view entry) {
    observer.OnProgress({static_cast<std::int64_t>(done), plan.total, entry});
  };
  auto stopRequested = [&] { return observer.StopRequested(); };
  Status status = compressor.Run(fs, jobs, consume, progress, stopRequested);
  if (status) observer.OnProgress({plan.total, plan.total, {}, plan.table.size()});
  return status;
}

}  // namespace

Status PackFolder(FileSystem& fs, const std::string& source, const std::string& destination,
                  const PackOptions& options, OperationObserver& observer) {
  return RunGuarded(source, [&] {
    PackPlan plan;
    Status status = PlanPack(fs, source, destination, options, observer, plan);
    if (!status) return status;
    // A stop asked for during the walk leaves the previous archive untouched.
    if (observer.StopRequested()) return Interrupted(plan);
    ArchiveWriter writer(fs, plan.outputPath, options.maxPathLength);
    if (options.archiveLock != nullptr) writer.UseLock(*options.archiveLock);
    if (status = writer.Open(); !status) return status;
    if (status = writer.Append(plan.header.data(), plan.header.size()); !status) return status;
    status = options.compressor != nullptr
                 ? WriteBlocksWith(*options.compressor, fs, plan, writer, options, observer)
                 : WriteBlocksInTurn(fs, plan, writer, options.entryWorkers,
                                     options.storeWhenNotSmaller, observer);
    if (!status) return status;
    if (options.sha1Trailer) {
      if (status = writer.AppendSha1Trailer(); !status) return status;
    }
    if (options.checkBeforeCommit) {
      if (status = writer.Finish(); !status) return status;
      // A failed check leaves the writer uncommitted: its destructor rolls back.
      if (status = options.checkBeforeCommit(writer.temporaryPath()); !status) return status;
    }
    // The last moment a stop can still put everything back: the writer's destructor rolls
    // back. Once committed the new archive stands.
    if (observer.StopRequested()) return Interrupted(plan);
    return writer.Commit();
  });
}

Status PackStored(FileSystem& fs, const std::string& source, const std::string& destination,
                  OperationObserver& observer) {
  PackOptions options;
  options.method = PackMethod::kStored;
  return PackFolder(fs, source, destination, options, observer);
}

Status PackCompressed(FileSystem& fs, const std::string& source, const std::string& destination,
                      OperationObserver& observer) {
  PackOptions options;
  options.method = PackMethod::kCompressed;
  return PackFolder(fs, source, destination, options, observer);
}

}  // namespace pbo
