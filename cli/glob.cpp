#include "glob.hpp"

#include "core/names.hpp"

namespace pbo::tool {

namespace {

bool IsSeparator(char c) noexcept {
  return c == '/' || c == '\\';
}

bool SameCharacter(char a, char b) noexcept {
  if (IsSeparator(a) && IsSeparator(b)) return true;
  return FoldCase(a) == FoldCase(b);
}

// Backtracking match; patterns are short, so the worst case stays small in practice.
bool MatchFrom(std::string_view pattern, std::string_view text) {
  while (!pattern.empty()) {
    if (pattern.front() == '*') {
      const bool crossesSeparators = pattern.size() > 1 && pattern[1] == '*';
      std::string_view rest = pattern.substr(crossesSeparators ? 2 : 1);
      // "**/" also matches no folder at all, so "**/x" finds x at the root.
      if (crossesSeparators && !rest.empty() && IsSeparator(rest.front()) &&
          MatchFrom(rest.substr(1), text)) {
        return true;
      }
      for (std::size_t skip = 0; skip <= text.size(); ++skip) {
        if (MatchFrom(rest, text.substr(skip))) return true;
        if (skip < text.size() && !crossesSeparators && IsSeparator(text[skip])) break;
      }
      return false;
    }
    if (text.empty()) return false;
    if (pattern.front() == '?') {
      if (IsSeparator(text.front())) return false;
    } else if (!SameCharacter(pattern.front(), text.front())) {
      return false;
    }
    pattern.remove_prefix(1);
    text.remove_prefix(1);
  }
  return text.empty();
}

}  // namespace

bool GlobMatches(std::string_view pattern, std::string_view path) {
  bool hasSeparator = false;
  for (const char c : pattern) hasSeparator = hasSeparator || IsSeparator(c);
  if (!hasSeparator) {
    const std::size_t last = path.find_last_of("/\\");
    if (last != std::string_view::npos) path.remove_prefix(last + 1);
  }
  return MatchFrom(pattern, path);
}

bool AnyGlobMatches(const std::vector<std::string>& patterns, std::string_view path) {
  for (const std::string& pattern : patterns) {
    if (GlobMatches(pattern, path)) return true;
  }
  return false;
}

}  // namespace pbo::tool
