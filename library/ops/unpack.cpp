// Unpacking: the whole archive is read into memory, its header into an EntryTable, and
// every entry's content is built in memory and written to its file in one piece.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "decoder.hpp"
#include "delete_tree.hpp"
#include "guard.hpp"
#include "layout.hpp"
#include "operations.hpp"
#include "paths.hpp"
#include "progress.hpp"
#include "report.hpp"
#include "time_stamp.hpp"

namespace pbo {

namespace {

// The most content a compressed stream of `available` bytes can describe: every group is
// one flag byte and eight two-byte references of the longest length. An entry claiming
// more cannot be complete, so its content is never allocated.
std::uint64_t MaxDecodedSize(std::size_t available) noexcept {
  constexpr std::uint64_t kGroupInput = 1 + 8 * 2;
  constexpr std::uint64_t kGroupOutput = 8 * kMaxMatch;
  return (available / kGroupInput + 1) * kGroupOutput;
}

// The output folder: inside the destination when one is given, else beside the archive,
// named after the archive without its extension.
std::string OutputFolderFor(const std::string& source, const std::string& destination) {
  if (destination.empty()) return std::string(WithoutExtension(source));
  return JoinPath(destination, WithoutExtension(LastComponent(source)));
}

class Unpacker {
 public:
  Unpacker(FileSystem& fs, Reporter& reporter, const std::string& source,
           const std::string& destination)
      : fs_(fs), reporter_(reporter), source_(source), destination_(destination) {}

  bool Run() {
    if (!CheckArguments()) return false;
    reporter_.SetProgressRange(0, kProgressBarMax);
    reporter_.SetProgressPos(0);
    bias_ = fs_.TimeZoneBiasMinutes();
    return LoadArchive() && ReadEntries() && PrepareOutputFolder() && WriteEntries();
  }

 private:
  bool Fail(const std::string& text) {
    reporter_.ShowError(text);
    return false;
  }

  bool CheckArguments() {
    if (!fs_.FileExists(source_)) return Fail(FileMissingText(source_));
    if (destination_.size() > kMaxPathLength) return Fail(TooLongText(destination_));
    output_ = OutputFolderFor(source_, destination_);
    // An archive named ".pbo" or "..pbo" would name the destination itself or its parent
    // as the folder to delete and fill.
    const std::string_view name = LastComponent(output_);
    if (name.empty() || IsDotName(name)) {
      return Fail(FailureText("The archive's name leaves no name for its folder", source_));
    }
    if (output_.size() > kMaxPathLength) return Fail(TooLongText(output_));
    return true;
  }

  static std::string TooLongText(const std::string& path) {
    return FailureText("Path is longer than 255 characters", path);
  }

  bool LoadArchive() {
    reporter_.SetLabelText("load file");
    const IoResult read = fs_.ReadWholeFile(source_, archive_);
    if (!read) return Fail(FailureText("Cannot read archive", source_, read.reason));
    return true;
  }

  bool ReadEntries() {
    reporter_.SetLabelText("read entries");
    const HeaderInfo header = ReadHeader(archive_.data(), archive_.size(), table_);
    switch (header.status) {
      case HeaderStatus::kOk:
        break;
      case HeaderStatus::kTruncated:
        return Fail(FailureText("The archive's header is cut short", source_));
      case HeaderStatus::kTooManyEntries:
        return Fail(FailureText("The archive lists more than 9999 files", source_));
    }
    position_ = header.dataOffset;
    total_ = header.progressTotal;
    return true;
  }

  bool PrepareOutputFolder() {
    // Whatever of an earlier folder cannot be deleted (a file held open elsewhere) stays.
    if (fs_.FolderExists(output_) || fs_.IsLink(output_)) DeleteTree(fs_, output_);
    done_ = 0;
    reporter_.SetLabelText("0 %");
    const IoResult made = fs_.MakeFolders(output_);
    if (!made) return Fail(FailureText("Cannot create folder", output_, made.reason));
    return true;
  }

  bool WriteEntries() {
    for (const PboEntry& entry : table_) {
      if (!UnpackEntry(entry)) return false;
      ReportProgress(reporter_, done_, total_);
    }
    return true;
  }

  // Produces one entry's content from the data area and, when its name is safe, writes it.
  // An unsafe name is not written, but its data is consumed so later entries are found.
  // A stored entry's content is written straight from the archive's bytes.
  bool UnpackEntry(const PboEntry& entry) {
    const std::uint8_t* content = nullptr;
    std::size_t size = 0;
    if (entry.IsCompressed()) {
      content_.clear();
      if (entry.UnpackedSize > 0 && !Decode(entry)) return false;
      content = content_.data();
      size = content_.size();
    } else {
      const std::size_t available = archive_.size() - position_;
      const std::size_t wanted =
          entry.DataSize > 0 ? static_cast<std::size_t>(entry.DataSize) : std::size_t{0};
      content = archive_.data() + position_;
      size = std::min(wanted, available);
      position_ += size;
      done_ += static_cast<std::int64_t>(size);
    }
    if (!IsSafeEntryName(entry.Name)) return true;
    return WriteEntry(entry, content, size);
  }

  bool Decode(const PboEntry& entry) {
    const std::size_t available = archive_.size() - position_;
    if (static_cast<std::uint64_t>(entry.UnpackedSize) > MaxDecodedSize(available)) {
      return Fail(DamagedText(entry));
    }
    const std::int64_t base = done_;
    auto onGroup = [&](std::int32_t produced) {
      done_ = base + produced;
      if (done_ > 0 && done_ % 1000 == 0) ReportProgress(reporter_, done_, total_);
    };
    const DecodeResult result = DecompressEntry(archive_.data() + position_, available,
                                                entry.UnpackedSize, content_, onGroup);
    if (result.status == DecodeStatus::kDamaged) return Fail(DamagedText(entry));
    position_ += result.consumed;
    if (result.status == DecodeStatus::kChecksumMismatch) {
      // The content is complete; the damage is reported and the file written all the same.
      reporter_.ShowError(ChecksumMismatchText(entry.Name, result.storedSum, result.computedSum));
    }
    return true;
  }

  std::string DamagedText(const PboEntry& entry) const {
    return FailureText("Compressed file is damaged: " + entry.Name + "\r\nin the archive", source_);
  }

  bool WriteEntry(const PboEntry& entry, const std::uint8_t* content, std::size_t size) {
    const std::string path = output_ + '\\' + entry.Name;
    if (path.size() > kMaxPathLength) return Fail(TooLongText(path));
    const std::size_t lastSeparator = entry.Name.find_last_of('\\');
    if (lastSeparator != std::string::npos) {
      const std::string folder = output_ + '\\' + entry.Name.substr(0, lastSeparator);
      const IoResult made = fs_.MakeFolders(folder);
      if (!made) return Fail(FailureText("Cannot create folder", folder, made.reason));
    }
    const IoResult written = fs_.WriteWholeFile(path, content, size);
    if (!written) return Fail(FailureText("Cannot write file", path, written.reason));
    FileTime time = 0;
    if (FileTimeFromPboTimeStamp(fs_, entry.TimeStamp, bias_, time)) {
      // A time that cannot be set leaves the file with the time of its writing.
      (void)fs_.SetLastWriteTime(path, time);
    }
    return true;
  }

  FileSystem& fs_;
  Reporter& reporter_;
  const std::string& source_;
  const std::string& destination_;
  std::string output_;
  std::int32_t bias_ = 0;
  std::vector<std::uint8_t> archive_;
  EntryTable table_;
  std::size_t position_ = 0;  // next data block in archive_
  std::int64_t total_ = 0;
  std::int64_t done_ = 0;
  std::vector<std::uint8_t> content_;  // the compressed entry being unpacked
};

}  // namespace

bool UnpackArchive(FileSystem& fs, Reporter& reporter, const std::string& source,
                   const std::string& destination) {
  return RunGuarded(reporter, source,
                    [&] { return Unpacker(fs, reporter, source, destination).Run(); });
}

}  // namespace pbo
