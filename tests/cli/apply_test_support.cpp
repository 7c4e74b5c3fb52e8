/*
 * Sets up two small archives for each test, runs the patch work on them in this process and reads
 * back what it left. SetUp points TMPDIR at the test's own folder, where NoTemporaryFolderLeft
 * looks, and TearDown puts the variable back. Unpacked and Methods look at an archive through
 * separate runs of the tool.
 */
#include "apply_test_support.hpp"

#include <cstdlib>

#include "cli/apply_payload.hpp"

namespace pbo::tooltest {

std::map<std::string, Bytes> FilesIn(const fs::path& folder) {
  std::map<std::string, Bytes> files;
  for (const auto& [name, content] : TreeContents(folder)) files[name] = content;
  return files;
}

void ApplyTest::SetUp() {
  ToolTest::SetUp();
  // The procedure's temporary folders go where the test can see leftovers.
  if (const char* previous = std::getenv("TMPDIR")) previousTmp_ = previous;
  ::setenv("TMPDIR", tmp().c_str(), 1);
  // A stored script and a stored data file beside a compressed config: each must keep its
  // method.
  WriteBytes(Game("Torvik.pbo"),
             AssembleArchive({{CompressedEntry("config.cpp", BytesOf("class Old {};")),
                               StoredEntry("data\\keep.txt", BytesOf("kept as it was")),
                               StoredEntry("scripts\\init.sqf", BytesOf("hint 1;"))},
                              {},
                              false}));
  WriteBytes(Game("other.PBO"),
             AssembleArchive({{StoredEntry("x.sqf", BytesOf("hint 2;")),
                               CompressedEntry("readme.txt", BytesOf("other, old"))},
                              {},
                              false}));
}

void ApplyTest::TearDown() {
  // A TMPDIR that was set but empty is set again as empty; one that was not set is removed.
  if (previousTmp_) {
    ::setenv("TMPDIR", previousTmp_->c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  ToolTest::TearDown();
}

ApplyRun ApplyTest::Apply(const maker::RunnerPayload& payload,
                          const std::vector<fs::path>& archives, FileSystem* fileSystem) const {
  tool::ApplyOptions options;
  for (const fs::path& archive : archives) options.archives.push_back(archive.string());
  options.jobs = 2;
  options.compressAll = compressAll;
  ApplyRun run;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  run.exitCode = fileSystem != nullptr ? tool::ApplyPayload(*fileSystem, payload, options)
                                       : tool::ApplyPayload(payload, options);
  // Fetching the text also ends the capture, without which a second Apply in the same test could
  // not start its own.
  run.err = ::testing::internal::GetCapturedStderr();
  run.out = ::testing::internal::GetCapturedStdout();
  return run;
}

std::vector<std::pair<std::string, Bytes>> ApplyTest::Unpacked(const fs::path& archive) const {
  const fs::path check = dir() / "check";
  // Calls share this folder, so files from an earlier archive must go first.
  fs::remove_all(check);
  const ToolRun run = Run({"unpack", "-q", archive.string(), check.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The tool unpacks into a folder named after the archive: other.PBO lands in check/other.
  return TreeContents(check / archive.stem());
}

std::map<std::string, std::string> ApplyTest::Methods(const fs::path& archive) const {
  return MethodsByName(Run({"list", "--json", archive.string()}).out);
}

bool ApplyTest::NoTemporaryFolderLeft() const {
  for (const auto& item : fs::directory_iterator(tmp())) {
    // Matches at the start of the name only, so a mark such as pbo-patch-7.lock counts as left
    // over too.
    if (item.path().filename().string().rfind("pbo-", 0) == 0) return false;
  }
  return true;
}

maker::RunnerPayload ApplyTest::TwoTargets() {
  // Torvik's config.cpp and init.sqf are replaced and added.txt is new, so its three entries
  // become four, with keep.txt untouched.
  return PatchPayload({"Torvik.pbo", "Other.pbo"}, {{"torvik\\Config.CPP", "class New {};"},
                                                    {"TORVIK\\Scripts\\INIT.sqf", "hint 10;"},
                                                    {"Torvik\\new\\added.txt", "added"},
                                                    {"Other\\readme.txt", "other, patched"}});
}

}  // namespace pbo::tooltest
