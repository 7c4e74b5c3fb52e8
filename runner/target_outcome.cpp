/*
 * Turns the recorded outcomes of a run's targets into the texts the player reads. NeedsSummary
 * decides from the whole list whether a closing box is due, and SummaryText builds that box,
 * taking the wording of each line from OutcomeWords. The functions keep no state between calls.
 */
#include "target_outcome.hpp"

#include "payload/target_check.hpp"

namespace runner {
namespace {

std::string OutcomeWords(const TargetOutcome& outcome) {
  switch (outcome.kind) {
    case OutcomeKind::kPatched:
      return "patched";
    case OutcomeKind::kAlreadyPatched:
      return "already patched";
    case OutcomeKind::kAnotherVersion:
      return "another version, not changed";
    case OutcomeKind::kFailed:
      return "failed (error code " + std::to_string(outcome.errorCode) + ")";
    case OutcomeKind::kSkipped:
      // Leaves for the return after the switch, so every path through the function yields a text.
      break;
  }
  return "skipped (its file was not chosen)";
}

}  // namespace

std::string AlreadyPatchedStatus(std::string_view target) {
  return "Status: Already patched: " + std::string(target);
}

std::string AnotherVersionText(std::string_view target,
                               const std::vector<std::string>& differences) {
  return std::string(target) + " is not the version this patch was made for: " +
         pbo::payload::DifferencesText(differences) + "\r\nNothing was changed.";
}

bool NeedsSummary(const std::vector<TargetOutcome>& outcomes) {
  for (const TargetOutcome& outcome : outcomes) {
    // One target of another kind settles the answer; an empty list gives false.
    if (outcome.kind != OutcomeKind::kPatched && outcome.kind != OutcomeKind::kAlreadyPatched) {
      return true;
    }
  }
  return false;
}

std::string SummaryText(const std::vector<TargetOutcome>& outcomes) {
  std::string text = "Not every archive was patched:";
  for (const TargetOutcome& outcome : outcomes) {
    // The break comes before each line, so the text ends without one.
    text += "\r\n" + outcome.target + ": " + OutcomeWords(outcome);
  }
  return text;
}

}  // namespace runner
