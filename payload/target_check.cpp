/*
 * Judges a target's archive against the manifest in two steps that share one index of folded
 * names. ClassifyTarget first tests whether the patch's result is already in place, and only when
 * it is not does it compare the entries with the recorded base, if there is one. Both steps draw
 * on the same digest cache, so content hashed for the first is not hashed again for the second.
 * DifferencesText then shortens the differences found into one line.
 */
#include "target_check.hpp"

#include <map>
#include <utility>

#include "core/names.hpp"

namespace pbo::payload {
namespace {

// The present entries by folded name. Two names folding alike cannot both be unpacked on
// a system that ignores letter case; the first is the one compared.
std::map<std::string, std::size_t> ByFoldedName(const std::vector<PresentEntry>& present) {
  std::map<std::string, std::size_t> byName;
  // emplace leaves an existing key alone, which is what keeps the first index; assigning through
  // operator[] would keep the last.
  for (std::size_t i = 0; i < present.size(); ++i) byName.emplace(FoldedName(present[i].name), i);
  return byName;
}

// Asks for each present entry's digest at most once.
class Digests {
 public:
  Digests(std::size_t count, const DigestOfPresent& digestOf)
      : known_(count), asked_(count, false), digestOf_(digestOf) {}

  bool Matches(std::size_t index, const Sha1Digest& expected) {
    if (!asked_[index]) {
      // Kept apart from known_, because a failed read leaves known_ empty and must not be tried
      // again.
      asked_[index] = true;
      known_[index] = digestOf_(index);
    }
    return known_[index] && *known_[index] == expected;
  }

 private:
  std::vector<std::optional<Sha1Digest>> known_;
  std::vector<bool> asked_;
  // A reference, so the callable must outlive this object; ClassifyTarget's own parameter does.
  const DigestOfPresent& digestOf_;
};

bool IsAlreadyPatched(const PayloadManifest& manifest, std::size_t target,
                      std::span<const Sha1Digest> fileDigests,
                      const std::map<std::string, std::size_t>& byName, Digests& digests) {
  const std::string_view base = WithoutExtension(manifest.targets[target]);
  for (std::size_t i = 0; i < manifest.files.size(); ++i) {
    const std::string_view path = manifest.files[i].relativePath;
    // Files of other targets are passed over, but i still counts them, since fileDigests runs
    // parallel to the whole list.
    if (!SameName(path.substr(0, path.find('\\')), base)) continue;
    const auto found = byName.find(FoldedName(InsideTarget(path)));
    if (found == byName.end() || i >= fileDigests.size()) return false;
    if (!digests.Matches(found->second, fileDigests[i])) return false;
  }
  // For a target with removals and no files the loop above checks nothing, and this one alone
  // decides.
  for (const std::string& name : manifest.DetailsOf(target).remove) {
    if (byName.count(FoldedName(name)) != 0) return false;
  }
  return true;
}

std::vector<std::string> BaseDifferences(const std::vector<BaseEntry>& base,
                                         const std::vector<PresentEntry>& present,
                                         const std::map<std::string, std::size_t>& byName,
                                         Digests& digests) {
  std::vector<std::string> differences;
  std::vector<bool> inBase(present.size(), false);
  for (const BaseEntry& entry : base) {
    const auto found = byName.find(FoldedName(entry.name));
    if (found == byName.end()) {
      differences.push_back(entry.name + " is missing");
      continue;
    }
    // Marked before the comparison, so an entry that differs is not reported as extra too.
    inBase[found->second] = true;
    // The size settles most differences without reading the content.
    if (present[found->second].size != entry.size || !digests.Matches(found->second, entry.sha1)) {
      differences.push_back(entry.name + " differs");
    }
  }
  for (std::size_t i = 0; i < present.size(); ++i) {
    // at() cannot throw here, as byName was built from these same names.
    if (inBase[i] || byName.at(FoldedName(present[i].name)) != i) continue;
    differences.push_back(present[i].name + " is extra");
  }
  return differences;
}

}  // namespace

std::string_view InsideTarget(std::string_view relativePath) {
  const std::size_t separator = relativePath.find('\\');
  return separator == std::string_view::npos ? std::string_view()
                                             : relativePath.substr(separator + 1);
}

TargetVerdict ClassifyTarget(const PayloadManifest& manifest, std::size_t target,
                             std::span<const Sha1Digest> fileDigests,
                             const std::vector<PresentEntry>& present,
                             const DigestOfPresent& digestOf) {
  const std::map<std::string, std::size_t> byName = ByFoldedName(present);
  Digests digests(present.size(), digestOf);
  TargetVerdict verdict;
  if (IsAlreadyPatched(manifest, target, fileDigests, byName, digests)) {
    verdict.state = TargetState::kAlreadyPatched;
    return verdict;
  }
  const TargetDetails& details = manifest.DetailsOf(target);
  // Without a recorded base the verdict keeps its default, kReady.
  if (!details.hasBase) return verdict;
  verdict.differences = BaseDifferences(details.base, present, byName, digests);
  if (!verdict.differences.empty()) verdict.state = TargetState::kAnotherVersion;
  return verdict;
}

std::string DifferencesText(const std::vector<std::string>& differences, std::size_t most) {
  std::string text;
  for (std::size_t i = 0; i < differences.size() && i < most; ++i) {
    if (!text.empty()) text += ", ";
    text += differences[i];
  }
  // With 8 differences and most = 5, the loop joins five and this adds ", 3 more"; with exactly 5
  // nothing is added.
  if (differences.size() > most) {
    text += ", " + std::to_string(differences.size() - most) + " more";
  }
  return text;
}

}  // namespace pbo::payload
