// Packing with every entry stored: each file's bytes follow the header unchanged.

#include <vector>

#include "archive_writer.hpp"
#include "operations.hpp"
#include "pack_folder.hpp"
#include "pack_plan.hpp"
#include "report.hpp"

namespace pbo {

namespace {

// Appends the blocks in table order, the order of the header's records. DataSize is already the
// final length of a stored entry, so unlike the compressed packer this one patches nothing into
// the header.
bool WriteStoredBlocks(FileSystem& fs, Reporter& reporter, const PackPlan& plan,
                       ArchiveWriter& writer) {
  std::vector<std::uint8_t> content;
  std::int64_t done = 0;
  for (const PboEntry& entry : plan.table) {
    if (entry.DataSize <= 0) continue;
    if (!ReadEntryContent(fs, reporter, plan, entry, entry.DataSize, content)) return false;
    if (!writer.Append(content.data(), content.size())) return false;
    // Files of 300, 0 and 700 bytes report 300 and then 1000 of 1000; the empty one is skipped
    // without a report.
    done += entry.DataSize;
    ReportProgress(reporter, done, plan.total);
  }
  return true;
}

}  // namespace

bool PackStored(FileSystem& fs, Reporter& reporter, const std::string& source,
                const std::string& destination) {
  return PackFolder(fs, reporter, source, destination, PackKind::kStored,
                    [&](const PackPlan& plan, ArchiveWriter& writer) {
                      return WriteStoredBlocks(fs, reporter, plan, writer);
                    });
}

}  // namespace pbo
