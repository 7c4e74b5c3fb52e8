#pragma once
// Two versions of a held-out addon and the runner that patches one into the other, for
// the tests of a patch that knows its archives (`pbo apply`, natively and as pbo.exe under
// Wine). Version 1.03 is the generated addon of a seed no other test uses; 1.04 changes
// two files (one keeping its size), adds two (one in a new sub-folder) and takes two out
// (one of them empty). The runner is made from the synthetic template with the base of
// 1.03 and the removals recorded, with a second target, Brenna.pbo, beside it.
//
// Each case is written once against Tool(), which runs the native tool or pbo.exe under
// Wine; paths are given relative to dir(), '/'-separated.

#include <map>
#include <string>
#include <vector>

#include "maker/runner_payload.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {

class VersionedAddonTest : public ToolTest {
 protected:
  void SetUp() override;

  // The tool run with `args` inside dir(); standard output and error may come as one
  // text (Wine's), so the cases look at both together.
  virtual ToolRun Tool(const std::vector<std::string>& args) const = 0;

  // The four cases.
  void ExpectAppliedAndThenAlreadyPatched();
  void ExpectAnotherVersionLeftAsItWas();
  void ExpectADamagedRunnerRefused();
  void ExpectAVersion1RunnerApplied();

  // Version 1.03 or 1.04 of the addon's files by '/'-separated name.
  const std::map<std::string, Bytes>& V103() const { return v103_; }
  const std::map<std::string, Bytes>& V104() const { return v104_; }
  // The payload of the runner from 1.03 to 1.04 (and Brenna).
  maker::RunnerPayload Payload() const;
  // A runner of `payload` made from the synthetic template.
  static Bytes RunnerOf(maker::RunnerPayload payload);
  // `runner` with its manifest rewritten as version 1: no digests, no base, no removals.
  static Bytes AsVersion1(const Bytes& runner);
  // Writes `files` below `folder` and packs it as game/<folder's name>.pbo, replacing any
  // archive and backup there.
  void PackIntoGame(const std::string& name, const std::map<std::string, Bytes>& files) const;
  // The archive's files unpacked by the native tool, by '/'-separated name.
  std::map<std::string, Bytes> Unpacked(const std::string& archive) const;
  // Every file in game/ by name: the archives, their backups, no leftovers.
  std::map<std::string, Bytes> Game() const;

  // The entries 1.04 changes, adds and takes out of 1.03.
  std::string sameSize_, otherSize_;
  std::vector<std::string> added_, removed_;

 private:
  std::map<std::string, Bytes> v103_, v104_;
};

// Both texts of a run, for output that one platform writes to one stream.
std::string Said(const ToolRun& run);

}  // namespace pbo::tooltest
