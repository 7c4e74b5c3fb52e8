/*
 * Converts paths between absolute form and form relative to a folder, by text alone, without
 * asking the file system. A path is split into a root and clean steps, and the results are
 * compared step by step or joined again with backslashes. Rebase combines the rest: it makes a
 * path absolute against the old folder, then relative to the new one.
 */
#include "project_paths.hpp"

#include <cstddef>
#include <vector>

#include "core/names.hpp"

namespace generator {
namespace {

using pbo::IsSeparator;
using pbo::SameName;

// The root a full path starts with ("C:", "\\server\share", "" for "\x") and its steps.
struct SplitPath {
  std::string root;
  // Holds no empty step, "." or "..", so two lists can be compared one by one.
  std::vector<std::string> steps;
};

// "C:\a\.\b\..\c" becomes root "C:" with steps "a" and "c".
SplitPath Split(const std::string& path) {
  SplitPath split;
  std::size_t at = 0;
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // A share: its server and share name together are the root.
    std::size_t end = 2;
    // The first pass takes the server and the separator after it, the second the share, so
    // "\\srv\share\x" has the root "\\srv\share".
    for (int part = 0; part < 2 && end < path.size(); ++part) {
      while (end < path.size() && !IsSeparator(path[end])) ++end;
      if (part == 0 && end < path.size()) ++end;
    }
    split.root = path.substr(0, end);
    at = end;
  } else if (path.size() >= 2 && path[1] == ':') {
    split.root = path.substr(0, 2);
    at = 2;
  }
  while (at < path.size()) {
    while (at < path.size() && IsSeparator(path[at])) ++at;
    std::size_t end = at;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string step = path.substr(at, end - at);
    at = end;
    if (step.empty() || step == ".") continue;
    if (step == "..") {
      // At the root there is nothing to go up from, so the step is dropped: "C:\..\a" is "C:\a".
      if (!split.steps.empty()) split.steps.pop_back();
      continue;
    }
    split.steps.push_back(step);
  }
  return split;
}

std::string Join(const SplitPath& split) {
  std::string path = split.root;
  for (const std::string& step : split.steps) path += "\\" + step;
  return path.empty() ? std::string("\\") : path;
}

}  // namespace

bool IsAbsolute(const std::string& path) {
  // A single leading separator or a drive letter is enough.
  return (!path.empty() && IsSeparator(path[0])) || (path.size() >= 2 && path[1] == ':');
}

std::string Absolute(const std::string& folder, const std::string& path) {
  if (IsAbsolute(path)) return Join(Split(path));
  return Join(Split(folder + "\\" + path));
}

// From "C:\a\b" to "C:\a\c\d.txt" one step is shared, so one "../" leaves "b" and the result is
// "../c/d.txt".
std::string RelativeTo(const std::string& folder, const std::string& target) {
  const SplitPath base = Split(folder);
  const SplitPath full = Split(target);
  // Roots compare as names do, so "\\srv\share" and "//SRV/share" are one share.
  if (!SameName(base.root, full.root)) return target;
  std::size_t common = 0;
  while (common < base.steps.size() && common < full.steps.size() &&
         SameName(base.steps[common], full.steps[common])) {
    ++common;
  }
  std::string relative;
  for (std::size_t i = common; i < base.steps.size(); ++i) relative += "../";
  for (std::size_t i = common; i < full.steps.size(); ++i) {
    relative += full.steps[i];
    if (i + 1 < full.steps.size()) relative += "/";
  }
  if (relative.empty()) return ".";
  // An ancestor leaves a trailing slash: "C:\a\b" to "C:\a" gives "../", returned as "..".
  if (relative.back() == '/') relative.pop_back();
  return relative;
}

std::string Rebase(const std::string& path, const std::string& from, const std::string& to) {
  // An empty path stays empty; resolved, it would turn into the folder itself.
  if (path.empty()) return path;
  if (IsAbsolute(path)) return RelativeTo(to, path);
  if (from.empty()) return path;
  // "f/x.txt" moved from "C:\p" to "C:\q" becomes "../p/f/x.txt", still the same file.
  return RelativeTo(to, Absolute(from, path));
}

std::string FolderOfFile(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace generator
