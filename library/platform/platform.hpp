#pragma once
// The platform beneath the archive operations: files, folders, enumeration, file times
// and the time zone. The operations and the command-line tool are written once against
// this interface; Win32 and POSIX each implement it in their own files. Nothing here
// includes a system header.
//
// Paths are 8-bit text in the system's code page, folders separated by '\' exactly as the
// operations build them (a '/' is accepted as a separator too). An implementation whose
// system uses '/' maps every '\' to '/'. No function cuts, normalises or resolves a path:
// the operations check lengths and names before they call in.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pbo {

// A point in time as 100-ns ticks since 1601-01-01 00:00 UTC (the Windows file time).
using FileTime = std::uint64_t;

// A broken-down local date and time, fields as a calendar shows them.
struct LocalTime {
  int year = 1601;  // four digits
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;     // 0..23
  int minute = 0;   // 0..59
  int second = 0;   // 0..59
  int millisecond = 0;
};

// Attribute bits of a folder item, with the values the Windows file system uses.
namespace attributes {
inline constexpr std::uint32_t kReadOnly = 0x1;
inline constexpr std::uint32_t kHidden = 0x2;
inline constexpr std::uint32_t kSystem = 0x4;
inline constexpr std::uint32_t kDirectory = 0x10;
inline constexpr std::uint32_t kArchive = 0x20;
inline constexpr std::uint32_t kNormal = 0x80;
inline constexpr std::uint32_t kReparsePoint = 0x400;
}  // namespace attributes

// What a folder item is, or for a link what it leads to.
enum class ItemKind : std::uint8_t {
  kFile,      // a file with content to read
  kFolder,    // a folder (isFolder is set too)
  kSpecial,   // a pipe, socket or device: nothing a pack may open (a pipe's open would wait)
  kDangling,  // a link that leads nowhere
};

// One item of a folder as the enumeration reports it.
struct FolderItem {
  std::string name;       // the item's own name, no path
  bool isFolder = false;  // a folder, or a link that leads to one
  bool isLink = false;    // a symbolic link, junction or other reparse point
  ItemKind kind = ItemKind::kFile;
  std::uint64_t size = 0;        // bytes; 0 for folders. For a link to a file: what a read gives
  FileTime lastWrite = 0;        // UTC
  std::uint32_t attributes = 0;  // bits of `attributes`
};

// Outcome of one platform call: on failure `reason` holds the system's own explanation
// (for an error box), never an empty text.
struct IoResult {
  bool ok = true;
  std::string reason;

  static IoResult Ok() { return {}; }
  static IoResult Failed(std::string why) { return {false, std::move(why)}; }
  explicit operator bool() const noexcept { return ok; }
};

// A file opened for writing by FileSystem::CreateNewOutputFile. Append writes at the current
// end; WriteAt overwrites bytes already written (used to patch header fields) and leaves
// the end where it was. Writes are whole: a short write is a failure. Close reports the
// last deferred error; the destructor closes without reporting.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual IoResult Append(const std::uint8_t* data, std::size_t size) = 0;
  virtual IoResult WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) = 0;
  // Reads back bytes already written; `size` bytes from `offset` or a failure.
  virtual IoResult ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) = 0;
  virtual IoResult Close() = 0;
};

// A whole file's bytes for reading, as the system gives them best: mapped into memory
// where it can (read only where it is needed, never copied), else read in whole. The bytes
// stay valid as long as the object.
class FileView {
 public:
  virtual ~FileView() = default;
  virtual const std::uint8_t* data() const noexcept = 0;
  virtual std::size_t size() const noexcept = 0;
};

// A FileView over bytes read into memory.
class LoadedFile final : public FileView {
 public:
  explicit LoadedFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  const std::uint8_t* data() const noexcept override { return bytes_.data(); }
  std::size_t size() const noexcept override { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The byte of a lock file that FileSystem::LockFile locks, on every system alike.
inline constexpr std::uint64_t kLockedByte = 0;

// Why ViewBoundedFile gave no view when the system itself failed in nothing.
enum class ReadRefusal : std::uint8_t {
  kNone,
  kNotRegular,  // a folder, pipe, socket or device: nothing with a length to go by
  kTooLarge,    // more bytes than the caller's bound, by the file's own size or as read
};

// A lock on a name, held by one program at a time for as long as the object lives. The
// system lets go of it when its program ends, however it ends.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// A folder written into without following links, from its own name down: each folder on
// the way to a file is opened as itself (a link there fails the write), and each file is
// written under a temporary name in its folder and then renamed over its final name, so
// a link or a second hard link found at that name is replaced, never written through.
// Held open from OpenFolderForWriting to its destruction.
class OutputFolder {
 public:
  virtual ~OutputFolder() = default;
  // Writes the file `name` (relative, '\' or '/' between its folders) with `data` and,
  // when `lastWrite` is not 0, that last-write time; creates missing folders on the way.
  // `linkOnTheWay` tells a failure because a folder on the way is a link (or was replaced
  // by one meanwhile) from the others; nothing is written then.
  virtual IoResult WriteFile(const std::string& name, const std::uint8_t* data, std::size_t size,
                             FileTime lastWrite, bool& linkOnTheWay) = 0;
};

// Calls that change nothing (the queries, ReadWholeFile, ViewFile) may come from several
// threads at once; all others come from one thread at a time.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // True when `path` names an existing file (a folder does not count). Links are followed.
  virtual bool FileExists(const std::string& path) = 0;
  // True when `path` names an existing folder. Links are followed.
  virtual bool FolderExists(const std::string& path) = 0;
  // True when `path` itself is a symbolic link, junction or other reparse point.
  virtual bool IsLink(const std::string& path) = 0;

  // Reads a whole file into `content` (replaced). Others may read it meanwhile, not write.
  virtual IoResult ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& content) = 0;
  // The whole file for reading, with the sharing of ReadWholeFile. The default reads it.
  // Both read regular files only: the file is opened without waiting (the open of a pipe
  // nobody writes would wait for ever) and anything else fails.
  virtual IoResult ViewFile(const std::string& path, std::unique_ptr<FileView>& view);
  // ViewFile for a regular file of at most `most` bytes. The kind and the size are those
  // of the opened file, taken before a byte is read, and no more than `most` + 1 bytes are
  // ever read, so a pipe, a device or a huge (even sparse) file never costs memory or
  // time. A wrong kind or size fails with `refusal` set; a failure of the system leaves it
  // kNone. The default views the file and checks its size afterwards.
  virtual IoResult ViewBoundedFile(const std::string& path, std::uint64_t most,
                                   std::unique_ptr<FileView>& view, ReadRefusal& refusal);
  // Creates or replaces a file and writes `content` into it.
  virtual IoResult WriteWholeFile(const std::string& path, const std::uint8_t* data,
                                  std::size_t size) = 0;
  // Creates a new file, open for reading and writing; others may read and write. When
  // anything already exists under `path` (a file, a folder, a link, even a dangling one)
  // it fails and leaves it alone, so the file is never another program's. On success
  // `file` holds it; on failure `file` is null.
  virtual IoResult CreateNewOutputFile(const std::string& path,
                                       std::unique_ptr<OutputFile>& file) = 0;
  // Takes the lock file `path` (created when missing) for this program alone, until `lock`
  // is released; releasing it removes the file. A lock file that nobody holds (left by a
  // program that was killed) is taken over. When another program holds it the call fails
  // at once, without waiting, and sets `heldElsewhere`. The lock is a byte-range lock on
  // kLockedByte of the file, the same on every system, so the native tool and a Windows
  // build under Wine (which keeps Windows range locks as POSIX record locks on the file)
  // exclude each other.
  virtual IoResult LockFile(const std::string& path, std::unique_ptr<FileLock>& lock,
                            bool& heldElsewhere) = 0;

  // Opens the existing folder `path` for OutputFolder's writes; fails when `path` itself
  // is a link (the folders above it are the caller's to trust). The default refuses: a
  // file system that cannot open items as themselves cannot promise this.
  virtual IoResult OpenFolderForWriting(const std::string& path,
                                        std::unique_ptr<OutputFolder>& folder);

  // Creates a folder with every missing parent. Succeeds when the folder exists afterwards.
  virtual IoResult MakeFolders(const std::string& path) = 0;
  // Lists a folder's items in the system's order (on Windows that of the file system;
  // elsewhere sorted without regard to letter case, as Windows file systems list them).
  // Hidden, system and read-only items are included; "." and ".." may appear.
  virtual IoResult ListFolder(const std::string& path, std::vector<FolderItem>& items) = 0;

  // Deletes a file, clearing read-only, hidden and system attributes first.
  virtual IoResult RemoveFile(const std::string& path) = 0;
  // Removes an empty folder (clearing its read-only attribute first).
  virtual IoResult RemoveEmptyFolder(const std::string& path) = 0;
  // Removes a link itself (file or folder link), never what it leads to.
  virtual IoResult RemoveLink(const std::string& path) = 0;
  // Renames a file; fails when `to` exists.
  virtual IoResult RenameFile(const std::string& from, const std::string& to) = 0;
  // Sets a file's last-write time; creation and access times stay.
  virtual IoResult SetLastWriteTime(const std::string& path, FileTime time) = 0;

  // The time zone's base bias in minutes, UTC = local time + bias, without daylight saving.
  virtual std::int32_t TimeZoneBiasMinutes() = 0;
  // The system's conversions between UTC file times and local time. Both apply the
  // offset in force at the moment of the call (daylight saving included when it is in
  // effect now), not the one in force at the converted date. False when out of range.
  virtual bool UtcToLocal(FileTime utc, LocalTime& local) = 0;
  virtual bool LocalToUtc(const LocalTime& local, FileTime& utc) = 0;
};

}  // namespace pbo
