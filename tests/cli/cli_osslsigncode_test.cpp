// A made runner signed for real, by Debian's osslsigncode with a certificate made for the
// run, applied by `pbo apply`: the result is the unsigned runner's, and a template signed
// the same way is refused by make-patch. Built only where openssl and osslsigncode are
// (tests/cli/CMakeLists.txt).

#include <gtest/gtest.h>

#include <string>

#include "maker/runner_payload.hpp"
#include "signed_runner_support.hpp"

namespace pbo::tooltest {
namespace {

using SignedByToolTest = SyntheticRunnerTest;

TEST_F(SignedByToolTest, ASignedRunnerAppliesAsTheUnsignedOne) {
  const std::string failed = SignRunner(dir() / "patch.exe", dir() / "signed.exe", dir() / "keys");
  ASSERT_EQ(failed, "");
  const Bytes signedRunner = ReadBytes(dir() / "signed.exe");
  ASSERT_GT(signedRunner.size(), runner.size());
  std::string error;
  const std::optional<maker::RunnerPayload> payload = maker::ReadRunner(signedRunner, error);
  ASSERT_TRUE(payload.has_value()) << error;
  EXPECT_TRUE(payload->signaturePresent);

  ASSERT_NO_FATAL_FAILURE(PackTargets());
  fs::copy(dir() / "game", dir() / "game-signed");
  ToolRun run = Run({"apply", "--check", "signed.exe", "game-signed/Torvik.pbo"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "signed.exe: signature: present, not verified\n"
            "game-signed/Torvik.pbo: ready to be patched\n");
  run = Run({"apply", "-q", "patch.exe", "game/Torvik.pbo", "game/Brenna.pbo"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  run = Run({"apply", "signed.exe", "game-signed/Torvik.pbo", "game-signed/Brenna.pbo"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("signed.exe: signature: present, not verified\n"), std::string::npos)
      << run.out;
  // Entry by entry: a laid-over file's time stamp is the moment it was laid, so the two
  // archives' bytes may differ by a second.
  for (const char* base : {"Torvik", "Brenna"}) {
    SCOPED_TRACE(base);
    const std::string name = std::string(base) + ".pbo";
    EXPECT_FALSE(ReadBytes(dir() / "game" / name) == ReadBytes(dir() / "game" / (name + ".bak")))
        << "the unsigned runner changed nothing";
    ASSERT_EQ(Run({"unpack", "-q", "game/" + name, "by-unsigned"}).exitCode, 0);
    ASSERT_EQ(Run({"unpack", "-q", "game-signed/" + name, "by-signed"}).exitCode, 0);
    const auto byUnsigned = TreeContents(dir() / "by-unsigned" / base);
    EXPECT_FALSE(byUnsigned.empty());
    EXPECT_TRUE(TreeContents(dir() / "by-signed" / base) == byUnsigned);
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
