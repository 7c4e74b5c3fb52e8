#pragma once
// Owning wrappers for the kernel handles the Win32 platform opens. Each closes its handle
// exactly once; moving transfers the ownership.

#include <windows.h>

#include <utility>

namespace pbo::win32 {

// A handle whose "none" value is `kInvalid` and that `Close` releases.
template <auto kInvalid, BOOL(WINAPI* Close)(HANDLE)>
class UniqueHandle {
 public:
  UniqueHandle() noexcept = default;
  explicit UniqueHandle(HANDLE handle) noexcept : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, Invalid())) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, Invalid());
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  HANDLE get() const noexcept { return handle_; }
  bool valid() const noexcept { return handle_ != Invalid(); }

  // Closes the handle now; false when the system reports a failure (a deferred write
  // error, for instance).
  bool reset() noexcept {
    if (!valid()) return true;
    const bool ok = Close(std::exchange(handle_, Invalid())) != FALSE;
    return ok;
  }

 private:
  static HANDLE Invalid() noexcept { return kInvalid(); }

  HANDLE handle_ = Invalid();
};

// INVALID_HANDLE_VALUE is not a constant expression, so the "none" values are functions.
inline HANDLE InvalidHandleValue() noexcept {
  return INVALID_HANDLE_VALUE;
}

using FileHandle = UniqueHandle<&InvalidHandleValue, &CloseHandle>;
using FindHandle = UniqueHandle<&InvalidHandleValue, &FindClose>;

}  // namespace pbo::win32
