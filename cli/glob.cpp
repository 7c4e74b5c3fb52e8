#include "glob.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "core/names.hpp"

namespace pbo::tool {

namespace {

bool SameCharacter(char a, char b) noexcept {
  if (IsSeparator(a) && IsSeparator(b)) return true;
  return FoldCase(a) == FoldCase(b);
}

enum class Token : char { kLiteral, kOne, kStar, kStarStar };

struct Item {
  Token token;
  char literal = 0;
};

std::vector<Item> Compile(std::string_view pattern) {
  std::vector<Item> items;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '*') {
      const bool crossesSeparators = i + 1 < pattern.size() && pattern[i + 1] == '*';
      items.push_back({crossesSeparators ? Token::kStarStar : Token::kStar});
      if (crossesSeparators) ++i;
    } else if (pattern[i] == '?') {
      items.push_back({Token::kOne});
    } else {
      items.push_back({Token::kLiteral, pattern[i]});
    }
  }
  return items;
}

// Every position the pattern can be at without reading a character: past a star that
// matches nothing, and past "**" and its separator together ("**/x" finds x at the root).
void Close(const std::vector<Item>& items, std::string& active) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!active[i]) continue;
    if (items[i].token == Token::kStar || items[i].token == Token::kStarStar) active[i + 1] = 1;
    if (items[i].token == Token::kStarStar && i + 1 < items.size() &&
        items[i + 1].token == Token::kLiteral && IsSeparator(items[i + 1].literal)) {
      active[i + 2] = 1;
    }
  }
}

// Runs the pattern as a set of positions over the text, one character at a time: time in
// proportion to the pattern's length times the text's, whatever stars the pattern holds.
bool Matches(std::string_view pattern, std::string_view text) {
  const std::vector<Item> items = Compile(pattern);
  // Strings rather than vectors: their storage is never null, which GCC's null-dereference
  // warning cannot tell of a vector sized at run time.
  std::string active(items.size() + 1, '\0');
  std::string next(items.size() + 1, '\0');
  active[0] = 1;
  Close(items, active);
  for (const char c : text) {
    std::fill(next.begin(), next.end(), '\0');
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!active[i]) continue;
      const Item& item = items[i];
      switch (item.token) {
        case Token::kLiteral:
          if (SameCharacter(item.literal, c)) next[i + 1] = 1;
          break;
        case Token::kOne:
          if (!IsSeparator(c)) next[i + 1] = 1;
          break;
        case Token::kStar:
          if (!IsSeparator(c)) next[i] = 1;
          break;
        case Token::kStarStar:
          next[i] = 1;
          break;
      }
    }
    if (std::none_of(next.begin(), next.end(), [](char on) { return on != 0; })) return false;
    active.swap(next);
    Close(items, active);
  }
  return active[items.size()] != 0;
}

}  // namespace

bool GlobMatches(std::string_view pattern, std::string_view path) {
  bool hasSeparator = false;
  for (const char c : pattern) hasSeparator = hasSeparator || IsSeparator(c);
  if (!hasSeparator) {
    const std::size_t last = path.find_last_of("/\\");
    if (last != std::string_view::npos) path.remove_prefix(last + 1);
  }
  return Matches(pattern, path);
}

bool AnyGlobMatches(const std::vector<std::string>& patterns, std::string_view path) {
  for (const std::string& pattern : patterns) {
    if (GlobMatches(pattern, path)) return true;
  }
  return false;
}

}  // namespace pbo::tool
