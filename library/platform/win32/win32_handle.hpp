#pragma once
// Owning wrappers for the kernel handles and mapped views the Win32 platform opens. Each
// closes its handle (or unmaps its view) exactly once; moving transfers the ownership.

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

inline HANDLE NullHandleValue() noexcept {
  return nullptr;
}

using FileHandle = UniqueHandle<&InvalidHandleValue, &CloseHandle>;
using FindHandle = UniqueHandle<&InvalidHandleValue, &FindClose>;
// A file-mapping object: CreateFileMappingA gives null, not INVALID_HANDLE_VALUE, on failure.
using MappingHandle = UniqueHandle<&NullHandleValue, &CloseHandle>;

// A view of a file mapping, unmapped exactly once.
class MappedAddress {
 public:
  MappedAddress() noexcept = default;
  explicit MappedAddress(void* address) noexcept : address_(address) {}
  MappedAddress(MappedAddress&& other) noexcept
      : address_(std::exchange(other.address_, nullptr)) {}
  MappedAddress& operator=(MappedAddress&& other) noexcept {
    if (this != &other) {
      reset();
      address_ = std::exchange(other.address_, nullptr);
    }
    return *this;
  }
  MappedAddress(const MappedAddress&) = delete;
  MappedAddress& operator=(const MappedAddress&) = delete;
  ~MappedAddress() { reset(); }

  const void* get() const noexcept { return address_; }
  bool valid() const noexcept { return address_ != nullptr; }

  void reset() noexcept {
    if (address_ != nullptr) UnmapViewOfFile(std::exchange(address_, nullptr));
  }

 private:
  void* address_ = nullptr;
};

}  // namespace pbo::win32
