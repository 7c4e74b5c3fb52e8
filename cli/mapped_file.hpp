#pragma once
// A whole file mapped read-only into memory, so an archive of up to 2 GiB is read only
// where it is needed and never copied. The mapping lives as long as the object.

#include <cstddef>
#include <cstdint>
#include <string>

namespace pbo::tool {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;

  // Maps the file at the native `path`. On failure returns false and sets `reason` to the
  // system's explanation. An empty file maps to no bytes.
  bool Open(const std::string& path, std::string& reason);

  const std::uint8_t* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }

 private:
  void Release() noexcept;

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  void* view_ = nullptr;     // what the system mapped, to unmap
  void* mapping_ = nullptr;  // the mapping object where the system has one
};

}  // namespace pbo::tool
