// Files: existence, whole-file reads and writes, the archive being written, removal and
// renaming.

#include <algorithm>
#include <limits>
#include <new>

#include "system_error.hpp"
#include "win32_file_io.hpp"
#include "win32_file_system.hpp"
#include "win32_handle.hpp"
#include "win32_paths.hpp"

namespace pbo::win32 {
namespace {

// ReadFile and WriteFile take 32-bit counts; large blocks go through in pieces of this.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

constexpr DWORD kAttributesToClear =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

IoResult OutOfMemory() {
  return IoResult::Failed(SystemErrorText(ERROR_NOT_ENOUGH_MEMORY));
}

// Reads up to `size` bytes into `data`; `got` receives the bytes actually read, fewer
// only at the end of the file.
IoResult ReadUpTo(HANDLE file, std::uint8_t* data, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    const auto piece = static_cast<DWORD>(std::min(size - got, kMaxTransfer));
    DWORD read = 0;
    if (ReadFile(file, data + got, piece, &read, nullptr) == FALSE) return LastErrorResult();
    if (read == 0) break;
    got += read;
  }
  return IoResult::Ok();
}

IoResult SeekTo(HANDLE file, std::uint64_t offset) {
  LONG high = static_cast<LONG>(offset >> 32);
  const DWORD low =
      SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return LastErrorResult();
  return IoResult::Ok();
}

// The archive under construction. `end_` is the length written so far: appends go there,
// and patches may only overwrite what lies before it.
class Win32OutputFile final : public OutputFile {
 public:
  explicit Win32OutputFile(FileHandle file) noexcept : file_(std::move(file)) {}

  IoResult Append(const std::uint8_t* data, std::size_t size) override {
    IoResult result = WriteRange(end_, data, size);
    if (result) end_ += size;
    return result;
  }

  IoResult WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) override {
    if (offset > end_ || size > end_ - offset) {
      return IoResult::Failed("a patch would reach past the bytes already written");
    }
    return WriteRange(offset, data, size);
  }

  IoResult ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) override {
    if (!file_.valid()) return IoResult::Failed(SystemErrorText(ERROR_INVALID_HANDLE));
    if (offset > end_ || size > end_ - offset) {
      return IoResult::Failed("a read would reach past the bytes already written");
    }
    IoResult result = SeekTo(file_.get(), offset);
    if (!result) return result;
    std::size_t got = 0;
    result = ReadUpTo(file_.get(), data, size, got);
    if (result && got != size) return IoResult::Failed("the file ended early");
    return result;
  }

  IoResult Close() override {
    if (!file_.valid()) return IoResult::Ok();
    if (!file_.reset()) return LastErrorResult();
    return IoResult::Ok();
  }

 private:
  IoResult WriteRange(std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
    if (!file_.valid()) return IoResult::Failed(SystemErrorText(ERROR_INVALID_HANDLE));
    IoResult result = SeekTo(file_.get(), offset);
    if (!result) return result;
    return WriteAll(file_.get(), data, size);
  }

  FileHandle file_;
  std::uint64_t end_ = 0;
};

// How often a lock file that its holder removed just as it was opened is opened anew, and
// how long to wait before each new attempt while a removal is still pending.
constexpr int kLockAttempts = 16;
constexpr DWORD kPendingRemovalWaitMs = 10;

// The lock file, its byte locked. Its holder removes the name before letting go, so a
// program that opens it meanwhile finds, once it holds the lock, that the name leads
// elsewhere (see LockFile).
class Win32FileLock final : public FileLock {
 public:
  Win32FileLock(FileHandle file, std::string path) noexcept
      : file_(std::move(file)), path_(std::move(path)) {}
  ~Win32FileLock() override {
    (void)DeleteFileA(path_.c_str());
    // Closing the handle lets go of the range lock.
  }
  Win32FileLock(const Win32FileLock&) = delete;
  Win32FileLock& operator=(const Win32FileLock&) = delete;

 private:
  FileHandle file_;
  std::string path_;
};

OVERLAPPED LockedRange() {
  OVERLAPPED range{};
  range.Offset = static_cast<DWORD>(kLockedByte & 0xFFFFFFFFu);
  range.OffsetHigh = static_cast<DWORD>(kLockedByte >> 32);
  return range;
}

// True when `path` still leads to the file open as `file`.
bool NameLeadsTo(const std::string& path, HANDLE file) {
  BY_HANDLE_FILE_INFORMATION locked;
  if (GetFileInformationByHandle(file, &locked) == FALSE) return false;
  // No access asked for: only the file's identity is read.
  const FileHandle named(CreateFileA(path.c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  BY_HANDLE_FILE_INFORMATION now;
  if (!named.valid() || GetFileInformationByHandle(named.get(), &now) == FALSE) return false;
  return now.dwVolumeSerialNumber == locked.dwVolumeSerialNumber &&
         now.nFileIndexHigh == locked.nFileIndexHigh && now.nFileIndexLow == locked.nFileIndexLow;
}

}  // namespace

bool Win32FileSystem::FileExists(const std::string& path) {
  const DWORD attributes = TargetAttributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool Win32FileSystem::FolderExists(const std::string& path) {
  const DWORD attributes = TargetAttributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Win32FileSystem::IsLink(const std::string& path) {
  return IsReparsePoint(OwnAttributes(path));
}

IoResult WriteAll(HANDLE file, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const auto piece = static_cast<DWORD>(std::min(size, kMaxTransfer));
    DWORD written = 0;
    if (WriteFile(file, data, piece, &written, nullptr) == FALSE) return LastErrorResult();
    if (written == 0) return IoResult::Failed(SystemErrorText(ERROR_WRITE_FAULT));
    data += written;
    size -= written;
  }
  return IoResult::Ok();
}

IoResult ReadOpenFile(HANDLE file, std::vector<std::uint8_t>& content) {
  content.clear();
  LARGE_INTEGER length;
  if (GetFileSizeEx(file, &length) == FALSE) return LastErrorResult();
  if (length.QuadPart < 0 ||
      static_cast<std::uint64_t>(length.QuadPart) > std::numeric_limits<std::size_t>::max() / 2) {
    return OutOfMemory();
  }
  try {
    content.resize(static_cast<std::size_t>(length.QuadPart));
    std::size_t got = 0;
    IoResult result = ReadUpTo(file, content.data(), content.size(), got);
    if (!result) return result;
    content.resize(got);
  } catch (const std::bad_alloc&) {
    content.clear();
    content.shrink_to_fit();
    return OutOfMemory();
  }
  return IoResult::Ok();
}

IoResult CheckRegularFile(HANDLE file, ReadRefusal& refusal) {
  refusal = ReadRefusal::kNone;
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    refusal = ReadRefusal::kNotRegular;
    return IoResult::Failed("not a regular file");
  }
  if (GetFileInformationByHandle(file, &information) == FALSE) return LastErrorResult();
  if ((information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    refusal = ReadRefusal::kNotRegular;
    return IoResult::Failed("not a regular file");
  }
  return IoResult::Ok();
}

IoResult Win32FileSystem::ReadWholeFile(const std::string& path,
                                        std::vector<std::uint8_t>& content) {
  content.clear();
  // Others may go on reading the file, but nobody may change it while it is read (and an
  // open by a writer that is already there fails), so the size found here holds.
  const FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return LastErrorResult();
  ReadRefusal refusal = ReadRefusal::kNone;
  const IoResult regular = CheckRegularFile(file.get(), refusal);
  if (!regular) return regular;
  return ReadOpenFile(file.get(), content);
}

IoResult Win32FileSystem::WriteWholeFile(const std::string& path, const std::uint8_t* data,
                                         std::size_t size) {
  FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return LastErrorResult();
  IoResult result = WriteAll(file.get(), data, size);
  if (!result) return result;
  if (!file.reset()) return LastErrorResult();
  return IoResult::Ok();
}

IoResult Win32FileSystem::CreateNewOutputFile(const std::string& path,
                                              std::unique_ptr<OutputFile>& file) {
  file.reset();
  // CREATE_NEW fails with ERROR_FILE_EXISTS on anything already under the name, a link
  // included.
  FileHandle handle(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) return LastErrorResult();
  file = std::make_unique<Win32OutputFile>(std::move(handle));
  return IoResult::Ok();
}

IoResult Win32FileSystem::LockFile(const std::string& path, std::unique_ptr<FileLock>& lock,
                                   bool& heldElsewhere) {
  lock.reset();
  heldElsewhere = false;
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    // Shared in every way: the other programs that want the lock must be able to open the
    // file to ask for its range, and its holder to remove it while others have it open.
    FileHandle handle(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) {
      const DWORD error = GetLastError();
      // A program of an earlier version holds its lock file open without sharing.
      if (error == ERROR_SHARING_VIOLATION) {
        heldElsewhere = true;
        return IoResult::Failed(SystemErrorText(error));
      }
      // The previous holder's removal is still pending until its handle closes.
      if (error == ERROR_ACCESS_DENIED && attempt + 1 < kLockAttempts) {
        Sleep(kPendingRemovalWaitMs);
        continue;
      }
      return IoResult::Failed(SystemErrorText(error));
    }
    OVERLAPPED range = LockedRange();
    if (LockFileEx(handle.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &range) == FALSE) {
      const DWORD error = GetLastError();
      heldElsewhere = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING;
      return IoResult::Failed(heldElsewhere ? "another program holds the lock " + path
                                            : SystemErrorText(error));
    }
    // The lock holds only while the name still leads to the file locked: the previous
    // holder may have removed it between this open and this lock.
    if (NameLeadsTo(path, handle.get())) {
      lock = std::make_unique<Win32FileLock>(std::move(handle), path);
      return IoResult::Ok();
    }
  }
  heldElsewhere = true;
  return IoResult::Failed("the lock " + path + " keeps changing hands");
}

IoResult Win32FileSystem::RemoveFile(const std::string& path) {
  const DWORD attributes = OwnAttributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrorResult();
  // A link's attributes are left alone: setting them could reach its target.
  if (!IsReparsePoint(attributes) && (attributes & kAttributesToClear) != 0) {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_ARCHIVE);
  }
  if (DeleteFileA(path.c_str()) == FALSE) return LastErrorResult();
  return IoResult::Ok();
}

IoResult Win32FileSystem::RenameFile(const std::string& from, const std::string& to) {
  if (MoveFileA(from.c_str(), to.c_str()) == FALSE) return LastErrorResult();
  return IoResult::Ok();
}

}  // namespace pbo::win32
