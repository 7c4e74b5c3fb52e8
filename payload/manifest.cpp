/*
 * Writes, checks and reads the text manifest of a patch: a version line, then tab-separated
 * records that end in LF. ReadManifest goes line by line, checks the number of fields for the
 * record's kind, fills a PayloadManifest and lets CheckManifest judge the records against each
 * other. WriteManifest checks nothing, so a manifest built by hand needs CheckManifest first.
 * `details` runs parallel to `targets`, item i describing target i, which is why the targets come
 * before their details in the text. Duplicates are looked for among folded names, so letter case
 * does not tell two names apart.
 */
#include "manifest.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "core/names.hpp"

namespace pbo::payload {
namespace {

constexpr std::string_view kFormatName = "pbo-payload ";
constexpr std::string_view kLinkKind = "link";
constexpr std::string_view kTargetKind = "target";
constexpr std::string_view kFileKind = "file";
constexpr std::string_view kBaseKind = "base";
constexpr std::string_view kEntryKind = "entry";
constexpr std::string_view kRemoveKind = "remove";
constexpr std::size_t kDigestDigits = 40;
constexpr std::size_t kMostSizeDigits = 20;  // 2^64 - 1 has 20

std::string VersionLine(int version) {
  return std::string(kFormatName) + std::to_string(version) + "\n";
}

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
  // Has to come first: name.back() below needs at least one character.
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

// An upper bound on the length of WriteManifest's text, used to reserve memory and to hold the
// size limit. The small numbers count the tabs and the LF: an entry line has four tabs and one LF,
// so 5. A size is counted as 20 digits whatever its value, so the real text may be shorter. A
// change to the lines written has to be made here too.
std::size_t WrittenSize(const PayloadManifest& manifest) noexcept {
  std::size_t size =
      VersionLine(kManifestVersion).size() + kLinkKind.size() + 2 + manifest.linkAddress.size();
  for (const std::string& target : manifest.targets) size += kTargetKind.size() + 2 + target.size();
  for (const PatchFileRecord& file : manifest.files) {
    size +=
        kFileKind.size() + 4 + file.resourceName.size() + file.relativePath.size() + kDigestDigits;
  }
  for (std::size_t i = 0; i < manifest.details.size() && i < manifest.targets.size(); ++i) {
    const std::size_t target = manifest.targets[i].size();
    const TargetDetails& details = manifest.details[i];
    if (details.hasBase) size += kBaseKind.size() + 2 + target;
    for (const BaseEntry& entry : details.base) {
      size += kEntryKind.size() + 5 + target + entry.name.size() + kMostSizeDigits + kDigestDigits;
    }
    for (const std::string& name : details.remove) {
      size += kRemoveKind.size() + 3 + target + name.size();
    }
  }
  return size;
}

int HexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<Sha1Digest> ParseDigest(std::string_view text) {
  if (text.size() != kDigestDigits) return std::nullopt;
  Sha1Digest digest{};
  // Two digits give one byte, the high one first: "a7" is 10 * 16 + 7 = 167.
  for (std::size_t i = 0; i < digest.size(); ++i) {
    const int high = HexValue(text[2 * i]);
    const int low = HexValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    digest[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return digest;
}

// Decimal digits only, no sign, no leading zero (but "0"), within 64 bits.
std::optional<std::uint64_t> ParseSize(std::string_view text) {
  if (text.empty() || text.size() > kMostSizeDigits) return std::nullopt;
  if (text.size() > 1 && text[0] == '0') return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so nothing wraps. After 1844674407370955161 the digit 5 gives
    // exactly 2^64 - 1 and passes, while for 6 the bound drops to 1844674407370955160 and the text
    // is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Empty when `path` is a '\'-separated path of sound components, else what is wrong.
std::string PathFault(std::string_view path, std::size_t& components) {
  components = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t separator = path.find('\\', start);
    // With no separator left the length is npos, which takes the rest. A leading, doubled or
    // trailing '\' leaves an empty component, which ComponentFault refuses.
    const std::string_view component =
        path.substr(start, separator == std::string_view::npos ? separator : separator - start);
    if (std::string fault = ComponentFault(component); !fault.empty()) return fault;
    ++components;
    if (separator == std::string_view::npos) return {};
    start = separator + 1;
  }
}

// The fields of one line (without its LF) that has `count` of them: split at its tabs.
// Counted first, so a line of nothing but tabs allocates nothing per tab.
std::vector<std::string_view> SplitFields(std::string_view line, std::size_t count) {
  std::vector<std::string_view> fields;
  fields.reserve(count);
  std::size_t start = 0;
  // `count` has to be one more than the number of tabs. With fewer tabs find gives npos, `tab + 1`
  // wraps to 0 and the line would be split again from its start. The fields are views into `line`,
  // valid only as long as its bytes are.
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

const TargetDetails& PayloadManifest::DetailsOf(std::size_t index) const {
  // Static, so the reference returned for a target without details stays valid; a reference into
  // `details` lasts only until that list changes.
  static const TargetDetails kNone;
  return index < details.size() ? details[index] : kNone;
}

// The text is in the current version, whatever `manifest.version` says. The records come in an
// order ReadManifest accepts: targets before any details, and a target's base line before its
// entries.
std::string WriteManifest(const PayloadManifest& manifest) {
  std::string text;
  text.reserve(WrittenSize(manifest));
  text += VersionLine(kManifestVersion);
  text.append(kLinkKind).append("\t").append(manifest.linkAddress).append("\n");
  for (const std::string& target : manifest.targets) {
    text.append(kTargetKind).append("\t").append(target).append("\n");
  }
  for (const PatchFileRecord& file : manifest.files) {
    text.append(kFileKind).append("\t").append(file.resourceName).append("\t");
    text.append(file.relativePath).append("\t");
    text.append(ToHex(file.sha1.value_or(Sha1Digest{}))).append("\n");
  }
  for (std::size_t i = 0; i < manifest.details.size(); ++i) {
    // Needs `details` to be no longer than `targets`, which CheckManifest makes sure of.
    const std::string& target = manifest.targets[i];
    const TargetDetails& details = manifest.details[i];
    if (details.hasBase) text.append(kBaseKind).append("\t").append(target).append("\n");
    for (const BaseEntry& entry : details.base) {
      text.append(kEntryKind).append("\t").append(target).append("\t").append(entry.name);
      text.append("\t").append(std::to_string(entry.size)).append("\t");
      text.append(ToHex(entry.sha1)).append("\n");
    }
    for (const std::string& name : details.remove) {
      text.append(kRemoveKind).append("\t").append(target).append("\t").append(name);
      text.append("\n");
    }
  }
  return text;
}

namespace {

// The index of the target whose base name is `top` (folded); bases.size() when none.
std::size_t OwnerOf(const std::vector<std::string>& bases, std::string_view top) {
  const std::string folded = FoldedName(top);
  for (std::size_t i = 0; i < bases.size(); ++i) {
    if (bases[i] == folded) return i;
  }
  return bases.size();
}

// Checks the per-target details for CheckManifest. `paths` and `bases` must be complete and folded
// by now, or a removal that clashes with a written file would go unseen. Targets that have
// removals are marked in `targetUsed`.
std::string CheckDetails(const PayloadManifest& manifest, const std::set<std::string>& paths,
                         const std::vector<std::string>& bases, std::vector<bool>& targetUsed) {
  // Having no details at all is valid, as in a version 1 manifest; otherwise there must be one
  // item per target, even an empty one, as the index ties the two lists together.
  if (manifest.details.empty()) return {};
  if (manifest.details.size() != manifest.targets.size()) {
    return "details for " + std::to_string(manifest.details.size()) + " targets, not " +
           std::to_string(manifest.targets.size());
  }
  std::size_t baseEntries = 0;
  std::size_t removals = 0;
  for (std::size_t i = 0; i < manifest.details.size(); ++i) {
    const TargetDetails& details = manifest.details[i];
    const std::string& target = manifest.targets[i];
    // The sums run over all targets, as the counters in ReadManifest do, and are tested before
    // this target's names are copied into a set.
    baseEntries += details.base.size();
    removals += details.remove.size();
    if (baseEntries > kMostBaseEntries) {
      return "more than " + std::to_string(kMostBaseEntries) + " base entries";
    }
    if (removals > kMostRemovals) return "more than " + std::to_string(kMostRemovals) + " removals";
    if (!details.hasBase && !details.base.empty()) {
      return "target " + Quoted(target) + " lists base entries without a base";
    }
    std::set<std::string> names;
    for (const BaseEntry& entry : details.base) {
      // A stored name is recorded as the archive holds it; only what the text cannot carry
      // is refused.
      if (entry.name.empty() || HasControl(entry.name)) {
        return "base entry " + Quoted(entry.name) + " of " + Quoted(target) +
               " is empty or holds a control character";
      }
      if (!names.insert(FoldedName(entry.name)).second) {
        return "base entry " + Quoted(entry.name) + " of " + Quoted(target) + " is named twice";
      }
    }
    std::set<std::string> removed;
    for (const std::string& name : details.remove) {
      std::size_t components = 0;
      if (const std::string fault = PathFault(name, components); !fault.empty()) {
        return "removal " + Quoted(name) + " of " + Quoted(target) + " has " + fault;
      }
      // A removal is given relative to the target's folder, while a file's path begins with that
      // folder. With the base "torvik", the removal "data\x.txt" becomes "torvik\data\x.txt" and
      // so meets the path of a file written there.
      const std::string folded = FoldedName(bases[i] + "\\" + name);
      if (paths.count(folded) != 0) {
        return "removal " + Quoted(name) + " of " + Quoted(target) +
               " is also a file the patch writes";
      }
      if (!removed.insert(folded).second) {
        return "removal " + Quoted(name) + " of " + Quoted(target) + " is named twice";
      }
    }
    // A recorded base alone does not make a target used: without a file or a removal the patch
    // would do nothing to it.
    if (!details.remove.empty()) targetUsed[i] = true;
  }
  return {};
}

}  // namespace

// Empty when the manifest is sound, else the first fault. The steps depend on each other: the
// targets give the folded base names, the files are matched to those and fill `paths`, and the
// removals are then held against `paths`. The counts of targets and files are tested first, to
// bound the work.
std::string CheckManifest(const PayloadManifest& manifest) {
  if (manifest.targets.size() > kMostTargets) {
    return "more than " + std::to_string(kMostTargets) + " targets";
  }
  if (manifest.files.size() > kMostPatchFiles) {
    return "more than " + std::to_string(kMostPatchFiles) + " patch files";
  }
  // A tab or LF in it would be read back as a further field or line.
  if (HasControl(manifest.linkAddress)) return "the link address holds a control character";

  // Folded base names: two targets sharing one would share one folder of patch files.
  std::vector<std::string> bases;
  for (const std::string& target : manifest.targets) {
    if (const std::string fault = ComponentFault(target); !fault.empty()) {
      return "target " + Quoted(target) + " is not a bare name: " + fault;
    }
    // The base name is the folder of the target's files, so it has to be sound on its own: "a
    // .pbo" passes the check above, but its base "a " ends in a blank.
    std::string base = FoldedName(WithoutExtension(target));
    if (!ComponentFault(base).empty()) {
      return "target " + Quoted(target) + " is not a bare name: its base name is unusable";
    }
    for (const std::string& other : bases) {
      if (other == base) return "target " + Quoted(target) + " duplicates another target's folder";
    }
    bases.push_back(std::move(base));
  }

  std::vector<bool> targetUsed(bases.size(), false);
  std::set<std::string> resourceNames;
  std::set<std::string> paths;
  for (const PatchFileRecord& file : manifest.files) {
    if (!IsResourceName(file.resourceName)) {
      return "resource name " + Quoted(file.resourceName) +
             " is not letters, digits and '_' with at least one letter";
    }
    // Windows finds resources by name without regard to letter case, so "File1" and "FILE1" would
    // be one resource.
    if (!resourceNames.insert(FoldedName(file.resourceName)).second) {
      return "duplicate resource name " + Quoted(file.resourceName);
    }
    const std::string& path = file.relativePath;
    // `sha1` is optional because version 1 has no digests; from version 2 on it is required.
    if (manifest.version >= 2 && !file.sha1) return "file " + Quoted(path) + " has no SHA-1";
    std::size_t components = 0;
    if (const std::string fault = PathFault(path, components); !fault.empty()) {
      return "path " + Quoted(path) + " has " + fault;
    }
    // The first component names the target's folder: "Torvik\a.txt" belongs to the target with the
    // base "torvik". A path without '\' is taken whole by substr, and the count of components
    // refuses it even when it equals a base.
    const std::size_t owner = OwnerOf(bases, path.substr(0, path.find('\\')));
    if (components < 2 || owner == bases.size()) {
      return "file " + Quoted(path) + " lies outside every target's folder";
    }
    if (!paths.insert(FoldedName(path)).second) return "duplicate path " + Quoted(path);
    targetUsed[owner] = true;
  }
  // Removals are checked against the files' paths with the target's folded base name in
  // front, as the files' paths are kept.
  if (std::string fault = CheckDetails(manifest, paths, bases, targetUsed); !fault.empty()) {
    return fault;
  }
  for (std::size_t i = 0; i < bases.size(); ++i) {
    if (!targetUsed[i]) {
      return "target " + Quoted(manifest.targets[i]) +
             (manifest.details.empty() ? " has no files" : " has neither files nor removals");
    }
  }
  // Comes last, when the details are known to match the targets. WrittenSize does not count too
  // little, so what passes here also fits the limit ReadManifest sets.
  if (WrittenSize(manifest) > kMostManifestBytes) {
    return "the manifest would be larger than " + std::to_string(kMostManifestBytes) + " bytes";
  }
  return {};
}

namespace {

// The number of fields a record of `kind` has in `version`; 0 for an unknown kind.
std::size_t FieldsOf(std::string_view kind, int version) {
  // The kind itself counts as a field, so "link" and its address make 2. From version 2 on a file
  // record has its digest as the fourth field; the base, entry and remove kinds are unknown in
  // version 1.
  if (kind == kLinkKind || kind == kTargetKind) return 2;
  if (kind == kFileKind) return version == 1 ? 3 : 4;
  if (version == 1) return 0;
  if (kind == kBaseKind) return 2;
  if (kind == kEntryKind) return 5;
  if (kind == kRemoveKind) return 3;
  return 0;
}

// Reads the version line; the version, or 0 with `error` set.
int ReadVersionLine(std::string_view bytes, std::string& error) {
  const std::size_t end = bytes.find('\n');
  // Without an LF, `end` is npos and the whole text is taken as the first line, so a foreign file
  // is reported as no manifest rather than as a line without an end.
  const std::string_view first = bytes.substr(0, end);
  if (first.substr(0, kFormatName.size()) != kFormatName) {
    error = "not a payload manifest: the first line is not 'pbo-payload " +
            std::to_string(kManifestVersion) + "'";
    return 0;
  }
  const std::string_view version = first.substr(kFormatName.size());
  for (int known = kOldestManifestVersion; known <= kManifestVersion; ++known) {
    if (version != std::to_string(known)) continue;
    if (end == std::string_view::npos) {
      error = LineFault(1, "does not end with LF");
      return 0;
    }
    return known;
  }
  error = "manifest version " + Quoted(version) + " is not a version this program reads (" +
          std::to_string(kOldestManifestVersion) + " to " + std::to_string(kManifestVersion) + ")";
  return 0;
}

}  // namespace

// `error` is emptied at the start and set on each failure; a message from the loop carries its
// line number. The form of a record is judged while reading, and what depends on several records
// is mostly left to CheckManifest at the end.
std::optional<PayloadManifest> ReadManifest(std::string_view bytes, std::string& error) {
  error.clear();
  if (bytes.size() > kMostManifestBytes) {
    error = "the manifest is larger than " + std::to_string(kMostManifestBytes) + " bytes";
    return std::nullopt;
  }
  const int version = ReadVersionLine(bytes, error);
  if (version == 0) return std::nullopt;

  PayloadManifest manifest;
  manifest.version = version;
  bool haveLink = false;
  std::size_t lineNumber = 1;
  // ReadVersionLine has made sure of an LF, so find cannot give npos here.
  std::size_t position = bytes.find('\n') + 1;
  std::size_t baseEntries = 0;
  std::size_t removals = 0;
  const auto fail = [&](const std::string& what) {
    error = LineFault(lineNumber, what);
    return std::nullopt;
  };
  // The details of the target a record names; nullptr when no earlier target line has it.
  const auto detailsFor = [&](std::string_view target) -> TargetDetails* {
    // The name has to be spelled as in the target line, letter case included.
    for (std::size_t i = 0; i < manifest.targets.size(); ++i) {
      if (manifest.targets[i] == target) {
        // The first such record gives each target its details. From then on target records are
        // refused, so later calls keep the size and the items do not move.
        manifest.details.resize(manifest.targets.size());
        return &manifest.details[i];
      }
    }
    return nullptr;
  };
  while (position < bytes.size()) {
    ++lineNumber;
    const std::size_t end = bytes.find('\n', position);
    if (end == std::string_view::npos) return fail("does not end with LF");
    const std::string_view line = bytes.substr(position, end - position);
    position = end + 1;
    if (!line.empty() && line.back() == '\r') return fail("ends with CR; lines end with LF only");
    const std::size_t fieldCount =
        1 + static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t'));
    const std::string_view kind = line.substr(0, line.find('\t'));
    // 0 covers both a misspelt kind and one this version does not have. The exact count has to be
    // settled before SplitFields, which relies on it.
    const std::size_t expected = FieldsOf(kind, version);
    if (expected == 0) return fail("unknown record kind " + Quoted(kind));
    if (fieldCount != expected) {
      return fail(Quoted(kind) + " record has " + std::to_string(fieldCount) + " fields, not " +
                  std::to_string(expected));
    }
    const std::vector<std::string_view> fields = SplitFields(line, fieldCount);
    if (kind == kLinkKind) {
      if (haveLink) return fail("a second link record");
      haveLink = true;
      manifest.linkAddress = fields[1];
    } else if (kind == kTargetKind) {
      // Counted before the record is kept: the limit bounds what is allocated.
      if (manifest.targets.size() >= kMostTargets) {
        return fail("more than " + std::to_string(kMostTargets) + " targets");
      }
      // Details are held per target; a target after them would shift no record.
      if (!manifest.details.empty()) return fail("a target record after the targets' details");
      manifest.targets.emplace_back(fields[1]);
    } else if (kind == kFileKind) {
      if (manifest.files.size() >= kMostPatchFiles) {
        return fail("more than " + std::to_string(kMostPatchFiles) + " patch files");
      }
      PatchFileRecord record{std::string(fields[1]), std::string(fields[2])};
      if (version >= 2) {
        record.sha1 = ParseDigest(fields[3]);
        if (!record.sha1) return fail("the file's SHA-1 is not 40 lowercase hex digits");
      }
      manifest.files.push_back(std::move(record));
    } else {
      TargetDetails* details = detailsFor(fields[1]);
      if (details == nullptr) return fail(Quoted(kind) + " record names no earlier target");
      if (kind == kBaseKind) {
        if (details->hasBase) return fail("a second base record for " + Quoted(fields[1]));
        // Kept apart from the entries, so that a recorded base with none can be told from no base.
        details->hasBase = true;
      } else if (kind == kEntryKind) {
        if (!details->hasBase) return fail("an entry record before its target's base record");
        if (++baseEntries > kMostBaseEntries) {
          return fail("more than " + std::to_string(kMostBaseEntries) + " base entries");
        }
        const std::optional<std::uint64_t> size = ParseSize(fields[3]);
        if (!size) return fail("the entry's size is not a decimal number");
        const std::optional<Sha1Digest> sha1 = ParseDigest(fields[4]);
        if (!sha1) return fail("the entry's SHA-1 is not 40 lowercase hex digits");
        details->base.push_back({std::string(fields[2]), *size, *sha1});
      } else {
        if (++removals > kMostRemovals) {
          return fail("more than " + std::to_string(kMostRemovals) + " removals");
        }
        // A removal needs no base record. Its path is checked only in CheckManifest, once the
        // files it could clash with are known.
        details->remove.emplace_back(fields[2]);
      }
    }
  }
  // The record must be there, but its address may be empty: "link", a tab and an LF already make
  // two fields.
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
