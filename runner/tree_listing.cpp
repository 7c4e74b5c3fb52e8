/*
 * Reads an unpacked tree from disk. ListTree checks the root and hands it to ListFolder, which
 * calls itself for each subfolder and appends to one shared vector. A failure at any depth passes
 * up as false, and the partly filled vector is dropped. FileDigest works apart from the listing
 * and hashes one file in chunks.
 */
#include "tree_listing.hpp"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <type_traits>

#include "win_handle.hpp"

namespace runner {
namespace {

struct FindCloser {
  void operator()(HANDLE handle) const noexcept { FindClose(handle); }
};
using UniqueFind = std::unique_ptr<std::remove_pointer_t<HANDLE>, FindCloser>;

bool IsDotEntry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Appends the files below `folder` (full path, no trailing backslash), their names
// prefixed with `prefix` ("" or "scripts\"). False when the folder cannot be listed.
bool ListFolder(const std::string& folder, const std::string& prefix,
                std::vector<pbo::payload::PresentEntry>& entries) {
  WIN32_FIND_DATAA found{};
  HANDLE first = FindFirstFileA((folder + "\\*").c_str(), &found);
  // Tested before the handle gets an owner: INVALID_HANDLE_VALUE is not null, so UniqueFind would
  // call FindClose on it.
  if (first == INVALID_HANDLE_VALUE) return false;
  const UniqueFind find(first);
  do {
    if (IsDotEntry(found.cFileName)) continue;
    const std::string name = prefix + found.cFileName;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      // The full path drives the search while the prefix builds the archive name: "scripts\" and
      // "a.txt" become "scripts\a.txt".
      if (!ListFolder(folder + "\\" + found.cFileName, name + "\\", entries)) return false;
    } else {
      // Widened before the shift, which would otherwise overflow 32 bits; high 1 and low 5 give
      // 4294967301.
      const std::uint64_t size =
          (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
      entries.push_back({name, size});
    }
  } while (FindNextFileA(find.get(), &found));
  // FindNextFileA returns false at the end and on an error alike; only the last error tells a full
  // listing from a broken one.
  return GetLastError() == ERROR_NO_MORE_FILES;
}

}  // namespace

std::optional<std::vector<pbo::payload::PresentEntry>> ListTree(const std::string& root) {
  std::vector<pbo::payload::PresentEntry> entries;
  const DWORD attributes = GetFileAttributesA(root.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return entries;
    return std::nullopt;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return std::nullopt;
  if (!ListFolder(root, "", entries)) return std::nullopt;
  return entries;
}

std::optional<pbo::Sha1Digest> FileDigest(const std::string& path) {
  const UniqueHandle file =
      AdoptFileHandle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return std::nullopt;
  pbo::Sha1 sha1;
  constexpr DWORD kChunk = 1u << 16;
  std::vector<std::uint8_t> buffer(kChunk);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer.data(), kChunk, &got, nullptr)) return std::nullopt;
    // A successful read of zero bytes marks the end of the file.
    if (got == 0) break;
    sha1.Update(buffer.data(), got);
  }
  return sha1.Finish();
}

}  // namespace runner
