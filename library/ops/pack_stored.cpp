// Packing with every entry stored: each file's bytes follow the header unchanged.

#include <vector>

#include "archive_writer.hpp"
#include "guard.hpp"
#include "operations.hpp"
#include "pack_plan.hpp"
#include "report.hpp"

namespace pbo {

namespace {

bool WriteStoredBlocks(FileSystem& fs, Reporter& reporter, const PackPlan& plan,
                       ArchiveWriter& writer) {
  std::vector<std::uint8_t> content;
  std::int64_t done = 0;
  for (const PboEntry& entry : plan.table) {
    if (entry.DataSize <= 0) continue;
    if (!ReadEntryContent(fs, reporter, plan, entry, entry.DataSize, content)) return false;
    if (!writer.Append(content.data(), content.size())) return false;
    done += entry.DataSize;
    ReportProgress(reporter, done, plan.total);
  }
  return true;
}

bool Pack(FileSystem& fs, Reporter& reporter, const std::string& source,
          const std::string& destination) {
  PackPlan plan;
  if (!PlanPack(fs, reporter, source, destination, PackKind::kStored, plan)) return false;
  ArchiveWriter writer(fs, reporter, plan.outputPath);
  if (!writer.Open()) return false;
  const std::vector<std::uint8_t> header = WriteHeader(plan.table);
  return writer.Append(header.data(), header.size()) &&
         WriteStoredBlocks(fs, reporter, plan, writer) && writer.Commit();
}

}  // namespace

bool PackStored(FileSystem& fs, Reporter& reporter, const std::string& source,
                const std::string& destination) {
  return RunGuarded(reporter, source, [&] { return Pack(fs, reporter, source, destination); });
}

}  // namespace pbo
