#pragma once
// The steps both packers share before anything on disk changes: the argument checks, the
// archive's name, and the walk that lists the folder's files in an EntryTable.

#include <cstdint>
#include <string>
#include <vector>

#include "layout.hpp"
#include "platform.hpp"

namespace pbo {

enum class PackKind { kStored, kCompressed };

struct PackPlan {
  std::string sourceRoot;  // the source folder without its trailing separator
  std::string outputPath;  // the archive to write
  EntryTable table;        // in walk order
  std::int64_t total = 0;  // content bytes to write, the progress total
};

// Checks the source and destination folders and every path the pack will use, sets the
// progress range, shows "read entries" and walks the source folder. On a refusal shows
// its error box and returns false; nothing on disk has changed then.
//
// The walk lists every file below the source, hidden, system and read-only ones too, in
// the order of the system's enumeration, a sub-folder's files at the sub-folder's place.
// A linked folder is not walked into (it may lead back up the tree or out of it); a
// linked file is packed as the file it leads to. When the archive is written inside the
// source folder, the archive it replaces and its backups are left out. More than 9999
// files, a name longer than 255 characters, or more than 2 GiB of content are refused.
bool PlanPack(FileSystem& fs, Reporter& reporter, const std::string& source,
              const std::string& destination, PackKind kind, PackPlan& plan);

// Reads the file of `entry` whole into `content`. A file that cannot be read, or whose
// length is no longer `expectedSize` (the length the header records), is a failure shown
// in an error box: the archive's header would disagree with its data.
bool ReadEntryContent(FileSystem& fs, Reporter& reporter, const PackPlan& plan,
                      const PboEntry& entry, std::int32_t expectedSize,
                      std::vector<std::uint8_t>& content);

}  // namespace pbo
