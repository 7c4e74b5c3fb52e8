/*
 * Prepares runners and game archives for tests by driving the tool itself and a signing script.
 * The fixture writes the project and the template first, because make-patch is given both, then
 * keeps the finished runner's bytes in memory. Packing the archives is a separate step, left to
 * the test.
 */
#include "signed_runner_support.hpp"

#include <cstdlib>

#include "runner_template_fixture.hpp"
#include "synthetic_image.hpp"

namespace pbo::tooltest {

void SetCertificateDirectory(Bytes& file, std::uint32_t offset, std::uint32_t size) {
  const std::size_t optional = testdata::GetLe32(file, 0x3C) + 24;
  const bool is64 = file.at(optional) == 0x0B && file.at(optional + 1) == 0x02;
  // The directories start 16 bytes later in the 64-bit form (magic 0x20B), so entry 4 is at 112 +
  // 32 = 144 there and at 128 otherwise.
  const std::size_t directories = optional + (is64 ? 112 : 96);
  testdata::PutLe32(file, directories + 8 * 4, offset);
  testdata::PutLe32(file, directories + 8 * 4 + 4, size);
}

std::string SignRunner(const fs::path& in, const fs::path& out, const fs::path& work) {
  fs::create_directories(work);
  const fs::path log = work / "sign.log";
  const std::string command = std::string("sh '") + PBO_SOURCE_DIR +
                              "/tests/cli/sign_runner.sh' '" + in.string() + "' '" + out.string() +
                              "' '" + work.string() + "' >'" + log.string() + "' 2>&1";
  if (std::system(command.c_str()) == 0) return {};
  const Bytes said = ReadBytes(log);
  // The command leads the text, so a failure is never reported as an empty string, even when the
  // log is empty.
  return command + ":\n" + std::string(said.begin(), said.end());
}

void SyntheticRunnerTest::SetUp() {
  ToolTest::SetUp();
  project.WriteTo(dir() / "project");
  WriteBytes(dir() / "template.exe", ProgramWith(RunnerTemplateResources()));
  const ToolRun made = Run({"make-patch", "-q", "project/project.toml", "-o", "patch.exe",
                            "--template", "template.exe"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  runner = ReadBytes(dir() / "patch.exe");
}

void SyntheticRunnerTest::PackTargets() const {
  WriteBytes(dir() / "src" / "Torvik" / "config.cpp", BytesOf("class Old {};"));
  WriteBytes(dir() / "src" / "Torvik" / "data" / "keep.txt", BytesOf("kept"));
  WriteBytes(dir() / "src" / "Brenna" / "Scripts" / "init.sqf", BytesOf("hint \"old\";"));
  WriteBytes(dir() / "src" / "Brenna" / "readme.txt", BytesOf("Brenna"));
  fs::create_directories(dir() / "game");
  for (const char* folder : {"src/Torvik", "src/Brenna"}) {
    const ToolRun packed = Run({"pack", "-q", folder, "game"});
    // A failure returns from this method at once, so a later folder stays unpacked.
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
  }
}

}  // namespace pbo::tooltest
