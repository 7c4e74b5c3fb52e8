/*
 * Reads a newly written archive back from its temporary file and returns the first thing found
 * wrong. The index comes first; then each entry is compared with the block it was copied from, or
 * decoded and compared with its source file, or, when there is no source folder, decoded only if
 * it is compressed. The file count, the trailing bytes and the SHA-1 trailer are checked last.
 * Faults found in the bytes are reported under `archive`, though the bytes read are those of
 * `temporary`.
 */
#include "written_check.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/archive_index.hpp"
#include "core/block_check.hpp"
#include "core/entry_content.hpp"
#include "core/sha1.hpp"
#include "ops/folder_walk.hpp"
#include "ops/paths.hpp"

namespace pbo::tool {

namespace {

Status Bad(const std::string& archive, std::string what) {
  return Status::Failed(StatusCode::kWrittenArchiveBad, archive, std::move(what));
}

// A compressed entry at least this large, whose content is not compared with a file, is
// checked without its content decoded into memory (chunk by chunk, on `threads` threads
// where that many pay): filling a buffer of its length zeroed it and faulted it in 4 KiB
// at a time, most of the check's time on a single 24 MB file.
constexpr std::int32_t kParallelCheckSize = 1 << 20;

// ReadEntryContent's verdict on a compressed entry's block, from CheckCompressedBlock; the
// content itself is not kept (data stays null).
// The block lies within the archive (BlockPastEnd is checked first).
ContentResult CheckedContent(const std::uint8_t* archive, const IndexedEntry& item,
                             unsigned threads) {
  ContentResult result;
  const std::uint8_t* block = archive + item.blockOffset;
  const auto available = static_cast<std::size_t>(item.blockEnd - item.blockOffset);
  // Refused before any decoding: a block of this many bytes cannot decode to the length the entry
  // claims.
  if (static_cast<std::uint64_t>(item.entry.UnpackedSize) > MaxDecodedSize(available)) {
    result.status = ContentStatus::kDamaged;
    return result;
  }
  const DecodeResult decoded =
      CheckCompressedBlock(block, available, item.entry.UnpackedSize, {threads, 0});
  switch (decoded.status) {
    case DecodeStatus::kOk:
      result.status = ContentStatus::kOk;
      break;
    case DecodeStatus::kChecksumMismatch:
      result.status = ContentStatus::kChecksumMismatch;
      break;
    case DecodeStatus::kDamaged:
      result.status = ContentStatus::kDamaged;
      break;
  }
  result.size = static_cast<std::size_t>(item.entry.UnpackedSize);
  result.consumed = decoded.consumed;
  result.storedSum = decoded.storedSum;
  result.computedSum = decoded.computedSum;
  // Left false for a damaged block. Otherwise a block of 1000 bytes of which 990 were consumed
  // sets it, and CheckWrittenArchive then refuses the entry.
  result.endsBeforeBlock = result.status != ContentStatus::kDamaged && decoded.consumed < available;
  return result;
}

}  // namespace

// An empty `source` leaves out the comparison with files and the file count; an empty `passed`
// sends each entry through the ordinary checks.
Status CheckWrittenArchive(FileSystem& fs, const std::string& temporary, const std::string& archive,
                           const std::string& source, unsigned threads,
                           const PassedBlocks& passed) {
  std::unique_ptr<FileView> view;
  const IoResult opened = fs.ViewFile(temporary, view);
  if (!opened) return Status::Failed(StatusCode::kCannotReadArchive, archive, opened.reason);
  const ArchiveIndex index = ReadArchiveIndex(view->data(), view->size());
  if (index.status != IndexStatus::kOk) return Bad(archive, DescribeIndexStatus(index.status));
  std::vector<std::uint8_t> storage;
  for (const IndexedEntry& item : index.entries) {
    const PboEntry& entry = item.entry;
    // Has to come before the block is used: the comparison below and CheckedContent both read from
    // blockOffset with no bounds check of their own.
    if (index.BlockPastEnd(item)) {
      return Bad(archive, "entry " + entry.Name + ": its data block runs past the end");
    }
    if (passed) {
      if (const auto kept = passed(entry.Name)) {
        const std::uint8_t* block = view->data() + item.blockOffset;
        // The sizes are compared first because std::equal reads kept->size() bytes of the block.
        // The bytes are compared as stored, without decoding.
        if (item.blockSize != kept->size() || !std::equal(kept->begin(), kept->end(), block)) {
          return Bad(archive,
                     "entry " + entry.Name + ": its block is not the one it was copied from");
        }
        continue;
      }
    }
    // Without a source folder an uncompressed entry has nothing to be compared with, and an empty
    // one has no content to decode, so the bounds check is all they get in this loop.
    if (source.empty() && (!entry.IsCompressed() || entry.UnpackedSize <= 0)) continue;
    // CheckedContent leaves data null, so it may be used only where no file comparison follows. An
    // entry of 1048576 bytes goes that way; one of 1048575 goes through ReadEntryContent.
    const bool alone =
        source.empty() && entry.IsCompressed() && entry.UnpackedSize >= kParallelCheckSize;
    const ContentResult content = alone
                                      ? CheckedContent(view->data(), item, threads)
                                      : ReadEntryContent(view->data(), view->size(), item, storage);
    if (content.status != ContentStatus::kOk) {
      return Bad(archive, "entry " + entry.Name + ": " + DescribeContentProblem(content));
    }
    // Stricter than the status: content can decode whole and still leave bytes of its block
    // unused.
    if (content.endsBeforeBlock) {
      return Bad(archive, "entry " + entry.Name + ": its compressed data does not fill its block");
    }
    if (source.empty()) continue;
    std::unique_ptr<FileView> file;
    const IoResult read = fs.ViewFile(JoinPath(source, entry.Name), file);
    if (!read) return Bad(archive, "entry " + entry.Name + ": its file cannot be read back");
    if (file->size() != content.size ||
        !std::equal(content.data, content.data + content.size, file->data())) {
      return Bad(archive, "entry " + entry.Name + ": does not hold its file's bytes");
    }
  }
  // The loop above goes from entries to files, so it cannot notice a file that has no entry; the
  // count does, as with 3 entries for 4 files.
  if (!source.empty()) {
    std::size_t files = 0;
    const Status walked = WalkFolder(fs, source, {}, [&](const WalkedFile&) {
      ++files;
      return Status::Ok();
    });
    if (!walked) return walked;
    if (files != index.entries.size()) {
      return Bad(archive, std::to_string(index.entries.size()) + " entries for " +
                              std::to_string(files) + " files");
    }
  }
  if (index.unexpectedTrailingBytes > 0) {
    return Bad(archive, "bytes after the last data block that are no SHA-1 trailer");
  }
  // An archive that stores no SHA-1 passes here. The digest is taken from the first byte up to
  // dataEnd.
  if (index.storedSha1 &&
      ComputeSha1(view->data(), static_cast<std::size_t>(index.dataEnd)) != *index.storedSha1) {
    return Bad(archive, "its SHA-1 trailer does not match");
  }
  return Status::Ok();
}

}  // namespace pbo::tool
