#pragma once
// What became of each target of a run, and every text the runner shows about it: the
// status of an archive already patched, the box about an archive of another version, and
// the box at the end of a run that did not patch every target. Portable (no platform
// headers), so the texts are tested natively too.

#include <string>
#include <string_view>
#include <vector>

namespace runner {

enum class OutcomeKind {
  kPatched,         // laid over and packed
  kAlreadyPatched,  // held the patch's files already; left as it was
  kAnotherVersion,  // not the archive the patch was made for; left as it was
  kFailed,          // a step failed with `errorCode`; left as it was
  kSkipped,         // the player cancelled the target's open-file dialog
};

struct TargetOutcome {
  std::string target;  // the manifest's name, "Torvik.pbo"
  OutcomeKind kind = OutcomeKind::kSkipped;
  int errorCode = 0;  // kFailed only
};

// The status of an archive that holds the patch already: "Status: Already patched: X".
std::string AlreadyPatchedStatus(std::string_view target);

// The box about an archive that is not the one the patch was made for: its name, up to
// five of the differences and "N more", and that nothing was changed.
std::string AnotherVersionText(std::string_view target,
                               const std::vector<std::string>& differences);

// True when the run leaves some target neither patched nor already patched: the player
// is told which, in one box (SummaryText) at the end of the run.
bool NeedsSummary(const std::vector<TargetOutcome>& outcomes);

// One line per target in the order of the run, "Torvik.pbo: patched", under a line that
// says not every archive was patched.
std::string SummaryText(const std::vector<TargetOutcome>& outcomes);

// The summary box's caption.
inline constexpr char kSummaryCaption[] = "Patch not complete";

}  // namespace runner
