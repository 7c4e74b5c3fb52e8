#pragma once
// The tests of `pbo apply`: two target archives of the sample kind in game/, their patch
// as a runner payload, and the looks at what a run left. Shared by the tests of the work
// on a payload (in this process) and those of the command (a built runner, the tool run).

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "maker/runner_payload.hpp"
#include "platform/platform.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {

// The contents of a folder's files by '/'-separated name.
std::map<std::string, Bytes> FilesIn(const fs::path& folder);

struct ApplyRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// game/Torvik.pbo: config.cpp compressed, data\keep.txt and scripts\init.sqf stored.
// game/other.PBO (its name differs in case from its target): x.sqf stored, readme.txt
// compressed, last, so its last byte is a checksum's. The temporary folder of this
// process is the test's tmp().
class ApplyTest : public ToolTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  fs::path Game(const std::string& name) const { return dir() / "game" / name; }

  // tool::ApplyPayload in this process on `fileSystem` (the system's when null), its
  // output lines caught; with --compress-all when `compressAll` is set.
  ApplyRun Apply(const maker::RunnerPayload& payload, const std::vector<fs::path>& archives,
                 FileSystem* fileSystem = nullptr) const;

  // The archive's files, unpacked by the built tool, by '/'-separated name.
  std::vector<std::pair<std::string, Bytes>> Unpacked(const fs::path& archive) const;
  // Each entry's method, by name as `pbo list --json` writes it.
  std::map<std::string, std::string> Methods(const fs::path& archive) const;
  // No temporary folder of the tool is left (the test framework may keep its own capture
  // files there meanwhile).
  bool NoTemporaryFolderLeft() const;

  // The patch of both archives, folders named in any letter case: three files for Torvik
  // (one new), one for Other.
  static maker::RunnerPayload TwoTargets();

  bool compressAll = false;

 private:
  std::optional<std::string> previousTmp_;
};

}  // namespace pbo::tooltest
