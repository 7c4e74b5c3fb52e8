#pragma once
// Shared pieces of the operations' tests: a fresh temporary folder per test, file
// helpers, a reporter that records every call, a file system that injects faults into
// the POSIX one, a scoped time zone and a builder of archives byte by byte.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/layout.hpp"
#include "dll/reporter.hpp"
#include "file_bytes.hpp"
#include "platform/platform.hpp"
#include "platform/posix/posix_file_system.hpp"
#include "temp_folder.hpp"

namespace pbo::test {

using Bytes = std::vector<std::uint8_t>;

// The tests' name for the shared helper (tests/support).
inline Bytes ToBytes(std::string_view text) {
  return testdata::BytesOf(text);
}

// A fresh temporary folder per test, removed at its end.
using TempFolder = testdata::TempFolder;

// File helpers on native paths. WriteFile creates missing parent folders.
void WriteFile(const std::string& path, const Bytes& content);
Bytes ReadFile(const std::string& path);
bool Exists(const std::string& path);
void MakeFolder(const std::string& path);
void SetMtime(const std::string& path, std::int64_t unixSeconds);
std::int64_t Mtime(const std::string& path);

// Every file below a folder by its relative path ('/'-separated): content and time.
struct FileSnapshot {
  Bytes content;
  std::int64_t mtime = 0;
  bool operator==(const FileSnapshot&) const = default;
};
using TreeSnapshot = std::map<std::string, FileSnapshot>;
TreeSnapshot Snapshot(const std::string& folder);
// Every path below a folder, folders included, each folder with a trailing '/'.
std::vector<std::string> ListTree(const std::string& folder);

// Records every report in order.
class RecordingReporter final : public dll::Reporter {
 public:
  struct Event {
    enum Kind { kRange, kPos, kLabel, kPump, kError } kind;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::string text;
  };
  void SetProgressRange(std::int32_t low, std::int32_t high) override;
  void SetProgressPos(std::int32_t position) override;
  void SetLabelText(const std::string& text) override;
  bool PumpMessages() override;
  void ShowError(const std::string& text) override;

  std::vector<std::string> Labels() const;
  std::vector<std::int32_t> Positions() const;
  std::vector<std::string> Errors() const;
  // What the bar and the label show at each pump (the moments the caller's windows could
  // paint them), in order.
  std::vector<std::pair<std::int32_t, std::string>> Steps() const;
  const std::vector<Event>& events() const noexcept { return events_; }

  // Runs at every PumpMessages, as the caller's windows would; without it the caller's
  // windows never run (every drain was not yet due).
  std::function<void()> onPump;

 private:
  std::vector<Event> events_;
};

// The operations as the DLL runs them: the DLL's observer turns stages, progress and
// problems into the reporter's calls, and a failed status into its error box.
bool ReportedUnpackArchive(FileSystem& fs, dll::Reporter& reporter, const std::string& source,
                           const std::string& destination);
bool ReportedPackStored(FileSystem& fs, dll::Reporter& reporter, const std::string& source,
                        const std::string& destination);
bool ReportedPackCompressed(FileSystem& fs, dll::Reporter& reporter, const std::string& source,
                            const std::string& destination);

// The POSIX file system with faults on request. Paths given to the hooks are the ones
// the operations pass (with '\').
class FaultyFileSystem final : public FileSystem {
 public:
  // Called before ReadWholeFile; a returned text fails the read with that reason.
  std::function<std::optional<std::string>(const std::string& path)> beforeRead;
  // The output files accept this many bytes in all, then every write fails (a full disk).
  std::optional<std::uint64_t> writeCapacity;
  // CreateNewOutputFile, WriteWholeFile and MakeFolders fail for paths
  // ending so.
  std::vector<std::string> refuseCreate;
  // RenameFile fails when the path renamed ends so.
  std::vector<std::string> refuseRenameFrom;
  // The rename with this number (counting from 1) fails; the others go through.
  std::optional<int> failRenameNumber;
  // LockFile reports the lock as held by another program.
  bool lockHeldElsewhere = false;
  bool failClose = false;
  // Called after IsLink answered for `path`: a test can change the disk between an
  // operation's check and its write.
  std::function<void(const std::string& path)> afterIsLink;
  // Every path the operations touched by a changing call (write, create, remove, rename,
  // time), in order.
  std::vector<std::string> changed;

  bool FileExists(const std::string& path) override { return posix_.FileExists(path); }
  bool FolderExists(const std::string& path) override { return posix_.FolderExists(path); }
  bool IsLink(const std::string& path) override {
    const bool link = posix_.IsLink(path);
    if (afterIsLink) afterIsLink(path);
    return link;
  }
  IoResult ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& content) override;
  IoResult WriteWholeFile(const std::string& path, const std::uint8_t* data,
                          std::size_t size) override;
  IoResult CreateNewOutputFile(const std::string& path, std::unique_ptr<OutputFile>& file) override;
  IoResult LockFile(const std::string& path, std::unique_ptr<FileLock>& lock,
                    bool& heldElsewhere) override;
  IoResult OpenFolderForWriting(const std::string& path,
                                std::unique_ptr<OutputFolder>& folder) override {
    return posix_.OpenFolderForWriting(path, folder);
  }
  IoResult MakeFolders(const std::string& path) override;
  IoResult ListFolder(const std::string& path, std::vector<FolderItem>& items) override {
    return posix_.ListFolder(path, items);
  }
  IoResult RemoveFile(const std::string& path) override;
  IoResult RemoveEmptyFolder(const std::string& path) override;
  IoResult RemoveLink(const std::string& path) override;
  IoResult RenameFile(const std::string& from, const std::string& to) override;
  IoResult SetLastWriteTime(const std::string& path, FileTime time) override;
  std::int32_t TimeZoneBiasMinutes() override { return posix_.TimeZoneBiasMinutes(); }
  bool UtcToLocal(FileTime utc, LocalTime& local) override { return posix_.UtcToLocal(utc, local); }
  bool LocalToUtc(const LocalTime& local, FileTime& utc) override {
    return posix_.LocalToUtc(local, utc);
  }

 private:
  static bool Matches(const std::vector<std::string>& tails, const std::string& path);
  PosixFileSystem posix_;
  std::uint64_t written_ = 0;
  int renames_ = 0;
  friend class CountingOutputFile;
};

// Sets TZ for the scope of a test and restores it after.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> previous_;
};

// An archive written byte by byte: records, then the data area as given.
class ArchiveBuilder {
 public:
  ArchiveBuilder& Stored(const std::string& name, const Bytes& content, std::int32_t timeStamp = 0);
  // A compressed entry with a stream written by the caller (block = stream + checksum).
  ArchiveBuilder& Compressed(const std::string& name, std::int32_t unpackedSize, const Bytes& block,
                             std::int32_t timeStamp = 0);
  // A record whose data block differs from what its fields say.
  ArchiveBuilder& Raw(const PboEntry& entry, const Bytes& block);
  Bytes Build() const;

 private:
  EntryTable table_;
  Bytes data_;
};

// The block of a compressed entry made only of literals (flag bytes 0xFF), then its sum.
Bytes LiteralBlock(const Bytes& content);

// Bytes with no 3-byte sequence twice and no space: content that does not compress.
Bytes NoRepeats(std::size_t size);
// Reproducible pseudo-random bytes.
Bytes Pseudorandom(std::size_t size, std::uint64_t seed);

}  // namespace pbo::test
