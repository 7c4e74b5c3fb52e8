#include "project.hpp"

#include <toml++/toml.h>

namespace pbo::maker {
namespace {

constexpr const char* kTextKeys[] = {"title", "description", "banner", "icon", "link", "credit"};

std::string* TextField(PatchProject& project, std::string_view key) {
  if (key == "title") return &project.title;
  if (key == "description") return &project.description;
  if (key == "banner") return &project.banner;
  if (key == "icon") return &project.icon;
  if (key == "link") return &project.link;
  if (key == "credit") return &project.credit;
  return nullptr;
}

std::string LineOf(const toml::source_region& where) {
  return where.begin.line > 0 ? " (line " + std::to_string(where.begin.line) + ")" : "";
}

void ReadTarget(const toml::table& table, std::size_t number, ProjectTarget& target,
                std::vector<ProjectProblem>& problems) {
  const std::string field = "target " + std::to_string(number);
  for (const auto& [key, value] : table) {
    std::string* slot = key == "archive" ? &target.archive
                        : key == "files" ? &target.files
                                         : nullptr;
    if (slot == nullptr) {
      problems.push_back({field, "unknown key \"" + std::string(key.str()) + "\"" +
                                     LineOf(key.source()) + "; a target has archive and files"});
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

}  // namespace

std::optional<PatchProject> ParseProject(std::string_view text,
                                         std::vector<ProjectProblem>& problems) {
  const std::size_t before = problems.size();
  if (text.size() > kMostProjectBytes) {
    problems.push_back({"project", "larger than " + std::to_string(kMostProjectBytes >> 10) +
                                       " KB: not a project file"});
    return std::nullopt;
  }
  toml::table document;
  try {
    document = toml::parse(text);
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
      problems.push_back({std::string(key.str()), "unknown key" + LineOf(key.source()) +
                                                      "; a project has title, description, "
                                                      "banner, icon, link, credit and [[target]]"});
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
    if (std::string_view(key) == "icon" && value.empty()) continue;
    out += std::string(key) + " = " + Quoted(value) + "\n";
  }
  for (const ProjectTarget& target : project.targets) {
    out += "\n[[target]]\narchive = " + Quoted(target.archive) +
           "\nfiles = " + Quoted(target.files) + "\n";
  }
  return out;
}

}  // namespace pbo::maker
