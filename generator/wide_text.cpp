/*
 * Converts strings between UTF-16, UTF-8 and the ANSI code page in two system calls, one to
 * measure and one to fill, and moves window text in and out as UTF-16.
 */
#include "wide_text.hpp"

namespace generator {

std::wstring Wide(const std::string& utf8) {
  // The system call fails on a length of 0, so empty text is answered here.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // Given an explicit size, the call counts no terminator: the two bytes of "ł" give a length of
  // 1.
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::optional<std::string> AnsiPath(const std::wstring& path) {
  if (path.empty()) return std::string();
  const int size = static_cast<int>(path.size());
  // No best-fit letters: "ł" turned into "l" would name another file.
  BOOL lost = FALSE;
  const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.data(), size, nullptr,
                                         0, nullptr, &lost);
  // An empty path has already returned, so a length of 0 means the call failed.
  if (length == 0 || lost) return std::nullopt;
  std::string ansi(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.data(), size, ansi.data(), length, nullptr,
                      &lost);
  if (lost) return std::nullopt;
  return ansi;
}

std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  // One unit more for the terminator the system writes; the resize below drops it, and any excess
  // when the reported length was too large.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(got < 0 ? 0 : got));
  return text;
}

void SetWindowTextTo(HWND window, const std::wstring& text) {
  SetWindowTextW(window, text.c_str());
}

}  // namespace generator
