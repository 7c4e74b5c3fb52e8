#include "ansi_folder.hpp"

#include <vector>

namespace runner {
namespace {

std::optional<std::wstring> WideFormOf(const std::string& text, UINT codePage) {
  if (text.empty()) return std::wstring();
  const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(),
                          static_cast<int>(text.size()), wide.data(), length) != length) {
    return std::nullopt;
  }
  return wide;
}

std::optional<std::string> FittingForm(const std::optional<std::wstring>& wide, std::size_t room,
                                       UINT codePage) {
  if (!wide) return std::nullopt;
  auto ansi = ExactAnsiForm(*wide, codePage);
  if (!ansi || ansi->empty() || ansi->size() >= room) return std::nullopt;
  return ansi;
}

}  // namespace

std::optional<std::string> ExactAnsiForm(const std::wstring& name, UINT codePage) {
  if (name.empty()) return std::string();
  if (codePage == CP_ACP) codePage = GetACP();
  // WC_NO_BEST_FIT_CHARS puts the default character where the code page has no exact
  // character, and usedDefault says so. The UTF-8 code page (a system set to use it for
  // 8-bit programs) takes neither; it has every character, and the way back below
  // catches what it cannot carry.
  const bool unicodePage = codePage == CP_UTF8 || codePage == CP_UTF7;
  const DWORD flags = unicodePage ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* const usedDefaultOut = unicodePage ? nullptr : &usedDefault;
  const int wideLength = static_cast<int>(name.size());
  const int length = WideCharToMultiByte(codePage, flags, name.data(), wideLength, nullptr, 0,
                                         nullptr, usedDefaultOut);
  if (length <= 0 || usedDefault) return std::nullopt;
  std::string ansi(static_cast<std::size_t>(length), '\0');
  if (WideCharToMultiByte(codePage, flags, name.data(), wideLength, ansi.data(), length, nullptr,
                          usedDefaultOut) != length ||
      usedDefault) {
    return std::nullopt;
  }
  // The way back settles what the flags may miss (a system that best-fits regardless, a
  // character that the code page writes but reads back as another).
  if (WideFormOf(ansi, codePage) != name) return std::nullopt;
  return ansi;
}

std::optional<std::wstring> ShortFormOf(const std::wstring& path) {
  const DWORD needed = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::vector<wchar_t> buffer(needed);
  const DWORD length = GetShortPathNameW(path.c_str(), buffer.data(), needed);
  if (length == 0 || length >= needed) return std::nullopt;
  return std::wstring(buffer.data(), length);
}

std::optional<std::string> UsableAnsiFolder(const std::wstring& folder, std::size_t room,
                                            const ShortFormLookup& shortForm, UINT codePage) {
  if (auto direct = FittingForm(folder, room, codePage)) return direct;
  // Asked only when needed: the lookup touches the disk, and an 8.3 name (where "Müller"
  // becomes "MLLER~1") is a worse name to show than the real one.
  return FittingForm(shortForm(folder), room, codePage);
}

}  // namespace runner
