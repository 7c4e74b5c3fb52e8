/*
 * Maps a regular file with mmap. Open drops any earlier mapping first and sets the members only
 * after the checks and the mapping have succeeded, so a failed call leaves the object empty.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "mapped_file.hpp"

namespace pbo::tool {

namespace {

std::string LastErrorText() {
  return std::generic_category().message(errno);
}

}  // namespace

void MappedFile::Release() noexcept {
  // munmap needs size_, so it runs before the fields are cleared.
  if (view_ != nullptr) ::munmap(view_, size_);
  view_ = nullptr;
  mapping_ = nullptr;
  data_ = nullptr;
  size_ = 0;
}

bool MappedFile::Open(const std::string& path, std::string& reason) {
  Release();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = LastErrorText();
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // Read before close, which may change errno.
    reason = LastErrorText();
    ::close(fd);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    reason = S_ISDIR(info.st_mode) ? "is a folder" : "is not a regular file";
    return false;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  // mmap rejects a length of zero, so an empty file skips it and succeeds with data_ null and
  // size_ 0.
  if (size > 0) {
    void* view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) {
      reason = LastErrorText();
      ::close(fd);
      return false;
    }
    // The archive is read front to back in most commands.
    (void)::madvise(view, size, MADV_SEQUENTIAL);
    view_ = view;
    data_ = static_cast<const std::uint8_t*>(view);
    size_ = size;
  }
  // The mapping keeps its own reference to the file.
  ::close(fd);
  return true;
}

}  // namespace pbo::tool
