#pragma once
// Texts between the window's UTF-16, the project file's UTF-8 and the 8-bit code page the
// file system interface takes paths in.

#include <windows.h>

#include <optional>
#include <string>

namespace generator {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

// The path as the system's 8-bit calls name it; nothing when a character of it is not in
// the system's code page (the calls would name another file).
std::optional<std::string> AnsiPath(const std::wstring& path);

// A window's whole text, and a new one.
std::wstring WindowText(HWND window);
void SetWindowTextTo(HWND window, const std::wstring& text);

}  // namespace generator
