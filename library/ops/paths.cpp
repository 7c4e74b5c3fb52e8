#include "paths.hpp"

#include <array>
#include <cctype>

namespace pbo {

namespace {

// Windows resolves these names, with any extension and in any letter case, to devices.
constexpr std::array<std::string_view, 22> kDeviceNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (std::toupper(ca) != std::toupper(cb)) return false;
  }
  return true;
}

bool IsDeviceName(std::string_view component) noexcept {
  std::string_view base = component.substr(0, component.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (std::string_view device : kDeviceNames) {
    if (EqualsIgnoringCase(base, device)) return true;
  }
  return false;
}

bool IsSafeComponent(std::string_view component) noexcept {
  if (component.empty() || IsDotName(component) || IsDeviceName(component)) return false;
  for (char c : component) {
    if (c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

}  // namespace

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || !IsSeparator(path.back())) path += '\\';
  path += name;
  return path;
}

std::string_view WithoutTrailingSeparator(std::string_view path) noexcept {
  if (!path.empty() && IsSeparator(path.back())) path.remove_suffix(1);
  return path;
}

std::string_view LastComponent(std::string_view path) noexcept {
  const std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string_view WithoutExtension(std::string_view path) noexcept {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t separator = path.find_last_of("\\/:");
  if (dot == std::string_view::npos) return path;
  if (separator != std::string_view::npos && dot < separator) return path;
  return path.substr(0, dot);
}

bool IsDotName(std::string_view name) noexcept {
  if (name.empty() || name.front() != '.') return false;
  for (char c : name) {
    if (c != '.' && c != ' ') return false;
  }
  return true;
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
    start = end + 1;
  }
}

}  // namespace pbo
