// Writing into a folder without following links: every folder on the way is opened
// relative to the one before it with O_NOFOLLOW, so a link met there (or put there between
// two writes) is refused rather than entered, and every file is written under a temporary
// name in its folder and renamed over its final name, so a link or a second hard link
// found at that name is replaced rather than written through. What POSIX cannot prevent:
// a folder already opened here that someone else moves elsewhere takes the files written
// into it afterwards along.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/names.hpp"
#include "posix_descriptor.hpp"
#include "posix_file_system.hpp"

namespace pbo {

namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;

bool IsLinkAt(int folder, const std::string& name) {
  struct stat info {};
  return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

IoResult WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (written == 0) return IoResult::Failed("nothing could be written");
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return IoResult::Ok();
}

// A file of a temporary name in a folder, removed unless Keep is called.
class TemporaryFile {
 public:
  TemporaryFile(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}
  ~TemporaryFile() {
    if (!name_.empty()) (void)::unlinkat(folder_, name_.c_str(), 0);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& name() const noexcept { return name_; }
  void Keep() noexcept { name_.clear(); }

 private:
  int folder_;
  std::string name_;
};

class PosixOutputFolder final : public OutputFolder {
 public:
  explicit PosixOutputFolder(Descriptor root) noexcept : root_(std::move(root)) {}

  IoResult WriteFile(const std::string& name, const std::uint8_t* data, std::size_t size,
                     FileTime lastWrite, bool& linkOnTheWay) override {
    linkOnTheWay = false;
    const std::vector<std::string> parts = NameComponents(name);
    if (parts.empty()) return IoResult::Failed(std::generic_category().message(EINVAL));
    Descriptor opened;
    int folder = root_.get();
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      const char* part = parts[i].c_str();
      if (::mkdirat(folder, part, 0777) != 0 && errno != EEXIST) return LastError();
      Descriptor next(::openat(folder, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!next.valid()) {
        const IoResult failure = LastError();
        linkOnTheWay = IsLinkAt(folder, parts[i]);
        return failure;
      }
      opened = std::move(next);
      folder = opened.get();
    }
    return WriteInto(folder, parts.back(), data, size, lastWrite);
  }

 private:
  IoResult WriteInto(int folder, const std::string& leaf, const std::uint8_t* data,
                     std::size_t size, FileTime lastWrite) {
    Descriptor file;
    std::string temporary;
    // A name of our own, taken with O_EXCL: an item already there under it is never
    // opened, the next number is tried instead.
    for (int attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
      temporary = ".pbo-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++) + ".part";
      file = Descriptor(::openat(folder, temporary.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      if (!file.valid() && errno != EEXIST) return LastError();
    }
    if (!file.valid()) return LastError();
    TemporaryFile guard(folder, temporary);
    if (IoResult written = WriteAll(file.get(), data, size); !written) return written;
    if (lastWrite != 0) {
      struct timespec times[2] = {};
      times[0].tv_nsec = UTIME_OMIT;
      times[1].tv_sec = static_cast<time_t>(UnixSecondsFromFileTime(lastWrite));
      times[1].tv_nsec = static_cast<long>(lastWrite % kTicksPerSecond) * 100;
      // A time that cannot be set leaves the file with the time of its writing.
      (void)::futimens(file.get(), times);
    }
    if (IoResult closed = file.Close(); !closed) return closed;
    if (::renameat(folder, temporary.c_str(), folder, leaf.c_str()) != 0) return LastError();
    guard.Keep();
    return IoResult::Ok();
  }

  Descriptor root_;
  unsigned long counter_ = 0;
};

}  // namespace

IoResult PosixFileSystem::OpenFolderForWriting(const std::string& path,
                                               std::unique_ptr<OutputFolder>& folder) {
  folder.reset();
  std::string native = ToNativePath(path);
  // A trailing '/' would have the folder's own link followed.
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  Descriptor root(::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!root.valid()) {
    if (IsLink(path)) return IoResult::Failed("the folder is a link");
    return LastError();
  }
  folder = std::make_unique<PosixOutputFolder>(std::move(root));
  return IoResult::Ok();
}

}  // namespace pbo
