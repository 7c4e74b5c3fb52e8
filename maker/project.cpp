#include "project.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <span>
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

constexpr const char* kProjectKeys[] = {"title", "description", "banner",  "icon",
                                        "link",  "credit",      "version", "target"};
constexpr const char* kTargetKeys[] = {"archive", "files", "from", "to", "remove"};

// The keys whose values name files and folders: a backslash in them is meant as Windows
// writes paths, never as an escape.
bool IsPathKey(std::string_view key) {
  return key == "description" || key == "banner" || key == "icon" || key == "files" ||
         key == "from" || key == "to" || key == "remove";
}

std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The known key nearest to a misspelt `key`: two letters changed, swapped or left out at
// most, and never more than half the key's letters.
std::string NearestKey(std::string_view key, std::span<const char* const> known) {
  std::string best;
  std::size_t bestDistance = 3;
  for (const char* candidate : known) {
    const std::size_t distance = EditDistance(key, candidate);
    if (distance < bestDistance && 2 * distance <= std::string_view(candidate).size()) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

std::string UnknownKey(std::string_view key, std::span<const char* const> known,
                       const std::string& list) {
  const std::string nearest = NearestKey(key, known);
  return nearest.empty() ? "; " + list : ": did you mean " + nearest + "?";
}

// A value of another type, as the file writes it, and what to write instead.
std::string NotAText(std::string_view key, const toml::node& value,
                     const std::vector<std::string>& lines) {
  const toml::source_region& where = value.source();
  std::string written = "...";
  // A scalar on one line is shown as written (a float would print 1.10 as 1.1).
  if (!value.is_array() && !value.is_table() && where.begin.line == where.end.line &&
      where.begin.line > 0 && where.begin.line <= lines.size() &&
      where.end.column > where.begin.column) {
    const std::string& line = lines[where.begin.line - 1];
    const std::size_t from = where.begin.column - 1;
    if (from < line.size()) written = line.substr(from, where.end.column - where.begin.column);
  }
  return "must be a text in quotes" + LineOf(where) + ": write " + std::string(key) + " = \"" +
         written + "\"";
}

// Every basic string of the file that holds a backslash, as the modder wrote it, found again
// by where its opening quote stands in the text the parser reads.
struct WrittenStrings {
  struct Written {
    std::string raw;  // with its quotes, as in the file
    bool unknownEscape = false;
  };
  std::map<std::pair<std::size_t, std::size_t>, Written> at;  // (line, column), 1-based

  Written* Of(const toml::node& value) {
    const auto found = at.find({value.source().begin.line, value.source().begin.column});
    return found == at.end() ? nullptr : &found->second;
  }
};

// A letter TOML reads after a backslash (\uXXXX and \UXXXXXXXX need their digits too).
bool IsEscapeLetter(char c) {
  return c == 'b' || c == 't' || c == 'n' || c == 'f' || c == 'r' || c == '"' || c == '\\' ||
         c == 'u' || c == 'U';
}

// What to write for a string whose backslash was read as an escape.
std::string BackslashAdvice(const std::string& raw, bool path) {
  const std::size_t quotes = raw.rfind("\"\"\"", 0) == 0 ? 3 : 1;
  std::string inner = raw.substr(quotes, raw.size() - 2 * quotes);
  if (!path) {
    std::string doubled;
    for (std::size_t i = 0; i < inner.size(); ++i) {
      doubled += inner[i];
      if (inner[i] != '\\') continue;
      if (i + 1 < inner.size() && IsEscapeLetter(inner[i + 1])) {
        doubled += inner[++i];
      } else {
        doubled += '\\';
      }
    }
    return "write \\\\ for a backslash: \"" + doubled + "\"";
  }
  std::string single;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    single += inner[i];
    if (inner[i] == '\\' && i + 1 < inner.size() && inner[i + 1] == '\\') ++i;
  }
  if (single.find('\'') == std::string::npos && single.find('\n') == std::string::npos) {
    return "write paths with / or in single quotes: '" + single + "'";
  }
  std::replace(single.begin(), single.end(), '\\', '/');
  return "write paths with /: \"" + single + "\"";
}

// A message shown as the one line every problem is: a multi-line string's line ends (and
// any other control character it holds) as the escapes that write them.
std::string OneLine(std::string_view message) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : message) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// The fault of the string `value` of key `key`, if it has one: a backslash TOML does not
// know as an escape (the parser was handed it doubled, so the text reads), or a path that
// holds a control character, which no file name does (\b, \t, \f, \n and \r read from a
// Windows path are the usual source).
std::optional<std::string> StringFault(std::string_view key, const toml::node& value,
                                       WrittenStrings& written) {
  WrittenStrings::Written* as = written.Of(value);
  const std::string& text = value.as_string()->get();
  if (as != nullptr && as->unknownEscape) {
    return OneLine("a backslash starts an escape in " + as->raw + LineOf(value.source()) + ": " +
                   BackslashAdvice(as->raw, IsPathKey(key)));
  }
  const bool control = std::any_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
  if (!control || !IsPathKey(key)) return std::nullopt;
  if (as != nullptr) {
    return OneLine(as->raw + ": a backslash there makes a control character" +
                   LineOf(value.source()) + ": " + BackslashAdvice(as->raw, true));
  }
  return "a path holding a control character" + LineOf(value.source()) +
         ": write the name without it";
}

void ReadTarget(const toml::table& table, std::size_t number, ProjectTarget& target,
                WrittenStrings& written, const std::vector<std::string>& lines,
                std::vector<ProjectProblem>& problems) {
  const std::string field = "target " + std::to_string(number);
  for (const auto& [key, value] : table) {
    if (key == "remove") {
      const toml::array* names = value.as_array();
      const bool texts =
          names != nullptr && std::all_of(names->begin(), names->end(),
                                          [](const toml::node& name) { return name.is_string(); });
      if (!texts) {
        problems.push_back({field + ": remove", "must be a list of texts in quotes" +
                                                    LineOf(value.source()) +
                                                    ": write remove = [\"scripts/old.sqs\"]"});
        continue;
      }
      for (const toml::node& name : *names) {
        if (const auto fault = StringFault("remove", name, written)) {
          problems.push_back({field + ": remove", *fault});
          continue;
        }
        target.remove.push_back(name.as_string()->get());
      }
      continue;
    }
    std::string* slot = key == "archive" ? &target.archive
                        : key == "files" ? &target.files
                        : key == "from"  ? &target.from
                        : key == "to"    ? &target.to
                                         : nullptr;
    if (slot == nullptr) {
      problems.push_back(
          {field, "unknown key \"" + std::string(key.str()) + "\"" + LineOf(key.source()) +
                      UnknownKey(key.str(), kTargetKeys,
                                 "a target has archive, files, from, to and remove")});
      continue;
    }
    if (!value.is_string()) {
      problems.push_back(
          {field + ": " + std::string(key.str()), NotAText(key.str(), value, lines)});
      continue;
    }
    if (const auto fault = StringFault(key.str(), value, written)) {
      problems.push_back({field + ": " + std::string(key.str()), *fault});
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

// Whether the escape at `at` (just past the backslash) of a basic string is one TOML knows;
// a multi-line string's backslash may also end its line.
bool KnownEscape(std::string_view text, std::size_t at, bool multiLine) {
  if (at >= text.size()) return false;
  const char c = text[at];
  if (c == 'u' || c == 'U') {
    const std::size_t digits = c == 'u' ? 4 : 8;
    if (at + digits >= text.size()) return false;
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                       text.begin() + static_cast<std::ptrdiff_t>(at + 1 + digits),
                       [](char d) { return std::isxdigit(static_cast<unsigned char>(d)) != 0; });
  }
  if (multiLine && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) return true;
  return IsEscapeLetter(c);
}

// The field a string opened at `quote` belongs to, for a quote that is never closed: the
// key before its '=' on the same line, within the target the last [[target]] header opened.
std::string FieldAt(std::string_view text, std::size_t quote, std::size_t targets, bool inTarget) {
  const std::size_t start =
      text.rfind('\n', quote) == std::string_view::npos ? 0 : text.rfind('\n', quote) + 1;
  std::string_view before = text.substr(start, quote - start);
  const std::size_t equals = before.find('=');
  if (equals == std::string_view::npos) return "project";
  std::string_view key = before.substr(0, equals);
  while (!key.empty() && (key.front() == ' ' || key.front() == '\t')) key.remove_prefix(1);
  while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
  const bool bare = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
  });
  if (!bare) return "project";
  return inTarget ? "target " + std::to_string(targets) + ": " + std::string(key)
                  : std::string(key);
}

// The project's text with every character outside ASCII written as an escape inside a
// basic string (a literal string holding one becomes the equal basic string), and dropped
// from comments. The parser then never meets such a character: its test of one for white
// space reaches a point its authors held unreachable (undefined behaviour in an optimised
// build) for most code points below U+0500. Outside quotes TOML is ASCII anyway; a
// character there, or bytes that are not UTF-8, are refused with their line. So is a key
// or a nesting past the bounds of project.hpp (NestingBounds), which the parser's descent
// would otherwise follow until its stack ran out.
//
// A backslash that TOML would refuse as an unknown escape (a Windows path's "patch\handitem")
// is handed to the parser doubled, so that the file still reads and the string's field can
// say what to write; every basic string with a backslash is kept in `written` as the file
// has it. A quote left open on its line is refused here, naming its key: the parser would
// only speak of the control character that the line's end is to it.
std::optional<std::string> AsciiForm(std::string_view text, WrittenStrings& written,
                                     std::string& fault, std::string& faultField) {
  std::string out;
  out.reserve(text.size());
  NestingBounds bounds;
  std::size_t line = 1;
  std::size_t i = 0;
  std::size_t targets = 0;  // [[target]] headers passed
  bool inTarget = false;
  bool lineStart = true;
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
      lineStart = false;
      const bool multiLine = startsWith(c == '"' ? "\"\"\"" : "\'\'\'");
      const std::string_view close = text.substr(i, multiLine ? 3 : 1);
      const bool literal = c == '\'';
      const std::size_t quote = i;
      const std::size_t openedLine = line;
      const std::size_t lineBegins = out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1;
      const std::size_t column = out.size() - lineBegins + 1;
      bool backslash = false;
      bool unknownEscape = false;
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
          backslash = true;
          if (!KnownEscape(text, i + 1, multiLine)) {
            // Read as the backslash it was meant to be; its field reports it.
            unknownEscape = true;
            out += "\\\\";
            ++i;
            continue;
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
      if (!startsWith(close)) {
        const std::string key = FieldAt(text, quote, targets, inTarget);
        std::string value(text.substr(quote, i - quote));
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
        faultField = key;
        const std::size_t dot = key.rfind(": ");
        const std::string bare = dot == std::string::npos ? key : key.substr(dot + 2);
        // A multi-line text is not shown again: its end is what is missing.
        fault = multiLine ? std::string("the text in triple ") + (literal ? "single" : "double") +
                                " quotes is not closed (line " + std::to_string(openedLine) +
                                "): end it with " + std::string(close)
                          : OneLine(std::string("the text in ") + (literal ? "single" : "double") +
                                    " quotes is not closed on its line (line " +
                                    std::to_string(openedLine) + "): write " +
                                    (key == "project" ? std::string() : bare + " = ") + value +
                                    std::string(close));
        return std::nullopt;
      }
      out += multiLine ? "\"\"\"" : "\"";
      i += close.size();
      if (backslash) {
        written.at[{openedLine, column}] = {std::string(text.substr(quote, i - quote)),
                                            unknownEscape};
      }
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      return refuse("a character outside ASCII that is not inside quotes");
    } else {
      if (lineStart && c == '[') {
        // A table header: a target's keys follow [[target]] until the next header.
        std::size_t end = text.find('\n', i);
        std::string_view header =
            text.substr(i, end == std::string_view::npos ? text.size() - i : end - i);
        header = header.substr(0, header.find('#'));
        while (!header.empty() &&
               (header.back() == ' ' || header.back() == '\r' || header.back() == '\t')) {
          header.remove_suffix(1);
        }
        inTarget = header == "[[target]]";
        if (inTarget) ++targets;
      }
      if (c == '\n') {
        lineStart = true;
      } else if (c != ' ' && c != '\t') {
        lineStart = false;
      }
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
  // Notepad's "UTF-8 with BOM" starts the file with a byte-order mark: no text of the
  // project's, only a mark of its encoding, which is UTF-8 anyway.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string fault;
  std::string faultField = "project";
  WrittenStrings written;
  const std::optional<std::string> ascii = AsciiForm(text, written, fault, faultField);
  if (!ascii) {
    problems.push_back({faultField, fault});
    return std::nullopt;
  }
  std::vector<std::string> lines;
  for (std::size_t at = 0; at <= ascii->size();) {
    const std::size_t end = std::min(ascii->find('\n', at), ascii->size());
    lines.push_back(ascii->substr(at, end - at));
    at = end + 1;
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
          ReadTarget(*target, project.targets.size(), project.targets.back(), written, lines,
                     problems);
        }
      }
      continue;
    }
    std::string* slot = TextField(project, key.str());
    if (slot == nullptr) {
      problems.push_back(
          {std::string(key.str()),
           "unknown key" + LineOf(key.source()) +
               UnknownKey(key.str(), kProjectKeys,
                          "a project has title, description, banner, icon, link, credit, "
                          "version and [[target]]")});
      continue;
    }
    if (!value.is_string()) {
      problems.push_back({std::string(key.str()), NotAText(key.str(), value, lines)});
      continue;
    }
    if (const auto stringFault = StringFault(key.str(), value, written)) {
      problems.push_back({std::string(key.str()), *stringFault});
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
