/*
 * Runs a pack as one guarded sequence: plan, open, header, data blocks, commit. The first step to
 * return false ends it, and the packers differ just in the writeBlocks they pass.
 */
#include "pack_folder.hpp"

#include <vector>

#include "guard.hpp"

namespace pbo {

bool PackFolder(FileSystem& fs, Reporter& reporter, const std::string& source,
                const std::string& destination, PackKind kind, BlockWriter writeBlocks) {
  return RunGuarded(reporter, source, [&] {
    PackPlan plan;
    if (!PlanPack(fs, reporter, source, destination, kind, plan)) return false;
    ArchiveWriter writer(fs, reporter, plan.outputPath);
    if (!writer.Open()) return false;
    const std::vector<std::uint8_t> header = WriteHeader(plan.table);
    // Commit comes last in the chain, so a failed append or block writer never reaches it.
    return writer.Append(header.data(), header.size()) && writeBlocks(plan, writer) &&
           writer.Commit();
  });
}

}  // namespace pbo
