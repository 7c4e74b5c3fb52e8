#pragma once
// One archive patched in place, the procedure of the patch runner without its windows:
// the archive is unpacked into a temporary folder, judged (when the caller gives a judge),
// the patch's files are laid over the tree and the entries it takes out removed, and the
// tree is packed into the archive's place, the previous archive kept with ".bak". `pbo patch` lays
// a folder's files over it, `pbo apply` a runner's files held in memory; the rest is this one
// procedure.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ops/status.hpp"
#include "platform/platform.hpp"

namespace pbo::tool {

// What the archive is to the patch, judged on its unpacked tree before anything is laid
// over it.
enum class Judgement {
  kProceed,         // patch it
  kAlreadyPatched,  // the patch's result is there already: nothing is written
  kAnotherVersion,  // not the archive the patch was made for: nothing is written
  kFailed,          // the tree could not be judged; the judge reported why
};

struct JudgedTree {
  Judgement judgement = Judgement::kProceed;
  std::string differences;  // for kAnotherVersion: what differs, one line's tail
};

// Judges the unpacked `tree` (a folder path as the operations build them, absent for an
// archive of no entries). Called under the archive's lock, so the archive judged is the
// one patched.
using Judge = std::function<JudgedTree(FileSystem& fs, const std::string& tree)>;

// A 64-bit process holds any archive; a 32-bit one, with 2 GB of address space shared by
// the old archive, the new one read back and the buffers of the pack, up to 384 MB.
inline constexpr std::uint64_t kMostHeldArchiveBytes =
    sizeof(void*) >= 8 ? UINT64_MAX : std::uint64_t{384} << 20;

struct PatchSettings {
  unsigned jobs = 0;  // 0: one per processor
  bool quiet = false;
  // Every file packed compressed keeps its block; otherwise one whose block would not be
  // smaller than the file is stored.
  bool compressAll = false;
  Judge judge;  // none: every archive is patched
  // Entries taken out of the tree once the patch's files are laid over ('\'-separated,
  // each a safe entry name), letter case folded as the archive's names are; an absent one
  // is no fault.
  std::vector<std::string> remove;
  // The largest archive whose bytes are held from the first read to the swap, so that
  // the entries the patch leaves alone are copied from them as they are. A larger one is
  // remembered by its digest and every entry is packed anew: holding it while the new
  // archive is read back takes twice its size in address space, more than a 32-bit
  // process has for an archive of a gigabyte.
  std::uint64_t mostHeldArchiveBytes = kMostHeldArchiveBytes;
};

// Lays the patch's files over the unpacked `tree` (a folder path as the operations build
// them) and counts them in `laid`. A failure, or kInterrupted for a stop, leaves the
// archive as it was.
using LayOver = std::function<Status(FileSystem& fs, const std::string& tree, std::size_t& laid)>;

enum class PatchOutcome {
  kPatched,         // the new archive is in place, the previous one kept as .bak
  kAlreadyPatched,  // reported; nothing written, the archive and its .bak as they were
  kAnotherVersion,  // reported; nothing written, the archive and its .bak as they were
  kFailed,          // reported; the archive is as it was
  kInterrupted,     // a stop, reported; the archive is as it was
};

// Patches `archive`. Every failure is reported as error lines naming the archive, and so
// is another version (one line with its differences); the summary line, and the line of
// an archive already patched, is printed unless `settings.quiet`. A stop that comes once
// the new archive is in place is reported and the outcome is still kPatched.
PatchOutcome PatchArchive(FileSystem& fs, const std::string& archive, const LayOver& layOver,
                          const PatchSettings& settings);

}  // namespace pbo::tool
