#pragma once
// The pieces of a patch made from two versions of an archive: every entry of a version
// read with its digest, the order a target's files are numbered in, and the line that
// sums up what the patch does to its archive.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "payload/manifest.hpp"

namespace pbo::maker {

// Hands over one entry of a version: its stored name, size and digest, and its content
// (valid only during the call).
using VersionEntryReader =
    std::function<void(const payload::BaseEntry& entry, std::span<const std::uint8_t> content)>;

// Reads every entry of the archive `archive` through the library's reader, decoding each
// one in turn: only one decoded entry is held at a time (a stored entry's content is read
// where it lies). Empty when every entry was read; else one line naming the first fault: a
// header that cannot be read, an entry that is damaged, cut short or fails its checksum, a
// name that holds a control character, or two names equal once letter case is folded (one
// of them would be lost on Windows, and a recorded base names each entry once).
std::string ReadVersionEntries(std::span<const std::uint8_t> archive,
                               const VersionEntryReader& each);

// True when patch path `a` comes before `b` in the order a folder walk lists their files:
// component by component, each pair compared as pbo::ListedBefore compares the items of
// one folder (so "a\x.txt" comes before "a.txt", the folder "a" being a prefix of it).
bool WalkedBefore(std::string_view a, std::string_view b) noexcept;

// What a patch made from a recorded base does to its archive, counted once the project's
// `files` and `remove` are applied to what the two versions gave: `changed` the base's
// entries the patch writes with other bytes, `added` the files it writes that the base did
// not hold, `removed` the removals it carries (those of `remove` naming no entry of the
// base included: each is taken out wherever it stands), `unchanged` the base's entries
// left as they are (a file written with the base's very bytes among them).
struct VersionCounts {
  std::string archive;  // "Torvik.pbo", as the project names it
  std::size_t changed = 0;
  std::size_t added = 0;
  std::size_t removed = 0;
  std::size_t unchanged = 0;
  bool operator==(const VersionCounts&) const = default;
};

// "Torvik.pbo: 3 changed, 1 added, 2 removed, 245 unchanged".
std::string SummaryLine(const VersionCounts& counts);

}  // namespace pbo::maker
