/*
 * Compares, folds and checks names one byte at a time. SameName and FoldedName both go through
 * FoldForKey, so equality and lookup keys agree, while ListedBefore folds letter case alone and
 * still tells '/' from '\'. IsSafeEntryName cuts a name at its separators and passes each
 * component to IsSafeComponent, stopping at the first refusal. NameComponents makes the same cut
 * but refuses less, so its result doesn't show that a name passed the device or colon tests.
 */
#include "names.hpp"

#include <algorithm>
#include <array>

#include "layout.hpp"

namespace pbo {

namespace {

// Windows resolves these names, with any extension and in any letter case, to devices:
// the consoles, and the serial and parallel ports 1-9 and 1-3 written with superscript
// digits (in the Windows code page and in UTF-8).
constexpr std::array<std::string_view, 36> kDeviceNames = {
    "CON",         "PRN",         "AUX",         "NUL",         "CONIN$",      "CONOUT$",
    "COM1",        "COM2",        "COM3",        "COM4",        "COM5",        "COM6",
    "COM7",        "COM8",        "COM9",        "LPT1",        "LPT2",        "LPT3",
    "LPT4",        "LPT5",        "LPT6",        "LPT7",        "LPT8",        "LPT9",
    "COM\xB9",     "COM\xB2",     "COM\xB3",     "LPT\xB9",     "LPT\xB2",     "LPT\xB3",
    "COM\xC2\xB9", "COM\xC2\xB2", "COM\xC2\xB3", "LPT\xC2\xB9", "LPT\xC2\xB2", "LPT\xC2\xB3"};

char FoldForKey(char c) noexcept {
  return c == '/' ? '\\' : FoldCase(c);
}

bool IsSafeComponent(std::string_view component) noexcept {
  if (component.empty() || IsDotName(component) || IsDeviceName(component)) return false;
  // The cast matters where char is signed: an accented letter such as 0xE9 would be negative there
  // and be refused as a control character.
  return std::none_of(component.begin(), component.end(),
                      [](char c) { return c == ':' || static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace

std::string_view WithoutExtension(std::string_view path) noexcept {
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos) return path;
  const std::size_t separator = path.find_last_of("\\/:");
  if (separator != std::string_view::npos && dot < separator) return path;
  return path.substr(0, dot);
}

bool SameName(std::string_view a, std::string_view b) noexcept {
  // The sizes are compared first because std::equal reads b for as long as a lasts.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldForKey(x) == FoldForKey(y);
         });
}

std::string FoldedName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = FoldForKey(c);
  return folded;
}

bool ListedBefore(std::string_view a, std::string_view b) noexcept {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(FoldCase(a[i]));
    const auto y = static_cast<unsigned char>(FoldCase(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  // Only names that differ in case alone get here: "A" (0x41) goes before "a" (0x61). Without this
  // step a sorted container would take them for duplicates.
  return a < b;
}

std::string StoredName(std::string_view raw) {
  std::string name(raw.substr(0, kMaxNameLength));
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

bool IsDotName(std::string_view name) noexcept {
  if (name.empty() || name.front() != '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return c == '.' || c == ' '; });
}

bool IsDeviceName(std::string_view component) noexcept {
  // The cut is at the first dot, not the last: "con .tar.gz" gives "con ", then "con" once the
  // blank is dropped, which matches CON.
  std::string_view base = component.substr(0, component.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  return std::any_of(kDeviceNames.begin(), kDeviceNames.end(),
                     [&](std::string_view device) { return SameName(base, device); });
}

bool IsSafeEntryName(std::string_view name) noexcept {
  if (name.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = name.find_first_of("\\/", start);
    const std::string_view component =
        name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!IsSafeComponent(component)) return false;
    if (end == std::string_view::npos) return true;
    // After a trailing separator start equals the size, which substr still accepts: "a\" yields
    // "a", then an empty component that is refused.
    start = end + 1;
  }
}

std::vector<std::string> NameComponents(std::string_view name) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = name.find_first_of("\\/", start);
    const std::string_view part =
        name.substr(start, end == std::string_view::npos ? end : end - start);
    // Parts already gathered are dropped too, so callers get the whole path or nothing; an empty
    // name also ends here.
    if (part.empty() || part == "." || part == "..") return {};
    parts.emplace_back(part);
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace pbo
