/*
 * Recovers an item's full Unicode name by listing its folder again through the wide calls and
 * comparing each name, narrowed to the ANSI code page, with the one given. The first match is
 * returned as UTF-8. Both converters ask the system for the length first, then fill a buffer of
 * that size.
 */
#include "win32_listed_name.hpp"

#include <windows.h>

#include "win32_handle.hpp"

namespace pbo::win32 {
namespace {

std::wstring WideOf(const std::string& text, UINT codePage) {
  // The conversion calls fail on a length of zero, so empty text returns early.
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return {};
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

std::string NarrowOf(const std::wstring& text, UINT codePage) {
  if (text.empty()) return {};
  // Both trailing arguments must be null for CP_UTF8, or the call fails.
  const int size = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

}  // namespace

std::optional<std::string> Utf8NameOfListed(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return std::nullopt;
  // For "maps\a?.txt" the folder is "maps" and the listed name "a?.txt".
  const std::string listed = path.substr(slash + 1);
  // The folder's own path is one the ANSI calls opened, so it converts back whole; each
  // item's wide name is turned into ANSI as the listing turns it, and compared.
  const std::wstring pattern = WideOf(path.substr(0, slash), CP_ACP) + L"\\*";
  WIN32_FIND_DATAW found;
  const FindHandle search(FindFirstFileW(pattern.c_str(), &found));
  if (!search.valid()) return std::nullopt;
  do {
    if (NarrowOf(found.cFileName, CP_ACP) == listed) return NarrowOf(found.cFileName, CP_UTF8);
  } while (FindNextFileW(search.get(), &found) != FALSE);
  // An enumeration that stops on an error also ends here, as no match.
  return std::nullopt;
}

std::string AnsiCodePageName() {
  return "Windows-" + std::to_string(GetACP());
}

}  // namespace pbo::win32
