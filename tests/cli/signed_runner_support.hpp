#pragma once
// The pieces the signed-runner tests share: a runner made from the synthetic template, a
// program file's certificate directory set by hand, the sample project's targets packed as
// game archives, and a runner signed for real with a throw-away certificate.

#include <cstdint>
#include <string>

#include "patch_project_fixture.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {

// Sets data directory 4 (the certificate table: a file offset and a size) of the program
// file `file`.
void SetCertificateDirectory(Bytes& file, std::uint32_t offset, std::uint32_t size);

// Signs `in` as `out` with tests/cli/sign_runner.sh (a certificate and key made for the
// run in `work`); the script's output when it fails, else "".
std::string SignRunner(const fs::path& in, const fs::path& out, const fs::path& work);

// dir()/patch.exe: the sample project's runner, made by the tool from the synthetic
// template dir()/template.exe.
class SyntheticRunnerTest : public ToolTest {
 protected:
  void SetUp() override;

  // Packs an older version of each target as game/<archive>: a file the patch replaces
  // and one it keeps.
  void PackTargets() const;

  PatchProjectFiles project;
  Bytes runner;  // patch.exe's bytes
};

}  // namespace pbo::tooltest
