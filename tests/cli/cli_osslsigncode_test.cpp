// A made runner signed for real, by Debian's osslsigncode with a certificate made for the
// run, applied by `pbo apply`: the result is the unsigned runner's, and a template signed
// the same way is refused by make-patch. Built only where openssl and osslsigncode are
// (tests/cli/CMakeLists.txt).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maker/runner_payload.hpp"
#include "signed_runner_support.hpp"

namespace pbo::tooltest {
namespace {

using SignedByToolTest = SyntheticRunnerTest;

// The templates a runner is made from here: the synthetic one, and the Windows builds'
// runner.exe where they are built (the test script builds them first).
std::vector<fs::path> Templates(const fs::path& synthetic) {
  std::vector<fs::path> templates = {synthetic};
  for (const char* build : {"win32", "win64"}) {
    const fs::path built = fs::path(PBO_SOURCE_DIR) / "build" / build / "bin" / "runner.exe";
    if (fs::exists(built)) templates.push_back(built);
  }
  return templates;
}

TEST_F(SignedByToolTest, ASignedRunnerAppliesAsTheUnsignedOne) {
  ASSERT_NO_FATAL_FAILURE(PackTargets());
  int made = 0;
  for (const fs::path& from : Templates(dir() / "template.exe")) {
    SCOPED_TRACE(from.string());
    const std::string n = std::to_string(++made);
    const std::string plain = "patch-" + n + ".exe";
    const std::string signedName = "signed-" + n + ".exe";
    ToolRun run =
        Run({"make-patch", "-q", "project/project.toml", "-o", plain, "--template", from.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string failed = SignRunner(dir() / plain, dir() / signedName, dir() / ("keys-" + n));
    ASSERT_EQ(failed, "");
    const Bytes signedRunner = ReadBytes(dir() / signedName);
    ASSERT_GT(signedRunner.size(), ReadBytes(dir() / plain).size());
    std::string error;
    const std::optional<maker::RunnerPayload> payload = maker::ReadRunner(signedRunner, error);
    ASSERT_TRUE(payload.has_value()) << error;
    EXPECT_TRUE(payload->signaturePresent);

    const fs::path byUnsigned = "unsigned-" + n;
    const fs::path bySigned = "signed-" + n;
    fs::copy(dir() / "game", dir() / byUnsigned);
    fs::copy(dir() / "game", dir() / bySigned);
    run = Run({"apply", "--check", signedName, (bySigned / "Torvik.pbo").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, signedName + ": signature: present, not verified\n" +
                           (bySigned / "Torvik.pbo").string() + ": ready to be patched\n");
    run = Run({"apply", "-q", plain, (byUnsigned / "Torvik.pbo").string(),
               (byUnsigned / "Brenna.pbo").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    run = Run({"apply", signedName, (bySigned / "Torvik.pbo").string(),
               (bySigned / "Brenna.pbo").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(signedName + ": signature: present, not verified\n"), std::string::npos)
        << run.out;
    // Entry by entry: a laid-over file's time stamp is the moment it was laid, so the two
    // archives' bytes may differ by a second.
    for (const char* base : {"Torvik", "Brenna"}) {
      SCOPED_TRACE(base);
      const std::string name = std::string(base) + ".pbo";
      EXPECT_FALSE(ReadBytes(dir() / byUnsigned / name) == ReadBytes(dir() / "game" / name))
          << "the unsigned runner changed nothing";
      for (const fs::path& folder : {byUnsigned, bySigned}) {
        ASSERT_EQ(
            Run({"unpack", "-q", (folder / name).string(), (folder / "check").string()}).exitCode,
            0);
      }
      const auto fromUnsigned = TreeContents(dir() / byUnsigned / "check" / base);
      EXPECT_FALSE(fromUnsigned.empty());
      EXPECT_TRUE(TreeContents(dir() / bySigned / "check" / base) == fromUnsigned);
    }
  }
}

TEST_F(SignedByToolTest, MakePatchRefusesATemplateSignedByTheTool) {
  const std::string failed =
      SignRunner(dir() / "template.exe", dir() / "signed-template.exe", dir() / "keys");
  ASSERT_EQ(failed, "");
  const ToolRun run = Run({"make-patch", "-q", "project/project.toml", "-o", "again.exe",
                           "--template", "signed-template.exe"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("signed-template.exe: not a program file this tool can edit: signed: "
                         "sign the result afterwards instead"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(dir() / "again.exe"));
}

}  // namespace
}  // namespace pbo::tooltest
