// Packing with every entry compressed. The header is written first with each file's
// length as its DataSize; once an entry's block is written, its real length is patched
// into the header at the entry's DataSizeOffset.

#include <vector>

#include "archive_writer.hpp"
#include "encoder.hpp"
#include "operations.hpp"
#include "pack_folder.hpp"
#include "pack_plan.hpp"
#include "report.hpp"

namespace pbo {

namespace {

bool WriteCompressedBlocks(FileSystem& fs, Reporter& reporter, const PackPlan& plan,
                           ArchiveWriter& writer) {
  std::vector<std::uint8_t> content;
  std::int64_t done = 0;
  for (const PboEntry& entry : plan.table) {
    // An empty file keeps DataSize 0 and has no block, not even a checksum.
    if (entry.UnpackedSize <= 0) continue;
    if (!ReadEntryContent(fs, reporter, plan, entry, entry.UnpackedSize, content)) return false;
    const std::int64_t base = done;
    auto onGroup = [&](std::int32_t consumed) {
      done = base + consumed;
      if (done > 0 && done % 1000 == 0) ReportProgress(reporter, done, plan.total);
    };
    const std::vector<std::uint8_t> block = CompressEntry(content.data(), content.size(), onGroup);
    if (!writer.Append(block.data(), block.size())) return false;
    if (!writer.PatchLe32(static_cast<std::uint64_t>(entry.DataSizeOffset),
                          static_cast<std::uint32_t>(block.size()))) {
      return false;
    }
    done = base + entry.UnpackedSize;
    ReportProgress(reporter, done, plan.total);
  }
  return true;
}

}  // namespace

bool PackCompressed(FileSystem& fs, Reporter& reporter, const std::string& source,
                    const std::string& destination) {
  return PackFolder(fs, reporter, source, destination, PackKind::kCompressed,
                    [&](const PackPlan& plan, ArchiveWriter& writer) {
                      return WriteCompressedBlocks(fs, reporter, plan, writer);
                    });
}

}  // namespace pbo
