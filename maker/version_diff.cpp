/*
 * Reads the entries of one archive version, orders patch paths and words the summary of a patch.
 * ReadVersionEntries stops at the first fault, by which time `each` has already had the entries
 * before it, so a caller has to drop what it gathered when a message comes back. The other two
 * functions work on their arguments alone and touch no archive.
 */
#include "version_diff.hpp"

#include <algorithm>
#include <map>
#include <vector>

#include "core/archive_index.hpp"
#include "core/entry_content.hpp"
#include "core/names.hpp"
#include "core/sha1.hpp"

namespace pbo::maker {

std::string ReadVersionEntries(std::span<const std::uint8_t> archive,
                               const VersionEntryReader& each) {
  const ArchiveIndex index = ReadArchiveIndex(archive.data(), archive.size());
  if (index.status != IndexStatus::kOk) {
    return std::string("not an archive this tool reads: ") + DescribeIndexStatus(index.status);
  }
  std::map<std::string, std::string> seen;  // folded name -> the name as stored
  std::vector<std::uint8_t> storage;        // the one decoded entry held
  for (const IndexedEntry& item : index.entries) {
    const std::string& name = item.entry.Name;
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
      return "the entry name \"" + name + "\" holds a control character";
    }
    // Done before the content is read, so a name clash is reported without decoding the second
    // entry.
    const auto [earlier, first] = seen.emplace(FoldedName(name), name);
    if (!first) {
      return name + ": the same name as " + earlier->second +
             " once letter case is ignored, as Windows ignores it";
    }
    // `storage` is used again for the next entry, so `content` has to be used up within this turn
    // of the loop.
    const ContentResult content = ReadEntryContent(archive.data(), archive.size(), item, storage);
    if (content.status != ContentStatus::kOk) {
      return name + ": " + DescribeContentProblem(content);
    }
    payload::BaseEntry entry{name, content.size, ComputeSha1(content.data, content.size)};
    each(entry, std::span<const std::uint8_t>(content.data, content.size));
  }
  return {};
}

bool WalkedBefore(std::string_view a, std::string_view b) noexcept {
  while (true) {
    const std::size_t cutA = a.find('\\');
    const std::size_t cutB = b.find('\\');
    const std::string_view partA = a.substr(0, cutA);
    const std::string_view partB = b.substr(0, cutB);
    // The first differing component decides: "a\x" against "a.txt" compares "a" with "a.txt", not
    // '\' with '.'. Equal paths run on to their common end, where neither comes first.
    if (partA != partB) return ListedBefore(partA, partB);
    if (cutA == std::string_view::npos || cutB == std::string_view::npos) {
      // One path ends where the other goes on: the shorter first (a file and a folder of
      // one name cannot both stand in a tree).
      return cutA == std::string_view::npos && cutB != std::string_view::npos;
    }
    a.remove_prefix(cutA + 1);
    b.remove_prefix(cutB + 1);
  }
}

std::string SummaryLine(const VersionCounts& counts) {
  return counts.archive + ": " + std::to_string(counts.changed) + " changed, " +
         std::to_string(counts.added) + " added, " + std::to_string(counts.removed) + " removed, " +
         std::to_string(counts.unchanged) + " unchanged";
}

}  // namespace pbo::maker
