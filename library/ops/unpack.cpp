// Unpacking: the archive is viewed whole (mapped where the system can), its header read
// into an index, and every entry's content produced from its own block in header order
// and written to its file in one piece. The index places the blocks by the header's
// DataSize fields, so an entry never reads another's data, and a damaged entry does not
// lose the ones after it.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive_writer.hpp"
#include "core/archive_index.hpp"
#include "core/entry_content.hpp"
#include "core/names.hpp"
#include "delete_tree.hpp"
#include "guard.hpp"
#include "operations.hpp"
#include "paths.hpp"
#include "time_stamp.hpp"

namespace pbo {

namespace {

Status EntryStatus(StatusCode code, const std::string& path, const std::string& entry) {
  Status status = Status::Failed(code, path);
  status.entry = entry;
  return status;
}

class Unpacker {
 public:
  Unpacker(FileSystem& fs, const std::string& source, const std::string& destination,
           const UnpackOptions& options, OperationObserver& observer)
      : fs_(fs),
        source_(source),
        destination_(destination),
        options_(options),
        observer_(observer) {}

  Status Run() {
    Status status = CheckArguments();
    if (!status) return status;
    observer_.OnStage(Stage::kStarted);
    bias_ = fs_.TimeZoneBiasMinutes();
    if (status = LoadArchive(); !status) return status;
    if (status = ReadEntries(); !status) return status;
    if (observer_.StopRequested()) return Interrupted();
    if (status = PrepareOutputFolder(); !status) return status;
    status = WriteEntriesUntilStopped();
    // A stopped unpack takes back the folder it created (with any parents it had to make);
    // a folder that was there before keeps the entries written into it so far.
    if (status.code == StatusCode::kInterrupted && !createdFolder_.empty()) {
      DeleteTree(fs_, createdFolder_);
    }
    return status;
  }

 private:
  Status CheckArguments() {
    if (!fs_.FileExists(source_)) return Status::Failed(StatusCode::kFileMissing, source_);
    if (destination_.size() > options_.maxPathLength) return TooLong(destination_);
    output_ = options_.outputFolder.empty() ? UnpackedFolderPath(source_, destination_)
                                            : options_.outputFolder;
    // An archive named ".pbo" or "..pbo" would name the destination itself or its parent
    // as the folder to delete and fill.
    const std::string_view name = LastComponent(output_);
    if (name.empty() || IsDotName(name)) return Status::Failed(StatusCode::kNoFolderName, source_);
    if (output_.size() > options_.maxPathLength) return TooLong(output_);
    return Status::Ok();
  }

  Status Interrupted() const { return Status::Failed(StatusCode::kInterrupted, source_); }

  static Status TooLong(const std::string& path) {
    return Status::Failed(StatusCode::kPathTooLong, path);
  }

  Status LoadArchive() {
    observer_.OnStage(Stage::kLoading);
    // Bounded by the format before a byte is read: a pipe, a device or a huge (sparse)
    // file is refused, never read until memory runs out.
    ReadRefusal refusal = ReadRefusal::kNone;
    const IoResult read = fs_.ViewBoundedFile(source_, kMaxArchiveBytes, archive_, refusal);
    if (!read) {
      return Status::Failed(StatusCode::kCannotReadArchive, source_,
                            refusal == ReadRefusal::kTooLarge
                                ? "larger than 2 GiB, the most an archive holds"
                                : read.reason);
    }
    return Status::Ok();
  }

  Status ReadEntries() {
    observer_.OnStage(Stage::kReadingEntries);
    // Properties are always looked for, so that a caller that does not keep them can
    // refuse the archive instead of reading its properties record as an empty header.
    index_ = ReadArchiveIndex(archive_->data(), archive_->size());
    switch (index_.status) {
      case IndexStatus::kOk:
        break;
      case IndexStatus::kTruncated:
        return Status::Failed(StatusCode::kHeaderCutShort, source_);
      case IndexStatus::kTooManyEntries:
        return Status::Failed(StatusCode::kHeaderTooManyEntries, source_);
      case IndexStatus::kBadProperties:
        return Status::Failed(StatusCode::kBadProperties, source_);
    }
    if (index_.hasProperties && !options_.readProperties) {
      return Status::Failed(StatusCode::kPropertiesNotRead, source_);
    }
    total_ = index_.progressTotal;
    if (options_.select) {
      total_ = 0;
      for (const IndexedEntry& item : index_.entries) {
        if (options_.select(item.entry)) total_ += static_cast<std::int64_t>(item.ContentSize());
      }
    }
    return Status::Ok();
  }

  // The outermost folder on the way to the output folder that does not exist yet (the one
  // MakeFolders will create first); empty when the output folder is there already.
  std::string FirstMissingFolder() {
    std::string missing;
    std::string path = output_;
    while (!path.empty() && !fs_.FolderExists(path) && !fs_.IsLink(path) && !fs_.FileExists(path)) {
      missing = path;
      const std::size_t separator = path.find_last_of("\\/");
      if (separator == std::string::npos || separator == 0) break;
      path.resize(separator);
    }
    return missing;
  }

  Status PrepareOutputFolder() {
    createdFolder_ = FirstMissingFolder();
    // Whatever of an earlier folder cannot be deleted (a file held open elsewhere) stays.
    if (options_.clearFolder && (fs_.FolderExists(output_) || fs_.IsLink(output_))) {
      DeleteTree(fs_, output_);
    }
    // A folder that is a link would send every entry to where it leads. It is refused,
    // not resolved: the caller named this path, and the link may have been put there by
    // someone else.
    if (options_.neverFollowLinks && fs_.IsLink(output_)) {
      return Status::Failed(StatusCode::kFolderIsLink, output_);
    }
    done_ = 0;
    observer_.OnStage(Stage::kWriting);
    const IoResult made = fs_.MakeFolders(output_);
    if (!made) return Status::Failed(StatusCode::kCannotCreateFolder, output_, made.reason);
    if (options_.neverFollowLinks) {
      // Opened as itself: a link put in its place since the check above fails here.
      const IoResult opened = fs_.OpenFolderForWriting(output_, folder_);
      if (!opened) {
        if (fs_.IsLink(output_)) return Status::Failed(StatusCode::kFolderIsLink, output_);
        return Status::Failed(StatusCode::kCannotCreateFolder, output_, opened.reason);
      }
    }
    return Status::Ok();
  }

  Status WriteEntriesUntilStopped() {
    try {
      return WriteEntries();
    } catch (const OperationInterrupted&) {
      return Interrupted();
    }
  }

  Status WriteEntries() {
    std::size_t failed = 0;
    for (const IndexedEntry& item : index_.entries) {
      if (observer_.StopRequested()) return Interrupted();
      if (options_.select && !options_.select(item.entry)) continue;
      const Status status = UnpackEntry(item);
      if (!status) {
        ++failed;
        observer_.OnProblem(status);
      }
      observer_.OnProgress({done_, total_, {}, ++entriesDone_});
    }
    if (failed == 0) return Status::Ok();
    return Status::Failed(StatusCode::kEntriesNotWritten, source_, std::to_string(failed));
  }

  // Produces one entry's content from its block and, when it is whole and its name safe,
  // writes it. A failure concerns this entry alone; the caller goes on with the next.
  Status UnpackEntry(const IndexedEntry& item) {
    const PboEntry& entry = item.entry;
    const std::int64_t base = done_;
    auto onGroup = [&](std::int32_t produced) {
      stop_.AfterGroup();
      done_ = base + produced;
      if (done_ > 0 && done_ % 1000 == 0) {
        observer_.OnProgress({done_, total_, entry.Name, entriesDone_});
      }
    };
    const ContentResult content =
        ReadEntryContent(archive_->data(), archive_->size(), item, content_, onGroup);
    if (!entry.IsCompressed()) done_ += static_cast<std::int64_t>(content.size);
    const bool cutShort = content.status == ContentStatus::kCutShort;
    if (content.status == ContentStatus::kDamaged || (cutShort && entry.IsCompressed())) {
      // Nothing whole to write.
      return EntryStatus(cutShort ? StatusCode::kEntryCutShort : StatusCode::kEntryDamaged, source_,
                         entry.Name);
    }
    if (content.status == ContentStatus::kChecksumMismatch) {
      // The content is complete; the damage is reported and the file written all the same.
      Status problem = EntryStatus(StatusCode::kChecksumMismatch, source_, entry.Name);
      problem.storedSum = content.storedSum;
      problem.computedSum = content.computedSum;
      observer_.OnProblem(problem);
    }
    if (content.endsBeforeBlock) {
      Status note = EntryStatus(StatusCode::kEntryShorterThanBlock, source_, entry.Name);
      note.reason = DescribeBlockDisagreement(item, content);
      observer_.OnProblem(note);
    }
    if (!IsSafeEntryName(entry.Name)) {
      return EntryStatus(StatusCode::kUnsafeEntryName, source_, entry.Name);
    }
    // A folder that was not cleared may hold links from before; writing through one
    // could land outside the folder.
    if (!options_.clearFolder && LeadsThroughLink(entry.Name)) {
      return EntryStatus(StatusCode::kEntryThroughLink, source_, entry.Name);
    }
    if (cutShort && !options_.writeCutShort) {
      return EntryStatus(StatusCode::kEntryCutShort, source_, entry.Name);
    }
    const Status written = WriteEntry(entry, content.data, content.size);
    if (!written || !cutShort) return written;
    // Written as far as the archive goes, which is not whole.
    return EntryStatus(StatusCode::kEntryCutShort, source_, entry.Name);
  }

  bool LeadsThroughLink(const std::string& name) {
    std::string path = output_;
    std::size_t start = 0;
    while (true) {
      const std::size_t end = name.find_first_of("\\/", start);
      path += '\\';
      path += name.substr(start, end == std::string::npos ? end : end - start);
      if (fs_.IsLink(path)) return true;
      if (end == std::string::npos) return false;
      start = end + 1;
    }
  }

  Status WriteEntry(const PboEntry& entry, const std::uint8_t* content, std::size_t size) {
    const std::string path = output_ + '\\' + entry.Name;
    if (path.size() > options_.maxPathLength) return TooLong(path);
    if (folder_) return WriteEntryWithoutLinks(entry, path, content, size);
    const std::size_t lastSeparator = entry.Name.find_last_of('\\');
    if (lastSeparator != std::string::npos) {
      const std::string folder = output_ + '\\' + entry.Name.substr(0, lastSeparator);
      const IoResult made = fs_.MakeFolders(folder);
      if (!made) return Status::Failed(StatusCode::kCannotCreateFolder, folder, made.reason);
    }
    const IoResult written = fs_.WriteWholeFile(path, content, size);
    if (!written) return Status::Failed(StatusCode::kCannotWriteFile, path, written.reason);
    FileTime time = 0;
    if (FileTimeFromPboTimeStamp(fs_, entry.TimeStamp, bias_, time)) {
      // A time that cannot be set leaves the file with the time of its writing.
      (void)fs_.SetLastWriteTime(path, time);
    }
    return Status::Ok();
  }

  Status WriteEntryWithoutLinks(const PboEntry& entry, const std::string& path,
                                const std::uint8_t* content, std::size_t size) {
    FileTime time = 0;
    if (!FileTimeFromPboTimeStamp(fs_, entry.TimeStamp, bias_, time)) time = 0;
    bool linkOnTheWay = false;
    const IoResult written = folder_->WriteFile(entry.Name, content, size, time, linkOnTheWay);
    if (written) return Status::Ok();
    if (linkOnTheWay) return EntryStatus(StatusCode::kEntryThroughLink, source_, entry.Name);
    return Status::Failed(StatusCode::kCannotWriteFile, path, written.reason);
  }

  FileSystem& fs_;
  const std::string& source_;
  const std::string& destination_;
  const UnpackOptions& options_;
  OperationObserver& observer_;
  std::string output_;
  std::string createdFolder_;  // what PrepareOutputFolder created; empty: nothing
  StopCheck stop_{observer_};
  std::int32_t bias_ = 0;
  std::unique_ptr<FileView> archive_;
  std::unique_ptr<OutputFolder> folder_;  // when links are never followed
  ArchiveIndex index_;
  std::int64_t total_ = 0;
  std::int64_t done_ = 0;
  std::size_t entriesDone_ = 0;
  std::vector<std::uint8_t> content_;  // the compressed entry being unpacked
};

}  // namespace

Status UnpackArchive(FileSystem& fs, const std::string& source, const std::string& destination,
                     const UnpackOptions& options, OperationObserver& observer) {
  return RunGuarded(source,
                    [&] { return Unpacker(fs, source, destination, options, observer).Run(); });
}

Status UnpackArchive(FileSystem& fs, const std::string& source, const std::string& destination,
                     OperationObserver& observer) {
  return UnpackArchive(fs, source, destination, UnpackOptions{}, observer);
}

}  // namespace pbo
