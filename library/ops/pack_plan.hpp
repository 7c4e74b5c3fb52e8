#pragma once
// The steps of a pack before anything on disk changes: the argument checks, the archive's
// name, and the walk that lists the folder's files with how each is packed.

#include <cstdint>
#include <string>
#include <vector>

#include "core/layout.hpp"
#include "operations.hpp"
#include "platform/platform.hpp"
#include "status.hpp"

namespace pbo {

struct PackPlan {
  std::string sourceRoot;            // the source folder without its trailing separator
  std::string outputPath;            // the archive to write
  EntryTable table;                  // in walk order, DataSizeOffset set for every entry
  std::vector<std::string> files;    // where each entry's file is, by table index
  std::vector<std::uint8_t> header;  // properties record (if any) and every entry record
  std::int64_t total = 0;            // content bytes to write, the progress total
};

// Checks the source and destination folders and every path the pack will use, tells the
// observer kStarted and kReadingEntries, walks the source folder and lays out the header.
Status PlanPack(FileSystem& fs, const std::string& source, const std::string& destination,
                const PackOptions& options, OperationObserver& observer, PackPlan& plan);

}  // namespace pbo
