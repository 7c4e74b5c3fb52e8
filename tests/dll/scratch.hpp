#pragma once
// Files for the DLL tests: a fresh folder per test under the Wine temporary folder,
// small file helpers, snapshots of trees, and the archive layout (tests/support) read and
// written independently of the library.

#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "archive_record.hpp"

namespace mirtal_test {

// A new empty folder, removed with everything in it at the end.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const noexcept { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + '\\' + relative; }

 private:
  std::string path_;
};

// Writes `content`, making the missing folders first.
void PutFile(const std::string& path, const std::string& content);
std::optional<std::string> GetFile(const std::string& path);
void MakeFolder(const std::string& path);
bool Exists(const std::string& path);
// Removes a tree, clearing attributes; a link is removed as itself, never walked into.
void RemoveTree(const std::string& path);

// Relative path -> content of every file below `folder`.
std::map<std::string, std::string> SnapshotFiles(const std::string& folder);

FILETIME UtcFileTime(int year, int month, int day, int hour, int minute, int second);
void SetWriteTime(const std::string& path, const FILETIME& time);
std::uint64_t WriteTime(const std::string& path);
std::uint64_t Ticks(const FILETIME& time);
// Seconds since 1970-01-01 00:00 UTC.
std::int64_t UnixSeconds(std::uint64_t ticks);
constexpr std::uint64_t kTicksPerSecond = 10000000;

// Keeps a file open with the given sharing mode while it lives.
class HeldFile {
 public:
  HeldFile(const std::string& path, DWORD access, DWORD share);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool valid() const noexcept { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// Creates a symbolic link of the host system (Wine maps it to a reparse point) through
// the system's own ln; false when that is not possible.
bool MakeHostSymlink(const std::string& target, const std::string& link);
// Removes such a link (Wine cannot remove a link to a folder by itself).
void RemoveHostSymlink(const std::string& link);

// The archive layout, read and written apart from the library.
using Record = pbo::testdata::ArchiveRecord;
inline constexpr std::int32_t kCompressed = pbo::testdata::kCompressedMethod;
using pbo::testdata::Le32;
using pbo::testdata::ReadRecords;
using pbo::testdata::RecordBytes;

}  // namespace mirtal_test
