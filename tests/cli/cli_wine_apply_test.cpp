// The cases of a patch that knows its archives (versioned_addon_fixture.hpp) run by the
// win32 build's pbo.exe under Wine on archives and runners the native code made: applied
// and then already patched, another version left as it was, a damaged runner refused, a
// version-1 runner applied. Needs the win32 build tree (pbo.exe, wine-run.sh): without it
// the cases are skipped, and in continuous integration, which builds it first, that is a
// failure. The i686 pbo.exe runs emulated on some machines, several seconds a start.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "versioned_addon_fixture.hpp"

namespace pbo::tooltest {
namespace {

fs::path Win32Tree() {
  return fs::path(PBO_SOURCE_DIR) / "build" / "win32";
}

class WineApplyTest : public VersionedAddonTest {
 protected:
  void SetUp() override {
    std::string missing;
    for (const fs::path& needed : {Win32Tree() / "bin" / "pbo.exe", Win32Tree() / "wine-run.sh"}) {
      if (!fs::exists(needed)) missing += (missing.empty() ? "" : ", ") + needed.string();
    }
    if (!missing.empty()) {
      missing += " missing: build the win32 preset first";
      if (std::getenv("CI") != nullptr) FAIL() << missing;
      GTEST_SKIP() << missing;
    }
    VersionedAddonTest::SetUp();
  }

  // pbo.exe ARGS under Wine in dir(), paths written with '\'; both streams in `err`.
  ToolRun Tool(const std::vector<std::string>& args) const override {
    std::vector<std::string> strings{(Win32Tree() / "wine-run.sh").string(), "--no-display",
                                     (Win32Tree() / "bin" / "pbo.exe").string()};
    for (std::string arg : args) {
      std::replace(arg.begin(), arg.end(), '/', '\\');
      strings.push_back(std::move(arg));
    }
    std::vector<char*> argv;
    for (std::string& text : strings) argv.push_back(text.data());
    argv.push_back(nullptr);
    const std::string folder = dir().string();
    const std::string log = (dir() / "wine.log").string();
    const pid_t child = ::fork();
    if (child == 0) {
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0 || ::chdir(folder.c_str()) != 0) {
        ::_exit(127);
      }
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    int status = -1;
    if (child > 0) ::waitpid(child, &status, 0);
    ToolRun run;
    run.exitCode = child > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const Bytes output = ReadBytes(log);
    run.err.assign(output.begin(), output.end());
    fs::remove(log);
    return run;
  }
};

TEST_F(WineApplyTest, TurnsOneVersionIntoTheNextThenSaysAlreadyPatched) {
  ExpectAppliedAndThenAlreadyPatched();
}

TEST_F(WineApplyTest, LeavesAnotherVersionAsItWasNamingItsDifferences) {
  ExpectAnotherVersionLeftAsItWas();
}

TEST_F(WineApplyTest, RefusesARunnerWhosePayloadIsDamaged) {
  ExpectADamagedRunnerRefused();
}

TEST_F(WineApplyTest, AppliesAVersion1Runner) {
  ExpectAVersion1RunnerApplied();
}

}  // namespace
}  // namespace pbo::tooltest
