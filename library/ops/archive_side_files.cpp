#include "archive_side_files.hpp"

#include <algorithm>

#include "core/names.hpp"
#include "paths.hpp"

namespace pbo {

namespace {

constexpr std::string_view kLockSuffix = ".lock";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kHexDigits = 8;
// The short forms, for an archive whose path leaves no room for a suffix: "~L" and digits
// of a digest of the archive's name (the lock), "~T" and digits of the token (temporary
// files), as many digits as fit.
constexpr std::string_view kShortLock = "~L";
constexpr std::string_view kShortTemporary = "~T";

std::string Hex8(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(kHexDigits, '0');
  for (std::size_t i = kHexDigits; i-- > 0; value >>= 4) text[i] = kDigits[value & 0xF];
  return text;
}

bool IsHex(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// FNV-1a of the name as the file system compares it, so that every spelling of one
// archive's name on a system that ignores letter case gives the same lock.
std::uint32_t NameDigest(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (const char c : FoldedName(name)) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

// `archive` and `suffix` when that fits in `maxPath`; else the archive's folder, `mark`
// and the last digits of `value` that fit (at least one). Empty when nothing fits.
std::string SideName(std::string_view archive, std::string_view suffix, std::string_view mark,
                     std::uint32_t value, std::size_t maxPath) {
  if (archive.size() > maxPath) return {};
  if (suffix.size() <= maxPath - archive.size()) return std::string(archive) + std::string(suffix);
  const std::size_t folderLength = archive.size() - LastComponent(archive).size();
  const std::size_t room = maxPath - folderLength;
  if (room <= mark.size()) return {};
  const std::size_t digits = std::min(kHexDigits, room - mark.size());
  return std::string(archive.substr(0, folderLength)) + std::string(mark) +
         Hex8(value).substr(kHexDigits - digits);
}

bool SameSeparators(char a, char b) noexcept {
  return a == b || (IsSeparator(a) && IsSeparator(b));
}

// What follows the archive's name in `name`, for the long forms.
bool IsLongSideName(std::string_view archiveName, std::string_view name) {
  if (!name.starts_with(archiveName)) return false;
  const std::string_view rest = name.substr(archiveName.size());
  if (rest.empty() || rest == ".bak" || rest.starts_with(".bak.old") || rest == kLockSuffix) {
    return true;
  }
  // '.', eight hex digits, ".tmp"
  return rest.size() == 1 + kHexDigits + kTemporarySuffix.size() && rest.front() == '.' &&
         IsHex(rest.substr(1, kHexDigits)) && rest.ends_with(kTemporarySuffix);
}

bool IsShortSideName(std::string_view archiveName, std::string_view name) {
  const auto digitsAfter = [&](std::string_view mark) -> std::string_view {
    if (!name.starts_with(mark)) return {};
    const std::string_view digits = name.substr(mark.size());
    return digits.size() <= kHexDigits && IsHex(digits) ? digits : std::string_view();
  };
  if (!digitsAfter(kShortTemporary).empty()) return true;
  const std::string_view lock = digitsAfter(kShortLock);
  return !lock.empty() && Hex8(NameDigest(archiveName)).ends_with(lock);
}

}  // namespace

std::string BackupPathOf(std::string_view archive) {
  return std::string(archive) + ".bak";
}

std::string LockPathOf(std::string_view archive, std::size_t maxPath) {
  return SideName(archive, kLockSuffix, kShortLock, NameDigest(LastComponent(archive)), maxPath);
}

std::string TemporaryPathOf(std::string_view archive, std::uint32_t token, std::size_t maxPath) {
  return SideName(archive, "." + Hex8(token) + std::string(kTemporarySuffix), kShortTemporary,
                  token, maxPath);
}

bool IsArchiveOrSideFile(std::string_view archive, std::string_view path) {
  const std::string_view archiveName = LastComponent(archive);
  const std::string_view name = LastComponent(path);
  const std::string_view archiveFolder = archive.substr(0, archive.size() - archiveName.size());
  const std::string_view folder = path.substr(0, path.size() - name.size());
  if (archiveName.empty() || folder.size() != archiveFolder.size() ||
      !std::equal(folder.begin(), folder.end(), archiveFolder.begin(), SameSeparators)) {
    return false;
  }
  return IsLongSideName(archiveName, name) || IsShortSideName(archiveName, name);
}

}  // namespace pbo
