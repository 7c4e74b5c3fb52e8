#pragma once
// One archive patched in place, the procedure of the patch runner without its windows:
// the archive is unpacked into a temporary folder, the patch's files are laid over the
// tree, and the tree is packed into the archive's place, the previous archive kept with
// ".bak". `pbo patch` lays a folder's files over it, `pbo apply` a runner's files held
// in memory; the rest is this one procedure.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ops/status.hpp"
#include "platform/platform.hpp"

namespace pbo::tool {

struct PatchSettings {
  unsigned jobs = 0;  // 0: one per processor
  bool quiet = false;
};

// Lays the patch's files over the unpacked `tree` (a folder path as the operations build
// them) and counts them in `laid`. A failure, or kInterrupted for a stop, leaves the
// archive as it was.
using LayOver = std::function<Status(FileSystem& fs, const std::string& tree, std::size_t& laid)>;

enum class PatchOutcome {
  kPatched,      // the new archive is in place, the previous one kept as .bak
  kFailed,       // reported; the archive is as it was
  kInterrupted,  // a stop, reported; the archive is as it was
};

// Patches `archive`. Every failure is reported as error lines naming the archive; the
// summary line is printed unless `settings.quiet`. A stop that comes once the new archive
// is in place is reported and the outcome is still kPatched.
PatchOutcome PatchArchive(FileSystem& fs, const std::string& archive, const LayOver& layOver,
                          const PatchSettings& settings);

}  // namespace pbo::tool
