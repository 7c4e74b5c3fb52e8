// Whole files for reading, mapped into the address space. An archive being unpacked is
// read where its entries lie, never copied: a copy in the heap beside each entry's buffer
// halved the largest archive a 32-bit process could unpack.

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "system_error.hpp"
#include "win32_file_io.hpp"
#include "win32_file_system.hpp"
#include "win32_handle.hpp"

namespace pbo::win32 {
namespace {

// The file, its mapping and the view, released in the reverse order. The file stays open
// for as long as its bytes can be read: its sharing keeps every writer out, so nobody can
// change or cut short the bytes under the reader (a cut would fault on the next read).
class MappedView final : public FileView {
 public:
  MappedView(FileHandle file, MappingHandle mapping, MappedAddress view, std::size_t size) noexcept
      : file_(std::move(file)), mapping_(std::move(mapping)), view_(std::move(view)), size_(size) {}

  const std::uint8_t* data() const noexcept override {
    return static_cast<const std::uint8_t*>(view_.get());
  }
  std::size_t size() const noexcept override { return size_; }

 private:
  FileHandle file_;
  MappingHandle mapping_;
  MappedAddress view_;
  std::size_t size_;
};

IoResult ReadIntoView(HANDLE file, std::unique_ptr<FileView>& view) {
  std::vector<std::uint8_t> bytes;
  IoResult read = ReadOpenFile(file, bytes);
  if (read) view = std::make_unique<LoadedFile>(std::move(bytes));
  return read;
}

}  // namespace

IoResult Win32FileSystem::ViewFile(const std::string& path, std::unique_ptr<FileView>& view) {
  ReadRefusal refusal = ReadRefusal::kNone;
  return ViewBoundedFile(path, std::numeric_limits<std::uint64_t>::max(), view, refusal);
}

IoResult Win32FileSystem::ViewBoundedFile(const std::string& path, std::uint64_t most,
                                          std::unique_ptr<FileView>& view, ReadRefusal& refusal) {
  view.reset();
  refusal = ReadRefusal::kNone;
  // The sharing of ReadWholeFile: readers welcome, writers refused (and an open fails while
  // a writer is there), so the length found here holds for the view's whole life and
  // nothing past it is ever read.
  FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return LastErrorResult();
  // A pipe or device has no length to go by: read, it could go on for ever.
  const IoResult regular = CheckRegularFile(file.get(), refusal);
  if (!regular) return regular;
  LARGE_INTEGER length;
  if (GetFileSizeEx(file.get(), &length) == FALSE) return LastErrorResult();
  const auto bytes = static_cast<std::uint64_t>(length.QuadPart);
  if (bytes > most) {
    refusal = ReadRefusal::kTooLarge;
    return IoResult::Failed(SystemErrorText(ERROR_FILE_TOO_LARGE));
  }
  // An empty file cannot be mapped at all: reading it gives the empty view.
  if (bytes < kSmallestMappedFile) return ReadIntoView(file.get(), view);
  if (bytes > std::numeric_limits<std::size_t>::max()) {
    return IoResult::Failed(SystemErrorText(ERROR_NOT_ENOUGH_MEMORY));
  }
  const auto size = static_cast<std::size_t>(bytes);
  MappingHandle mapping(CreateFileMappingA(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping.valid()) return LastErrorResult();
  // A process without that much free address space in one piece is refused here, with the
  // system's reason. Reading the file instead would need the same space in the heap.
  MappedAddress address(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, size));
  if (!address.valid()) return LastErrorResult();
  view =
      std::make_unique<MappedView>(std::move(file), std::move(mapping), std::move(address), size);
  return IoResult::Ok();
}

}  // namespace pbo::win32
