#pragma once
// A file descriptor owned by one object, and the system's reason for the last failure.

#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/platform.hpp"

namespace pbo {

inline IoResult LastError() {
  return IoResult::Failed(std::generic_category().message(errno));
}

// Closes a descriptor when it goes out of scope; Close hands it over to be closed with a
// check. Moving transfers the ownership.
class Descriptor {
 public:
  Descriptor() noexcept = default;
  explicit Descriptor(int fd) noexcept : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  // Hands the descriptor to a new owner, who closes it.
  int Release() noexcept { return std::exchange(fd_, -1); }
  IoResult Close() {
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0 ? IoResult::Ok() : LastError();
  }

 private:
  int fd_ = -1;
};

}  // namespace pbo
