#include "manifest.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "core/names.hpp"

namespace pbo::payload {
namespace {

constexpr std::string_view kVersionLine = "pbo-payload 1\n";
constexpr std::string_view kLinkKind = "link";
constexpr std::string_view kTargetKind = "target";
constexpr std::string_view kFileKind = "file";

bool IsControl(char c) noexcept {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

bool HasControl(std::string_view text) noexcept {
  for (const char c : text) {
    if (IsControl(c)) return true;
  }
  return false;
}

// Characters Windows refuses in a file name (besides the control characters), and both
// separators: a component holding one would name another file than the one meant.
bool HasForbiddenNameCharacter(std::string_view name) noexcept {
  return name.find_first_of("<>:\"|?*\\/") != std::string_view::npos;
}

// Empty when `name` can be one component of a path below the extract folder.
std::string ComponentFault(std::string_view name) {
  if (name.empty()) return "an empty path component";
  if (HasControl(name)) return "a control character";
  if (HasForbiddenNameCharacter(name)) return "a character Windows refuses in a name";
  if (IsDotName(name)) return "a component made only of dots and blanks";
  if (IsDeviceName(name)) return "a device name";
  // Windows drops trailing dots and blanks, so "a." and "a" would be the same file.
  if (name.back() == '.' || name.back() == ' ') return "a component ending in a dot or blank";
  return {};
}

// A text from the manifest inside a one-line message: control characters shown as '?', and
// cut short, since the text may be a line of megabytes.
std::string Quoted(std::string_view text) {
  constexpr std::size_t kMostShown = 80;
  std::string shown = "'";
  for (const char c : text.substr(0, kMostShown)) shown += IsControl(c) ? '?' : c;
  if (text.size() > kMostShown) shown += "...";
  return shown + "'";
}

// Resource names as FindResourceA takes them: a name starting with '#' is read as a number
// and a name of digits alone is compiled as a number, so neither reaches its resource.
bool IsResourceName(std::string_view name) noexcept {
  if (name.empty() || name.size() > 255) return false;
  bool digitsOnly = true;
  for (const char c : name) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit) return false;
    if (letter) digitsOnly = false;
  }
  return !digitsOnly;
}

std::size_t WrittenSize(const PayloadManifest& manifest) noexcept {
  std::size_t size = kVersionLine.size() + kLinkKind.size() + 2 + manifest.linkAddress.size();
  for (const std::string& target : manifest.targets) size += kTargetKind.size() + 2 + target.size();
  for (const PatchFileRecord& file : manifest.files) {
    size += kFileKind.size() + 3 + file.resourceName.size() + file.relativePath.size();
  }
  return size;
}

// The fields of one line (without its LF) that has `count` of them: split at its tabs.
// Counted first, so a line of nothing but tabs allocates nothing per tab.
std::vector<std::string_view> SplitFields(std::string_view line, std::size_t count) {
  std::vector<std::string_view> fields;
  fields.reserve(count);
  std::size_t start = 0;
  for (std::size_t i = 1; i < count; ++i) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  fields.push_back(line.substr(start));
  return fields;
}

std::string LineFault(std::size_t number, std::string_view what) {
  return "line " + std::to_string(number) + ": " + std::string(what);
}

}  // namespace

std::string WriteManifest(const PayloadManifest& manifest) {
  std::string text;
  text.reserve(WrittenSize(manifest));
  text += kVersionLine;
  text.append(kLinkKind).append("\t").append(manifest.linkAddress).append("\n");
  for (const std::string& target : manifest.targets) {
    text.append(kTargetKind).append("\t").append(target).append("\n");
  }
  for (const PatchFileRecord& file : manifest.files) {
    text.append(kFileKind).append("\t").append(file.resourceName).append("\t");
    text.append(file.relativePath).append("\n");
  }
  return text;
}

std::string CheckManifest(const PayloadManifest& manifest) {
  if (manifest.targets.size() > kMostTargets) {
    return "more than " + std::to_string(kMostTargets) + " targets";
  }
  if (manifest.files.size() > kMostPatchFiles) {
    return "more than " + std::to_string(kMostPatchFiles) + " patch files";
  }
  if (HasControl(manifest.linkAddress)) return "the link address holds a control character";

  // Folded base names: two targets sharing one would share one folder of patch files.
  std::vector<std::string> bases;
  for (const std::string& target : manifest.targets) {
    if (const std::string fault = ComponentFault(target); !fault.empty()) {
      return "target " + Quoted(target) + " is not a bare name: " + fault;
    }
    std::string base = FoldedName(WithoutExtension(target));
    if (!ComponentFault(base).empty()) {
      return "target " + Quoted(target) + " is not a bare name: its base name is unusable";
    }
    for (const std::string& other : bases) {
      if (other == base) return "target " + Quoted(target) + " duplicates another target's folder";
    }
    bases.push_back(std::move(base));
  }

  std::vector<bool> targetHasFiles(bases.size(), false);
  std::set<std::string> resourceNames;
  std::set<std::string> paths;
  for (const PatchFileRecord& file : manifest.files) {
    if (!IsResourceName(file.resourceName)) {
      return "resource name " + Quoted(file.resourceName) +
             " is not letters, digits and '_' with at least one letter";
    }
    if (!resourceNames.insert(FoldedName(file.resourceName)).second) {
      return "duplicate resource name " + Quoted(file.resourceName);
    }
    const std::string& path = file.relativePath;
    std::size_t components = 0;
    std::size_t start = 0;
    while (true) {
      const std::size_t separator = path.find('\\', start);
      const std::string_view component = std::string_view(path).substr(
          start, separator == std::string::npos ? separator : separator - start);
      if (const std::string fault = ComponentFault(component); !fault.empty()) {
        return "path " + Quoted(path) + " has " + fault;
      }
      ++components;
      if (separator == std::string::npos) break;
      start = separator + 1;
    }
    const std::string top = FoldedName(path.substr(0, path.find('\\')));
    std::size_t owner = bases.size();
    for (std::size_t i = 0; i < bases.size(); ++i) {
      if (bases[i] == top) owner = i;
    }
    if (components < 2 || owner == bases.size()) {
      return "file " + Quoted(path) + " lies outside every target's folder";
    }
    if (!paths.insert(FoldedName(path)).second) return "duplicate path " + Quoted(path);
    targetHasFiles[owner] = true;
  }
  for (std::size_t i = 0; i < bases.size(); ++i) {
    if (!targetHasFiles[i]) return "target " + Quoted(manifest.targets[i]) + " has no files";
  }
  if (WrittenSize(manifest) > kMostManifestBytes) {
    return "the manifest would be larger than " + std::to_string(kMostManifestBytes) + " bytes";
  }
  return {};
}

std::optional<PayloadManifest> ReadManifest(std::string_view bytes, std::string& error) {
  error.clear();
  if (bytes.size() > kMostManifestBytes) {
    error = "the manifest is larger than " + std::to_string(kMostManifestBytes) + " bytes";
    return std::nullopt;
  }
  if (bytes.substr(0, kVersionLine.size()) != kVersionLine) {
    constexpr std::string_view kFormatName = "pbo-payload ";
    const std::string_view first = bytes.substr(0, bytes.find('\n'));
    const std::string_view version = first.substr(std::min(first.size(), kFormatName.size()));
    if (first.substr(0, kFormatName.size()) != kFormatName) {
      error = "not a payload manifest: the first line is not 'pbo-payload 1'";
    } else if (version != std::to_string(kManifestVersion)) {
      error = "manifest version " + Quoted(version) + " is not version " +
              std::to_string(kManifestVersion);
    } else {
      error = LineFault(1, "does not end with LF");
    }
    return std::nullopt;
  }

  PayloadManifest manifest;
  bool haveLink = false;
  std::size_t lineNumber = 1;
  std::size_t position = kVersionLine.size();
  while (position < bytes.size()) {
    ++lineNumber;
    const std::size_t end = bytes.find('\n', position);
    if (end == std::string_view::npos) {
      error = LineFault(lineNumber, "does not end with LF");
      return std::nullopt;
    }
    const std::string_view line = bytes.substr(position, end - position);
    position = end + 1;
    if (!line.empty() && line.back() == '\r') {
      error = LineFault(lineNumber, "ends with CR; lines end with LF only");
      return std::nullopt;
    }
    const std::size_t fieldCount =
        1 + static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t'));
    const std::string_view kind = line.substr(0, line.find('\t'));
    std::size_t expected = 0;
    if (kind == kLinkKind || kind == kTargetKind) {
      expected = 2;
    } else if (kind == kFileKind) {
      expected = 3;
    } else {
      error = LineFault(lineNumber, "unknown record kind " + Quoted(kind));
      return std::nullopt;
    }
    if (fieldCount != expected) {
      error = LineFault(lineNumber, Quoted(kind) + " record has " + std::to_string(fieldCount) +
                                        " fields, not " + std::to_string(expected));
      return std::nullopt;
    }
    const std::vector<std::string_view> fields = SplitFields(line, fieldCount);
    if (kind == kLinkKind) {
      if (haveLink) {
        error = LineFault(lineNumber, "a second link record");
        return std::nullopt;
      }
      haveLink = true;
      manifest.linkAddress = fields[1];
    } else if (kind == kTargetKind) {
      // Counted before the record is kept: the limit bounds what is allocated.
      if (manifest.targets.size() >= kMostTargets) {
        error = LineFault(lineNumber, "more than " + std::to_string(kMostTargets) + " targets");
        return std::nullopt;
      }
      manifest.targets.emplace_back(fields[1]);
    } else {
      if (manifest.files.size() >= kMostPatchFiles) {
        error =
            LineFault(lineNumber, "more than " + std::to_string(kMostPatchFiles) + " patch files");
        return std::nullopt;
      }
      manifest.files.push_back({std::string(fields[1]), std::string(fields[2])});
    }
  }
  if (!haveLink) {
    error = "the manifest has no link record";
    return std::nullopt;
  }
  if (std::string fault = CheckManifest(manifest); !fault.empty()) {
    error = std::move(fault);
    return std::nullopt;
  }
  return manifest;
}

}  // namespace pbo::payload
