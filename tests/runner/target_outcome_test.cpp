// The texts the runner shows about its targets' outcomes, and when the run's end needs a
// box at all: a run where each target is patched or already patched shows none.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "target_outcome.hpp"

namespace runner {
namespace {

// Checks the outcome texts as whole strings, so wording, target order and line breaks are all
// fixed by the expected values. Each SummaryCase row pairs a list of outcomes with the answer
// expected of NeedsSummary and, where that is true, the exact result of SummaryText. The
// OutcomeTextTest tests use no table and call the single-target text functions directly.
struct SummaryCase {
  const char* name;
  std::vector<TargetOutcome> outcomes;
  bool needsSummary;
  const char* text;  // the box's text when it is needed
};

class SummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryTest, ListsEveryTargetWhenOneIsLeftUnpatched) {
  const SummaryCase& c = GetParam();
  EXPECT_EQ(NeedsSummary(c.outcomes), c.needsSummary);
  // Rows that need no box never reach SummaryText, so their text is not compared with anything.
  if (c.needsSummary) {
    EXPECT_EQ(SummaryText(c.outcomes), c.text);
  }
}

// The row's name becomes part of the test's name, so it must be unique and hold no spaces or
// punctuation. EveryKind shows that patched targets are listed too once another was not, in the
// order given, and that the number shows only for kFailed: 4 gives "error code 4".
INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryTest,
    ::testing::Values(
        SummaryCase{"NoTargets", {}, false, ""},
        SummaryCase{"AllPatched",
                    {{"A.pbo", OutcomeKind::kPatched, 0}, {"B.pbo", OutcomeKind::kPatched, 0}},
                    false,
                    ""},
        SummaryCase{
            "PatchedAndAlreadyPatched",
            {{"A.pbo", OutcomeKind::kAlreadyPatched, 0}, {"B.pbo", OutcomeKind::kPatched, 0}},
            false,
            ""},
        SummaryCase{"OneSkipped",
                    {{"A.pbo", OutcomeKind::kSkipped, 0}},
                    true,
                    "Not every archive was patched:\r\nA.pbo: skipped (its file was not chosen)"},
        SummaryCase{"EveryKind",
                    {{"Torvik.pbo", OutcomeKind::kPatched, 0},
                     {"Brenna.pbo", OutcomeKind::kAlreadyPatched, 0},
                     {"Other.pbo", OutcomeKind::kAnotherVersion, 0},
                     {"Held.pbo", OutcomeKind::kFailed, 4},
                     {"Later.pbo", OutcomeKind::kSkipped, 0}},
                    true,
                    "Not every archive was patched:\r\n"
                    "Torvik.pbo: patched\r\n"
                    "Brenna.pbo: already patched\r\n"
                    "Other.pbo: another version, not changed\r\n"
                    "Held.pbo: failed (error code 4)\r\n"
                    "Later.pbo: skipped (its file was not chosen)"}),
    [](const ::testing::TestParamInfo<SummaryCase>& param) { return param.param.name; });

TEST(OutcomeTextTest, AnotherVersionNamesTheArchiveAndAtMostFiveDifferences) {
  const std::vector<std::string> seven = {"a differs", "b differs", "c is missing", "d is extra",
                                          "e differs", "f differs", "g is missing"};
  // Seven differences go in: the first five are listed in order, and the remaining 7 - 5 = 2
  // become "2 more".
  EXPECT_EQ(AnotherVersionText("Torvik.pbo", seven),
            "Torvik.pbo is not the version this patch was made for: a differs, b differs, "
            "c is missing, d is extra, e differs, 2 more\r\nNothing was changed.");
  EXPECT_EQ(AnotherVersionText("Torvik.pbo", {"scripts\\old.sqs is missing"}),
            "Torvik.pbo is not the version this patch was made for: scripts\\old.sqs is "
            "missing\r\nNothing was changed.");
}

TEST(OutcomeTextTest, AlreadyPatchedStatusNamesTheTarget) {
  // The "Status: " prefix is part of the returned text.
  EXPECT_EQ(AlreadyPatchedStatus("Torvik.pbo"), "Status: Already patched: Torvik.pbo");
}

}  // namespace
}  // namespace runner
