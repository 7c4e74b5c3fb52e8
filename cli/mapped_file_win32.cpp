/*
 * Maps a file through a mapping object and a view of it, both kept for Release to undo. Open
 * starts by releasing any earlier mapping and fills the members last, so a failure leaves the
 * object empty.
 */
#include <windows.h>

#include "mapped_file.hpp"

namespace pbo::tool {

namespace {

std::string LastErrorText() {
  char* text = nullptr;
  // The system allocates the buffer, so the text is copied into `result` and the buffer then freed
  // with LocalFree.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, GetLastError(), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string result = length > 0 ? std::string(text, length) : std::string("system error");
  if (text != nullptr) LocalFree(text);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
  return result;
}

}  // namespace

void MappedFile::Release() noexcept {
  if (view_ != nullptr) UnmapViewOfFile(view_);
  if (mapping_ != nullptr) CloseHandle(mapping_);
  view_ = nullptr;
  mapping_ = nullptr;
  data_ = nullptr;
  size_ = 0;
}

bool MappedFile::Open(const std::string& path, std::string& reason) {
  Release();
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    reason = LastErrorText();
    return false;
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) {
    // The error text is fetched before CloseHandle, which may replace the last error.
    reason = LastErrorText();
    CloseHandle(file);
    return false;
  }
  // CreateFileMapping fails on an empty file, so that case skips it and returns true with data_
  // null and size_ 0.
  if (size.QuadPart > 0) {
    // Zero for both size halves means the file's current size; the zero length given to
    // MapViewOfFile likewise takes the whole mapping.
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) {
      reason = LastErrorText();
      CloseHandle(file);
      return false;
    }
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    if (view == nullptr) {
      reason = LastErrorText();
      CloseHandle(mapping);
      CloseHandle(file);
      return false;
    }
    mapping_ = mapping;
    view_ = view;
    data_ = static_cast<const std::uint8_t*>(view);
    size_ = static_cast<std::size_t>(size.QuadPart);
  }
  // The mapping keeps its own reference to the file.
  CloseHandle(file);
  return true;
}

}  // namespace pbo::tool
