// `pbo apply` with a runner that knows its archives: one version patched into the next,
// an archive already patched or of another version left as it was byte for byte, a damaged
// runner refused, a runner of the first manifest version still applied; `--check` judging
// each without writing anything.

#include <gtest/gtest.h>

#include "versioned_addon_fixture.hpp"

namespace pbo::tooltest {
namespace {

class ApplyVersionsTest : public VersionedAddonTest {
 protected:
  ToolRun Tool(const std::vector<std::string>& args) const override { return Run(args); }
};

TEST_F(ApplyVersionsTest, TurnsOneVersionIntoTheNextThenSaysAlreadyPatched) {
  ExpectAppliedAndThenAlreadyPatched();
}

TEST_F(ApplyVersionsTest, LeavesAnotherVersionAsItWasNamingItsDifferences) {
  ExpectAnotherVersionLeftAsItWas();
}

TEST_F(ApplyVersionsTest, RefusesARunnerWhosePayloadIsDamaged) {
  ExpectADamagedRunnerRefused();
}

TEST_F(ApplyVersionsTest, AppliesAVersion1Runner) {
  ExpectAVersion1RunnerApplied();
}

}  // namespace
}  // namespace pbo::tooltest
