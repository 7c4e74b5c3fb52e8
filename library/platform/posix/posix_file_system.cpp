#include "posix_file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>
#include <new>
#include <system_error>
#include <utility>

#include "core/names.hpp"
#include "posix_descriptor.hpp"

namespace pbo {

namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;
// Seconds from 1601-01-01 (file times) to 1970-01-01 (Unix time).
constexpr std::int64_t kUnixEpochInFileTime = 11'644'473'600;

class DirectoryHandle {
 public:
  explicit DirectoryHandle(DIR* dir) noexcept : dir_(dir) {}
  ~DirectoryHandle() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;
  DIR* get() const noexcept { return dir_; }

 private:
  DIR* dir_;
};

IoResult WriteAllAt(int fd, std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    if (written < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (written == 0) return IoResult::Failed("nothing could be written");
    const auto count = static_cast<std::size_t>(written);
    data += count;
    size -= count;
    offset += count;
  }
  return IoResult::Ok();
}

class PosixOutputFile final : public OutputFile {
 public:
  explicit PosixOutputFile(int fd) noexcept : fd_(fd) {}

  IoResult Append(const std::uint8_t* data, std::size_t size) override {
    const IoResult result = WriteAllAt(fd_.get(), end_, data, size);
    if (result) end_ += size;
    return result;
  }

  IoResult WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) override {
    return WriteAllAt(fd_.get(), offset, data, size);
  }

  IoResult ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) override {
    while (size > 0) {
      const ssize_t got = ::pread(fd_.get(), data, size, static_cast<off_t>(offset));
      if (got < 0) {
        if (errno == EINTR) continue;
        return LastError();
      }
      if (got == 0) return IoResult::Failed("the file ended early");
      const auto count = static_cast<std::size_t>(got);
      data += count;
      size -= count;
      offset += count;
    }
    return IoResult::Ok();
  }

  IoResult Close() override {
    if (!fd_.valid()) return IoResult::Ok();
    return fd_.Close();
  }

 private:
  Descriptor fd_;
  std::uint64_t end_ = 0;
};

// How often a lock file that its holder removed just as it was opened is opened anew.
constexpr int kLockAttempts = 16;

// The lock file, locked. Its holder removes it before letting go, so a program that opens
// it meanwhile finds, once it holds the lock, that the name leads elsewhere (see LockFile).
class PosixFileLock final : public FileLock {
 public:
  PosixFileLock(int fd, std::string nativePath) noexcept
      : fd_(fd), nativePath_(std::move(nativePath)) {}
  ~PosixFileLock() override {
    (void)::unlink(nativePath_.c_str());
    // Closing the descriptor lets go of the range lock.
  }
  PosixFileLock(const PosixFileLock&) = delete;
  PosixFileLock& operator=(const PosixFileLock&) = delete;

 private:
  Descriptor fd_;
  std::string nativePath_;
};

// A whole file read into memory of its own: never the file's pages mapped, so a file that
// another program shortens meanwhile cannot take bytes away from under the reader. Large
// files go into anonymous memory asked for in huge pages: filling 200 MB of small pages
// costs a fault for every 4 KiB (measured: twice the system time of the read itself).
class ReadView final : public FileView {
 public:
  ReadView() = default;
  ~ReadView() override {
    if (mapped_) {
      ::munmap(data_, size_);
    } else {
      delete[] data_;
    }
  }
  ReadView(const ReadView&) = delete;
  ReadView& operator=(const ReadView&) = delete;

  // Room for `size` bytes, not zero-filled (every byte of it is read); false when there
  // is no memory for it.
  bool Allocate(std::size_t size) {
    if (size >= kLargeView) {
      void* memory =
          ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (memory == MAP_FAILED) return false;
#if defined(MADV_HUGEPAGE)
      (void)::madvise(memory, size, MADV_HUGEPAGE);
#endif
      data_ = static_cast<std::uint8_t*>(memory);
      mapped_ = true;
    } else {
      data_ = new (std::nothrow) std::uint8_t[size];
      if (data_ == nullptr) return false;
    }
    size_ = size;
    return true;
  }

  const std::uint8_t* data() const noexcept override {
    return data_;
  }
  std::size_t size() const noexcept override {
    return size_;
  }
  std::uint8_t* buffer() noexcept {
    return data_;
  }

 private:
  static constexpr std::size_t kLargeView = std::size_t{2} << 20;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
};

// Opens `native` for reading when it is a regular file, with its status in `info`. The
// open does not wait: without O_NONBLOCK the open of a pipe waits for a writer, and with
// SA_RESTART handlers not even a stop signal ends that wait. The kind is that of the
// descriptor, so a file swapped for a pipe after a listing is caught here too.
IoResult OpenRegularFile(const std::string& native, Descriptor& fd, struct stat& info,
                         ReadRefusal& refusal) {
  refusal = ReadRefusal::kNone;
  fd = Descriptor(::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return LastError();
  if (::fstat(fd.get(), &info) != 0) return LastError();
  if (!S_ISREG(info.st_mode)) {
    refusal = ReadRefusal::kNotRegular;
    return IoResult::Failed(S_ISDIR(info.st_mode) ? std::generic_category().message(EISDIR)
                                                  : std::string("not a regular file"));
  }
  // Reads of a regular file never wait anyway; cleared so no read can come back EAGAIN.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return LastError();
  return IoResult::Ok();
}

FileTime FileTimeOf(const struct stat& info) noexcept {
  return FileTimeFromUnix(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
}

std::uint32_t AttributesOf(const std::string& name, const struct stat& info, bool isLink) {
  std::uint32_t result = S_ISDIR(info.st_mode) ? attributes::kDirectory : attributes::kArchive;
  if ((info.st_mode & S_IWUSR) == 0) result |= attributes::kReadOnly;
  if (!name.empty() && name.front() == '.') result |= attributes::kHidden;
  if (isLink) result |= attributes::kReparsePoint;
  return result;
}

// The order of Windows file systems, which every other system imitates.
bool ItemListedBefore(const FolderItem& a, const FolderItem& b) noexcept {
  return ListedBefore(a.name, b.name);
}

std::int64_t CurrentUtcOffsetSeconds() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

}  // namespace

std::string ToNativePath(const std::string& path) {
  std::string native = path;
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

FileTime FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds) noexcept {
  const std::int64_t fromEpoch = seconds + kUnixEpochInFileTime;
  if (fromEpoch < 0) return 0;
  return static_cast<FileTime>(fromEpoch) * kTicksPerSecond +
         static_cast<FileTime>(nanoseconds / 100);
}

std::int64_t UnixSecondsFromFileTime(FileTime time) noexcept {
  return static_cast<std::int64_t>(time / kTicksPerSecond) - kUnixEpochInFileTime;
}

bool PosixFileSystem::FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(ToNativePath(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool PosixFileSystem::FolderExists(const std::string& path) {
  struct stat info {};
  return ::stat(ToNativePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PosixFileSystem::IsLink(const std::string& path) {
  struct stat info {};
  return ::lstat(ToNativePath(path).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

IoResult PosixFileSystem::ReadWholeFile(const std::string& path,
                                        std::vector<std::uint8_t>& content) {
  content.clear();
  Descriptor fd;
  struct stat info {};
  ReadRefusal refusal = ReadRefusal::kNone;
  const IoResult opened = OpenRegularFile(ToNativePath(path), fd, info, refusal);
  if (!opened) return opened;
  // Read to the end whatever the length said: a file that grew is read whole.
  std::size_t length = 0;
  content.resize(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 4096);
  while (true) {
    if (length == content.size()) content.resize(content.size() * 2);
    const ssize_t got = ::read(fd.get(), content.data() + length, content.size() - length);
    if (got < 0) {
      if (errno == EINTR) continue;
      const IoResult failure = LastError();
      content.clear();
      return failure;
    }
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
  }
  content.resize(length);
  return IoResult::Ok();
}

IoResult PosixFileSystem::ViewFile(const std::string& path, std::unique_ptr<FileView>& view) {
  ReadRefusal refusal = ReadRefusal::kNone;
  return ViewBoundedFile(path, std::numeric_limits<std::size_t>::max(), view, refusal);
}

IoResult PosixFileSystem::ViewBoundedFile(const std::string& path, std::uint64_t most,
                                          std::unique_ptr<FileView>& view, ReadRefusal& refusal) {
  view.reset();
  Descriptor fd;
  struct stat info {};
  const IoResult opened = OpenRegularFile(ToNativePath(path), fd, info, refusal);
  if (!opened) return opened;
  // Read, never mapped: a mapped file that another program shortens kills the process with
  // SIGBUS at the first byte past its new end, where a read only comes back short.
  if (static_cast<std::uintmax_t>(info.st_size) > most ||
      static_cast<std::uintmax_t>(info.st_size) > std::numeric_limits<std::size_t>::max()) {
    refusal = ReadRefusal::kTooLarge;
    return IoResult::Failed(std::generic_category().message(EFBIG));
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  auto read = std::make_unique<ReadView>();
  if (!read->Allocate(size)) return IoResult::Failed(std::generic_category().message(ENOMEM));
  std::size_t length = 0;
  while (length < size) {
    const ssize_t got = ::read(fd.get(), read->buffer() + length, size - length);
    if (got < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (got == 0) return IoResult::Failed("the file became shorter while it was being read");
    length += static_cast<std::size_t>(got);
  }
  // The view is the whole file as it was: one that grew meanwhile is no such snapshot. One
  // byte more is all that is ever read past the size found.
  std::uint8_t probe = 0;
  ssize_t more = 0;
  do {
    more = ::read(fd.get(), &probe, 1);
  } while (more < 0 && errno == EINTR);
  if (more < 0) return LastError();
  if (more > 0) return IoResult::Failed("the file grew while it was being read");
  view = std::move(read);
  return IoResult::Ok();
}

IoResult PosixFileSystem::WriteWholeFile(const std::string& path, const std::uint8_t* data,
                                         std::size_t size) {
  Descriptor fd(::open(ToNativePath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.valid()) return LastError();
  const IoResult written = WriteAllAt(fd.get(), 0, data, size);
  if (!written) return written;
  return fd.Close();
}

IoResult PosixFileSystem::CreateNewOutputFile(const std::string& path,
                                              std::unique_ptr<OutputFile>& file) {
  file.reset();
  // O_EXCL with O_CREAT also refuses a symbolic link, dangling or not, under the name.
  const int fd = ::open(ToNativePath(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return LastError();
  file = std::make_unique<PosixOutputFile>(fd);
  return IoResult::Ok();
}

IoResult PosixFileSystem::LockFile(const std::string& path, std::unique_ptr<FileLock>& lock,
                                   bool& heldElsewhere) {
  lock.reset();
  heldElsewhere = false;
  const std::string native = ToNativePath(path);
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    Descriptor fd(::open(native.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!fd.valid()) return LastError();
    // An open-file-description lock: it belongs to this open file, not to the process, so
    // it conflicts with every other open (of this program too) and with the record locks
    // Wine takes for Windows programs; closing the descriptor lets go of it.
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(kLockedByte);
    range.l_len = 1;
    if (::fcntl(fd.get(), F_OFD_SETLK, &range) != 0) {
      if (errno == EAGAIN || errno == EACCES) {
        heldElsewhere = true;
        return IoResult::Failed("another program holds the lock " + path);
      }
      return LastError();
    }
    // The lock holds only while the name still leads to the file locked: the previous
    // holder may have removed it between this open and this lock.
    struct stat locked {};
    struct stat named {};
    if (::fstat(fd.get(), &locked) != 0) return LastError();
    if (::lstat(native.c_str(), &named) == 0 && named.st_dev == locked.st_dev &&
        named.st_ino == locked.st_ino) {
      lock = std::make_unique<PosixFileLock>(fd.Release(), native);
      return IoResult::Ok();
    }
  }
  heldElsewhere = true;
  return IoResult::Failed("the lock " + path + " keeps changing hands");
}

IoResult PosixFileSystem::MakeFolders(const std::string& path) {
  const std::string native = ToNativePath(path);
  for (std::size_t at = native.find('/', 1); at != std::string::npos;
       at = native.find('/', at + 1)) {
    const std::string parent = native.substr(0, at);
    if (::mkdir(parent.c_str(), 0777) != 0 && errno != EEXIST) return LastError();
  }
  if (::mkdir(native.c_str(), 0777) != 0 && errno != EEXIST) return LastError();
  if (!FolderExists(path)) return IoResult::Failed(std::generic_category().message(ENOTDIR));
  return IoResult::Ok();
}

IoResult PosixFileSystem::ListFolder(const std::string& path, std::vector<FolderItem>& items) {
  items.clear();
  const std::string native = ToNativePath(path);
  DirectoryHandle dir(::opendir(native.c_str()));
  if (dir.get() == nullptr) return LastError();
  while (true) {
    errno = 0;
    const dirent* found = ::readdir(dir.get());
    if (found == nullptr) {
      if (errno != 0) return LastError();
      break;
    }
    FolderItem item;
    item.name = found->d_name;
    if (item.name == "." || item.name == "..") continue;
    const std::string itemPath = native + '/' + item.name;
    struct stat own {};
    // An item that went away since it was listed is simply not there.
    if (::lstat(itemPath.c_str(), &own) != 0) continue;
    item.isLink = S_ISLNK(own.st_mode);
    struct stat target = own;
    if (item.isLink && ::stat(itemPath.c_str(), &target) != 0) {
      target = own;
      item.kind = ItemKind::kDangling;
    } else if (S_ISDIR(target.st_mode)) {
      item.kind = ItemKind::kFolder;
    } else if (!S_ISREG(target.st_mode)) {
      item.kind = ItemKind::kSpecial;
    }
    item.isFolder = S_ISDIR(target.st_mode);
    item.size = S_ISREG(target.st_mode) ? static_cast<std::uint64_t>(target.st_size) : 0;
    item.lastWrite = FileTimeOf(target);
    item.attributes = AttributesOf(item.name, target, item.isLink);
    items.push_back(std::move(item));
  }
  std::sort(items.begin(), items.end(), ItemListedBefore);
  return IoResult::Ok();
}

IoResult PosixFileSystem::RemoveFile(const std::string& path) {
  // Permissions of the file itself do not stand in the way of unlinking it.
  return ::unlink(ToNativePath(path).c_str()) == 0 ? IoResult::Ok() : LastError();
}

IoResult PosixFileSystem::RemoveEmptyFolder(const std::string& path) {
  return ::rmdir(ToNativePath(path).c_str()) == 0 ? IoResult::Ok() : LastError();
}

IoResult PosixFileSystem::RemoveLink(const std::string& path) {
  if (!IsLink(path)) return IoResult::Failed("not a link");
  return ::unlink(ToNativePath(path).c_str()) == 0 ? IoResult::Ok() : LastError();
}

IoResult PosixFileSystem::RenameFile(const std::string& from, const std::string& to) {
  const std::string nativeFrom = ToNativePath(from);
  const std::string nativeTo = ToNativePath(to);
  if (::renameat2(AT_FDCWD, nativeFrom.c_str(), AT_FDCWD, nativeTo.c_str(), RENAME_NOREPLACE) ==
      0) {
    return IoResult::Ok();
  }
  if (errno != EINVAL && errno != ENOSYS) return LastError();
  // A file system without the no-replace flag: check, then rename.
  struct stat info {};
  if (::lstat(nativeTo.c_str(), &info) == 0) {
    return IoResult::Failed(std::generic_category().message(EEXIST));
  }
  return std::rename(nativeFrom.c_str(), nativeTo.c_str()) == 0 ? IoResult::Ok() : LastError();
}

IoResult PosixFileSystem::SetLastWriteTime(const std::string& path, FileTime time) {
  struct timespec times[2] = {};
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(UnixSecondsFromFileTime(time));
  times[1].tv_nsec = static_cast<long>(time % kTicksPerSecond) * 100;
  return ::utimensat(AT_FDCWD, ToNativePath(path).c_str(), times, 0) == 0 ? IoResult::Ok()
                                                                          : LastError();
}

std::int32_t PosixFileSystem::TimeZoneBiasMinutes() {
  ::tzset();
  // The base bias is the offset of standard time: of now, the start or the middle of
  // the year, whichever is not in daylight saving time.
  const std::time_t now = std::time(nullptr);
  std::tm probe{};
  if (::localtime_r(&now, &probe) == nullptr) return 0;
  const int year = probe.tm_year;
  for (int month : {-1, 0, 6}) {
    std::time_t at = now;
    if (month >= 0) {
      std::tm start{};
      start.tm_year = year;
      start.tm_mon = month;
      start.tm_mday = 1;
      start.tm_hour = 12;
      start.tm_isdst = -1;
      at = std::mktime(&start);
    }
    std::tm local{};
    if (::localtime_r(&at, &local) != nullptr && local.tm_isdst == 0) {
      return static_cast<std::int32_t>(-local.tm_gmtoff / 60);
    }
  }
  return static_cast<std::int32_t>(-probe.tm_gmtoff / 60);
}

bool PosixFileSystem::UtcToLocal(FileTime utc, LocalTime& local) {
  ::tzset();
  const std::time_t seconds =
      static_cast<std::time_t>(UnixSecondsFromFileTime(utc) + CurrentUtcOffsetSeconds());
  std::tm parts{};
  if (::gmtime_r(&seconds, &parts) == nullptr) return false;
  local.year = parts.tm_year + 1900;
  local.month = parts.tm_mon + 1;
  local.day = parts.tm_mday;
  local.hour = parts.tm_hour;
  local.minute = parts.tm_min;
  local.second = parts.tm_sec;
  local.millisecond = static_cast<int>(utc % kTicksPerSecond / 10'000);
  return true;
}

bool PosixFileSystem::LocalToUtc(const LocalTime& local, FileTime& utc) {
  ::tzset();
  std::tm parts{};
  parts.tm_year = local.year - 1900;
  parts.tm_mon = local.month - 1;
  parts.tm_mday = local.day;
  parts.tm_hour = local.hour;
  parts.tm_min = local.minute;
  parts.tm_sec = local.second;
  const std::time_t seconds = ::timegm(&parts);
  if (seconds == static_cast<std::time_t>(-1) && local.year != 1969) return false;
  const std::int64_t unix = static_cast<std::int64_t>(seconds) - CurrentUtcOffsetSeconds();
  if (unix + kUnixEpochInFileTime < 0) return false;
  utc = FileTimeFromUnix(unix, std::int64_t{local.millisecond} * 1'000'000);
  return true;
}

}  // namespace pbo
