#include "console.hpp"

#include <cstdio>
#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace pbo::tool {

void PrintError(std::string_view path, std::string_view what) {
  std::string line = "pbo: ";
  if (!path.empty()) {
    line += path;
    line += ": ";
  }
  line += OneLine(what);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string OneLine(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  bool pendingBreak = false;
  for (const char c : text) {
    if (c == '\r' || c == '\n' || c == '\t') {
      pendingBreak = true;
      continue;
    }
    if (pendingBreak && !line.empty()) {
      // "What: CR LF path" reads as "What: path"; other breaks become ": ".
      if (line.back() == ':') {
        line += ' ';
      } else if (line.back() != ' ') {
        line += ": ";
      }
    }
    pendingBreak = false;
    line += c;
  }
  return line;
}

bool StandardErrorIsTerminal() noexcept {
#if defined(_WIN32)
  return _isatty(_fileno(stderr)) != 0;
#else
  return ::isatty(STDERR_FILENO) != 0;
#endif
}

bool StandardOutputIsTerminal() noexcept {
#if defined(_WIN32)
  return _isatty(_fileno(stdout)) != 0;
#else
  return ::isatty(STDOUT_FILENO) != 0;
#endif
}

void SetStandardOutputBinary() noexcept {
#if defined(_WIN32)
  (void)_setmode(_fileno(stdout), _O_BINARY);
#endif
}

void ConsoleReporter::ShowError(const std::string& text) {
  failed_ = true;
  PrintError({}, text);
}

}  // namespace pbo::tool
