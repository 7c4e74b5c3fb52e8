#include "shell_ops.hpp"

#include <windows.h>

#include <shellapi.h>

#include <cstring>
#include <vector>

namespace runner {
namespace {

// Silent, yes to all, no error window (0x0414).
constexpr FILEOP_FLAGS kQuietFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;

// The copy's source list lives in a buffer of this size: at most 1022 characters, then
// at least two NULs.
constexpr std::size_t kSourceListSize = 1024;

// A shell path list of one entry: the path followed by two NULs.
std::string SingleEntryList(const std::string& path) {
  std::string list = path;
  list.append(2, '\0');
  return list;
}

}  // namespace

bool ShellCopy(const std::string& source, const std::string& destination) {
  if (source.size() > kSourceListSize - 2) return false;
  std::vector<char> from(kSourceListSize, '\0');
  std::memcpy(from.data(), source.data(), source.size());
  const std::string to = SingleEntryList(destination);

  SHFILEOPSTRUCTA operation{};
  operation.wFunc = FO_COPY;
  operation.pFrom = from.data();
  operation.pTo = to.c_str();
  operation.fFlags = kQuietFlags;
  // A copy that skipped part of the tree would leave the payload incomplete: that is a
  // failure, not a success.
  return SHFileOperationA(&operation) == 0 && !operation.fAnyOperationsAborted;
}

}  // namespace runner
