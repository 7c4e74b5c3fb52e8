#pragma once
// The frame both packers share: the plan (checks, walk, output name), the archive opened
// under the backup rule, the header, the packer's own data blocks, and the commit that
// makes the new archive final. Any failure rolls back and is reported once; no exception
// leaves it.

#include <string>

#include "archive_writer.hpp"
#include "function_ref.hpp"
#include "pack_plan.hpp"
#include "platform.hpp"

namespace pbo {

using BlockWriter = FunctionRef<bool(const PackPlan& plan, ArchiveWriter& writer)>;

bool PackFolder(FileSystem& fs, Reporter& reporter, const std::string& source,
                const std::string& destination, PackKind kind, BlockWriter writeBlocks);

}  // namespace pbo
