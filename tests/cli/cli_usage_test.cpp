// The command line itself: help, version, and exit code 2 for every misuse.

#include <gtest/gtest.h>

#include "tool_test_support.hpp"

namespace pbo::tooltest {
namespace {

// Runs the tool with tables of command lines and checks the exit code and where the text goes.
// Help and version must succeed and print to standard output; misuse must end with code 2 and one
// line on standard error.
class ToolUsageTest : public ToolTest {};

TEST_F(ToolUsageTest, HelpAndVersion) {
  struct Case {
    std::vector<std::string> args;
    std::string shown;
  };
  const Case cases[] = {
      {{"--help"}, "Subcommands:"},
      {{"--version"}, "pbo 1."},
      {{"list", "--help"}, "--json"},
      {{"unpack", "--help"}, "--stdout"},
      {{"pack", "--help"}, "--exclude"},
      {{"verify", "--help"}, "ARCHIVE"},
      {{"patch", "--help"}, "PATCHDIR"},
      // Each command that compresses can be told to keep every compressed block.
      {{"pack", "--help"}, "--compress-all"},
      {{"patch", "--help"}, "--compress-all"},
      {{"apply", "--help"}, "--compress-all"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Run(c.args);
    EXPECT_EQ(run.exitCode, 0) << c.args.front();
    EXPECT_NE(run.out.find(c.shown), std::string::npos) << run.out;
  }
}

TEST_F(ToolUsageTest, MisuseExitsWithTwoAndOneErrorLine) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"list"},
      {"list", "a", "b"},
      {"patch", "a.pbo"},
      {"unpack", "--only"},
      {"verify", "--nope", "x"},
  };
  for (const auto& args : cases) {
    const ToolRun run = Run(args);
    // The first case has no arguments, and front() on an empty vector is undefined, hence the
    // substitute label.
    EXPECT_EQ(run.exitCode, 2) << (args.empty() ? "(none)" : args.front());
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(run.err.rfind("pbo: ", 0), 0u) << run.err;
  }
}

}  // namespace
}  // namespace pbo::tooltest
