#include "copy_check.hpp"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "core/names.hpp"
#include "win_handle.hpp"

namespace runner {
namespace {

enum class Kind { Missing, File, Folder };

Kind KindOf(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Kind::Missing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::Folder : Kind::File;
}

// Reads the file at `path` and compares it with `expected`, a chunk at a time: the patch
// files may be large, and their bytes are in the program's memory already.
bool HoldsExactly(const std::string& path, std::span<const char> expected) {
  // A folder does not open without backup semantics: a patch file's place taken by a
  // folder fails here.
  const UniqueHandle file =
      AdoptFileHandle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return false;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size) ||
      static_cast<unsigned long long>(size.QuadPart) != expected.size()) {
    return false;
  }
  constexpr DWORD kChunk = 1u << 16;
  std::vector<char> buffer(kChunk);
  std::size_t compared = 0;
  while (compared < expected.size()) {
    const DWORD want =
        static_cast<DWORD>(std::min<std::size_t>(expected.size() - compared, kChunk));
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer.data(), want, &got, nullptr) || got != want) return false;
    if (std::memcmp(buffer.data(), expected.data() + compared, want) != 0) return false;
    compared += want;
  }
  // Nothing may follow: a file that grew since its size was asked is not the patch file.
  char extra = 0;
  DWORD got = 0;
  return ReadFile(file.get(), &extra, 1, &got, nullptr) && got == 0;
}

}  // namespace

bool PayloadFitsTree(const std::string& root, const std::vector<std::string>& relativePaths) {
  // Files of one folder share its ancestors: each folder is looked at once.
  std::set<std::string> foldersSeen;
  for (const std::string& relative : relativePaths) {
    // The first folder is the unpacked archive; from the one below it, every folder on the
    // way must be a folder or not there yet (the copy makes it, and all below it).
    const std::size_t archiveEnd = relative.find('\\');
    if (archiveEnd == std::string::npos) return false;
    bool wayMissing = false;
    for (std::size_t end = relative.find('\\', archiveEnd + 1); end != std::string::npos;
         end = relative.find('\\', end + 1)) {
      const std::string folder = relative.substr(0, end);
      if (!foldersSeen.insert(pbo::FoldedName(folder)).second) continue;
      const Kind kind = KindOf(root + folder);
      if (kind == Kind::File) return false;
      if (kind == Kind::Missing) {
        wayMissing = true;
        break;
      }
    }
    if (!wayMissing && KindOf(root + relative) == Kind::Folder) return false;
  }
  return true;
}

bool PayloadLaidOver(const std::vector<PlacedFile>& files) {
  return std::all_of(files.begin(), files.end(),
                     [](const PlacedFile& file) { return HoldsExactly(file.path, file.bytes); });
}

}  // namespace runner
