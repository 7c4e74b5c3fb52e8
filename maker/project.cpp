#include "project.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "text_1252.hpp"

namespace pbo::maker {
namespace {

constexpr const char* kTextKeys[] = {"title", "description", "banner", "icon",
                                     "link",  "credit",      "version"};

std::string* TextField(PatchProject& project, std::string_view key) {
  if (key == "title") return &project.title;
  if (key == "description") return &project.description;
  if (key == "banner") return &project.banner;
  if (key == "icon") return &project.icon;
  if (key == "link") return &project.link;
  if (key == "credit") return &project.credit;
  if (key == "version") return &project.version;
  return nullptr;
}

std::string LineOf(const toml::source_region& where) {
  return where.begin.line > 0 ? " (line " + std::to_string(where.begin.line) + ")" : "";
}

void ReadTarget(const toml::table& table, std::size_t number, ProjectTarget& target,
                std::vector<ProjectProblem>& problems) {
  const std::string field = "target " + std::to_string(number);
  for (const auto& [key, value] : table) {
    if (key == "remove") {
      const toml::array* names = value.as_array();
      const bool texts =
          names != nullptr && std::all_of(names->begin(), names->end(),
                                          [](const toml::node& name) { return name.is_string(); });
      if (!texts) {
        problems.push_back(
            {field + ": remove", "must be a list of texts in quotes" + LineOf(value.source())});
        continue;
      }
      for (const toml::node& name : *names) target.remove.push_back(name.as_string()->get());
      continue;
    }
    std::string* slot = key == "archive" ? &target.archive
                        : key == "files" ? &target.files
                        : key == "from"  ? &target.from
                        : key == "to"    ? &target.to
                                         : nullptr;
    if (slot == nullptr) {
      problems.push_back({field, "unknown key \"" + std::string(key.str()) + "\"" +
                                     LineOf(key.source()) +
                                     "; a target has archive, files, from, to and remove"});
      continue;
    }
    if (!value.is_string()) {
      problems.push_back({field + ": " + std::string(key.str()),
                          "must be a text in quotes" + LineOf(value.source())});
      continue;
    }
    *slot = value.as_string()->get();
  }
}

// TOML's basic string: every character allowed but the quote, the backslash and control
// characters, which are escaped.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out + '"';
}

std::string Escaped(char32_t c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = c > 0xFFFF ? "\\U" : "\\u";
  for (int shift = c > 0xFFFF ? 28 : 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 15];
  return out;
}

// Follows the text outside strings and comments, byte by byte, and names the first bound
// of project.hpp it passes. Keys are told from values by where they stand: at the start
// of a line, in a table header, and after '{' or an inline table's ','; after '=' comes a
// value, whose dots (1.5) and strings are no key's.
class NestingBounds {
 public:
  // The fault of the next byte outside strings and comments, if it is one.
  std::optional<std::string> Plain(char c) {
    switch (c) {
      case '\n':
        if (open_.empty()) key_ = true;
        return std::nullopt;
      case '=':
        key_ = false;
        return NewKey();
      case ',':
        key_ = !open_.empty() && open_.back() == '{';
        return NewKey();
      case '[':
      case '{':
        if (open_.size() == kMostNesting) {
          return "tables and arrays nested more than " + std::to_string(kMostNesting) + " deep";
        }
        // A table header's brackets open a key; an array's open values.
        key_ = c == '{' || (key_ && (open_.empty() || open_.back() == '['));
        open_.push_back(c);
        return NewKey();
      case ']':
      case '}':
        if (!open_.empty()) open_.pop_back();
        key_ = false;
        return NewKey();
      case '.':
        if (!key_) return std::nullopt;
        if (++parts_ > kMostKeyParts) {
          return "a dotted key of more than " + std::to_string(kMostKeyParts) + " parts";
        }
        bytes_ = 0;
        return std::nullopt;
      case ' ':
      case '\t':
      case '\r':
        return std::nullopt;
      default:
        return KeyBytes(1);
    }
  }

  // A string of `size` bytes between its quotes.
  std::optional<std::string> String(std::size_t size) { return KeyBytes(size); }

 private:
  std::optional<std::string> NewKey() {
    parts_ = 1;
    bytes_ = 0;
    return std::nullopt;
  }
  std::optional<std::string> KeyBytes(std::size_t size) {
    if (!key_) return std::nullopt;
    bytes_ += size;
    if (bytes_ <= kMostKeyBytes) return std::nullopt;
    return "a key longer than " + std::to_string(kMostKeyBytes) + " bytes";
  }

  std::vector<char> open_;  // the brackets open, innermost last
  bool key_ = true;
  std::size_t parts_ = 1;
  std::size_t bytes_ = 0;
};

// The project's text with every character outside ASCII written as an escape inside a
// basic string (a literal string holding one becomes the equal basic string), and dropped
// from comments. The parser then never meets such a character: its test of one for white
// space reaches a point its authors held unreachable (undefined behaviour in an optimised
// build) for most code points below U+0500. Outside quotes TOML is ASCII anyway; a
// character there, or bytes that are not UTF-8, are refused with their line. So is a key
// or a nesting past the bounds of project.hpp (NestingBounds), which the parser's descent
// would otherwise follow until its stack ran out.
std::optional<std::string> AsciiForm(std::string_view text, std::string& fault) {
  std::string out;
  out.reserve(text.size());
  NestingBounds bounds;
  std::size_t line = 1;
  std::size_t i = 0;
  const auto startsWith = [&](std::string_view what) {
    return text.substr(i, what.size()) == what;
  };
  const auto refuse = [&](std::string_view what) {
    fault = std::string(what) + " (line " + std::to_string(line) + ")";
    return std::nullopt;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') {
        if (static_cast<unsigned char>(text[i]) < 0x80) out += text[i];
        ++i;
      }
    } else if (c == '"' || c == '\'') {
      const bool multiLine = startsWith(c == '"' ? "\"\"\"" : "\'\'\'");
      const std::string_view close = text.substr(i, multiLine ? 3 : 1);
      const bool literal = c == '\'';
      out += multiLine ? "\"\"\"" : "\"";
      i += close.size();
      const std::size_t opened = i;
      while (i < text.size() && !startsWith(close) && (multiLine || text[i] != '\n')) {
        const char d = text[i];
        if (static_cast<unsigned char>(d) >= 0x80) {
          const std::optional<char32_t> wide = NextUtf8(text, i);
          if (!wide) return refuse("not UTF-8 text");
          out += Escaped(*wide);
          continue;
        }
        if (d == '\n') ++line;
        if (literal && (d == '\\' || d == '"')) {
          out += '\\';
          out += d;
        } else if (!literal && d == '\\' && i + 1 < text.size()) {
          if (static_cast<unsigned char>(text[i + 1]) >= 0x80) {
            return refuse("a backslash before a character outside ASCII");
          }
          out += d;
          out += text[++i];  // an escape's character is never the closing quote
          if (text[i] == '\n') ++line;
        } else {
          out += d;
        }
        ++i;
      }
      if (const auto deep = bounds.String(i - opened)) return refuse(*deep);
      if (startsWith(close)) {
        out += multiLine ? "\"\"\"" : "\"";
        i += close.size();
      }
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      return refuse("a character outside ASCII that is not inside quotes");
    } else {
      if (const auto deep = bounds.Plain(c)) return refuse(*deep);
      if (c == '\n') ++line;
      out += c;
      ++i;
    }
  }
  // Whatever the scan above missed, the parser is never handed a byte outside ASCII.
  for (const char c : out) {
    if (static_cast<unsigned char>(c) >= 0x80) return refuse("a character outside ASCII");
  }
  return out;
}

}  // namespace

std::optional<PatchProject> ParseProject(std::string_view text,
                                         std::vector<ProjectProblem>& problems) {
  const std::size_t before = problems.size();
  if (text.size() > kMostProjectBytes) {
    problems.push_back({"project", "larger than " + std::to_string(kMostProjectBytes >> 10) +
                                       " KB: not a project file"});
    return std::nullopt;
  }
  std::string fault;
  const std::optional<std::string> ascii = AsciiForm(text, fault);
  if (!ascii) {
    problems.push_back({"project", fault});
    return std::nullopt;
  }
  toml::table document;
  try {
    document = toml::parse(*ascii);
  } catch (const toml::parse_error& e) {
    problems.push_back({"project", std::string(e.description()) + LineOf(e.source())});
    return std::nullopt;
  }
  PatchProject project;
  for (const auto& [key, value] : document) {
    if (key == "target") {
      const toml::array* targets = value.as_array();
      if (targets == nullptr || !targets->is_array_of_tables()) {
        problems.push_back(
            {"target", "must be a list of [[target]] tables" + LineOf(value.source())});
        continue;
      }
      for (const toml::node& node : *targets) {
        project.targets.emplace_back();
        if (const toml::table* target = node.as_table()) {
          ReadTarget(*target, project.targets.size(), project.targets.back(), problems);
        }
      }
      continue;
    }
    std::string* slot = TextField(project, key.str());
    if (slot == nullptr) {
      problems.push_back(
          {std::string(key.str()), "unknown key" + LineOf(key.source()) +
                                       "; a project has title, description, "
                                       "banner, icon, link, credit, version and [[target]]"});
      continue;
    }
    if (!value.is_string()) {
      problems.push_back(
          {std::string(key.str()), "must be a text in quotes" + LineOf(value.source())});
      continue;
    }
    *slot = value.as_string()->get();
  }
  if (problems.size() != before) return std::nullopt;
  return project;
}

std::string WriteProject(const PatchProject& project) {
  std::string out;
  PatchProject copy = project;
  for (const char* key : kTextKeys) {
    const std::string& value = *TextField(copy, key);
    // The optional keys are left out when empty, so older projects are written as they were.
    if ((std::string_view(key) == "icon" || std::string_view(key) == "version") && value.empty()) {
      continue;
    }
    out += std::string(key) + " = " + Quoted(value) + "\n";
  }
  for (const ProjectTarget& target : project.targets) {
    out += "\n[[target]]\narchive = " + Quoted(target.archive) + "\n";
    // A target of the first form (files alone) is written as it always was, `files` even
    // when empty; the others give only the keys they use.
    const bool versions = !target.from.empty() || !target.to.empty() || !target.remove.empty();
    if (!target.files.empty() || !versions) out += "files = " + Quoted(target.files) + "\n";
    if (!target.from.empty()) out += "from = " + Quoted(target.from) + "\n";
    if (!target.to.empty()) out += "to = " + Quoted(target.to) + "\n";
    if (!target.remove.empty()) {
      out += "remove = [";
      for (std::size_t i = 0; i < target.remove.size(); ++i) {
        out += (i == 0 ? "" : ", ") + Quoted(target.remove[i]);
      }
      out += "]\n";
    }
  }
  return out;
}

}  // namespace pbo::maker
