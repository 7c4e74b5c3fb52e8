/*
 * Builds two versions of a generated addon in memory, makes a runner that patches the first into
 * the second, and drives the tool's apply command over archives packed from them. SetUp fills both
 * versions and the names of the changed, added and removed entries; Payload turns that state into
 * the runner's content, so it has to be called after them. The cases then compare snapshots of the
 * game folder taken before and after each run, together with exit codes and messages. Entry names
 * are held with '/' in the maps and turned to '\' for the payload and for the tool's messages.
 */
#include "versioned_addon_fixture.hpp"

#include <algorithm>
#include <optional>
#include <sstream>

#include "addon_tree.hpp"
#include "apply_test_support.hpp"
#include "core/sha1.hpp"
#include "patch_project_fixture.hpp"
#include "payload/manifest.hpp"
#include "pe/image.hpp"
#include "runner_template_fixture.hpp"

namespace pbo::tooltest {
namespace {

// The held-out addon's seed: no other test generates this tree.
constexpr std::uint64_t kAddonSeed = 25031104;
constexpr std::uint64_t kAddonBytes = 1024 * 1024;

// Example: "newdir/sub/fresh.sqf" becomes "newdir\sub\fresh.sqf".
std::string Back(std::string name) {
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

// The map puts the names in sorted order whatever order the folder is listed in, which keeps the
// picks made from Candidates by index the same from run to run.
std::map<std::string, Bytes> Files(const fs::path& folder) {
  std::map<std::string, Bytes> files;
  for (auto& [name, content] : TreeContents(folder)) files[name] = std::move(content);
  return files;
}

// The patch replaces init.sqf and leaves data/b.txt alone, so this second target has both a
// touched and an untouched entry. The map is built on the first call and lives until the program
// ends, so the reference stays valid.
const std::map<std::string, Bytes>& Brenna() {
  static const std::map<std::string, Bytes> files = {{"data/b.txt", BytesOf("brenna data")},
                                                     {"init.sqf", BytesOf("hint 1;")}};
  return files;
}

// Records every file, including empty ones and those the patch does not touch. Brenna's
// data/b.txt, for instance, is recorded as "data\b.txt", 11 bytes and its SHA-1.
payload::TargetDetails BaseOf(const std::map<std::string, Bytes>& files) {
  payload::TargetDetails details;
  details.hasBase = true;
  for (const auto& [name, content] : files) {
    details.base.push_back(
        {Back(name), content.size(), ComputeSha1(content.data(), content.size())});
  }
  return details;
}

// The addon's files the versions change: neither config.cpp nor the prefix file, none
// empty, in name order.
std::vector<std::string> Candidates(const std::map<std::string, Bytes>& files) {
  std::vector<std::string> names;
  for (const auto& [name, content] : files) {
    // config.cpp is left out because SetUp changes it separately, and an empty file because
    // Flipped would return it unchanged.
    if (name != "config.cpp" && name != "$PREFIX$" && !content.empty()) names.push_back(name);
  }
  return names;
}

// XOR with a value other than zero changes every byte and keeps the length: 0x61 becomes 0x3B. The
// result therefore differs from the original in content but never in size.
Bytes Flipped(Bytes content) {
  for (std::uint8_t& byte : content) byte ^= 0x5A;
  return content;
}

}  // namespace

std::string Said(const ToolRun& run) {
  return run.out + run.err;
}

void VersionedAddonTest::SetUp() {
  ToolTest::SetUp();
  testdata::WriteAddonTree(dir() / "addon", kAddonBytes, kAddonSeed);
  v103_ = Files(dir() / "addon");
  fs::remove_all(dir() / "addon");
  const std::vector<std::string> candidates = Candidates(v103_);
  // SetUp uses the first two candidates, and ExpectAnotherVersionLeftAsItWas the third and fourth.
  // A failed assertion here also keeps the test body from running.
  ASSERT_GE(candidates.size(), 4u);
  sameSize_ = candidates[0];
  otherSize_ = "config.cpp";
  // The two names cannot coincide, since Candidates skips empty files.
  removed_ = {candidates[1], "empty.txt"};
  added_ = {"added.txt", "newdir/sub/fresh.sqf"};
  v104_ = v103_;
  v104_[sameSize_] = Flipped(v103_.at(sameSize_));
  Bytes& config = v104_.at(otherSize_);
  // Kept in a variable so that both iterators of the insert below come from the same object.
  const Bytes more = BytesOf("\nclass AddedIn104 {};\n");
  config.insert(config.end(), more.begin(), more.end());
  // An erase count of 1 proves that the entry was in 1.03; otherwise the patch would have nothing
  // to remove under that name.
  for (const std::string& name : removed_) ASSERT_EQ(v104_.erase(name), 1u) << name;
  // The text has to be unique within the runner: ExpectADamagedRunnerRefused finds the place to
  // damage by searching for these bytes.
  v104_[added_[0]] = BytesOf("added in 1.04, nowhere else");
  v104_[added_[1]] = BytesOf("hint \"fresh in 1.04\";");

  WriteBytes(dir() / "patch.exe", RunnerOf(Payload()));
  PackIntoGame("Torvik", v103_);
  PackIntoGame("Brenna", Brenna());
}

// The entries of targets and details correspond by position, so index 0 of both is Torvik. Each
// file name starts with its target's name without ".pbo", as in "Torvik\added.txt".
maker::RunnerPayload VersionedAddonTest::Payload() const {
  maker::RunnerPayload payload;
  payload.title = "Torvik 1.03 to 1.04";
  payload.bannerBitmap = BitmapFile(353, 129, 24);
  payload.targets = {"Torvik.pbo", "Brenna.pbo"};
  for (const std::string& name : {sameSize_, otherSize_, added_[0], added_[1]}) {
    payload.files.push_back({"Torvik\\" + Back(name), v104_.at(name)});
  }
  payload.files.push_back({"Brenna\\init.sqf", BytesOf("hint 2;")});
  payload.details = {BaseOf(v103_), BaseOf(Brenna())};
  for (const std::string& name : removed_) payload.details[0].remove.push_back(Back(name));
  return payload;
}

// A failed build is reported with EXPECT because ASSERT cannot be used in a function that returns
// a value; the caller then gets empty bytes in a test already marked as failed.
Bytes VersionedAddonTest::RunnerOf(maker::RunnerPayload payload) {
  std::string error;
  const Bytes runner =
      maker::BuildRunnerFile(ProgramWith(RunnerTemplateResources()), std::move(payload), error);
  EXPECT_FALSE(runner.empty()) << error;
  return runner;
}

// Replaces the manifest resource alone; the other resources, among them the files' contents, stay
// as they were built. If the image or the manifest can't be read, the test is marked as failed and
// empty bytes are returned.
Bytes VersionedAddonTest::AsVersion1(const Bytes& runner) {
  std::string error;
  std::optional<pe::Image> image = pe::Image::Read(runner, error);
  EXPECT_TRUE(image.has_value()) << error;
  if (!image) return {};
  const pe::ResourceId type = pe::ResourceId::Name(payload::kManifestType);
  const pe::ResourceId name = pe::ResourceId::Name(payload::kManifestName);
  const pe::Resource* manifest = image->resources().Find(type, name);
  EXPECT_NE(manifest, nullptr);
  if (manifest == nullptr) return {};
  std::istringstream lines(std::string(manifest->data.begin(), manifest->data.end()));
  std::string written = "pbo-payload 1\n";
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "pbo-payload 2");
  while (std::getline(lines, line)) {
    // A search from the end limited to position 0 is a prefix test. Lines that match none of the
    // three prefixes are dropped, which is how the base and the removals disappear.
    if (line.rfind("link\t", 0) == 0 || line.rfind("target\t", 0) == 0) {
      written += line + "\n";
    } else if (line.rfind("file\t", 0) == 0) {
      written += line.substr(0, line.rfind('\t')) + "\n";  // without the digest
    }
  }
  image->resources().Set(type, name, kTemplateLanguage, BytesOf(written));
  return image->Write(error);
}

void VersionedAddonTest::PackIntoGame(const std::string& name,
                                      const std::map<std::string, Bytes>& files) const {
  const fs::path source = dir() / "versions" / name;
  // Torvik is packed a second time with an entry missing; without clearing the folder, that file
  // would remain from the first packing and end up in the archive.
  fs::remove_all(source);
  fs::create_directories(source);
  for (const auto& [path, content] : files) WriteBytes(source / path, content);
  fs::create_directories(dir() / "game");
  fs::remove(dir() / "game" / (name + ".pbo"));
  // A leftover backup would break the later check that a refused archive gets none. Removing a
  // file that does not exist is no error, so the first packing passes here too.
  fs::remove(dir() / "game" / (name + ".pbo.bak"));
  const ToolRun packed = Run({"pack", "-q", "versions/" + name, "game"});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
}

std::map<std::string, Bytes> VersionedAddonTest::Unpacked(const std::string& archive) const {
  const fs::path check = dir() / "check";
  // Files from an earlier unpacking would otherwise be counted as entries of this archive.
  fs::remove_all(check);
  const ToolRun run = Run({"unpack", "-q", "game/" + archive + ".pbo", "check"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return Files(check / archive);
}

std::map<std::string, Bytes> VersionedAddonTest::Game() const {
  return FilesIn(dir() / "game");
}

// Runs --check, then the patch, then both again on the patched archives. The first snapshot serves
// twice: --check must leave it unchanged, and the backups must equal its archives byte for byte.
void VersionedAddonTest::ExpectAppliedAndThenAlreadyPatched() {
  const std::map<std::string, Bytes> before = Game();
  const ToolRun check =
      Tool({"apply", "--check", "patch.exe", "game/Torvik.pbo", "game/Brenna.pbo"});
  EXPECT_EQ(check.exitCode, 0) << Said(check);
  EXPECT_NE(Said(check).find("Torvik.pbo: ready to be patched"), std::string::npos) << Said(check);
  EXPECT_NE(Said(check).find("Brenna.pbo: ready to be patched"), std::string::npos) << Said(check);
  EXPECT_TRUE(Game() == before) << "--check changed the game folder";

  const ToolRun run = Tool({"apply", "patch.exe", "game/Torvik.pbo", "game/Brenna.pbo"});
  ASSERT_EQ(run.exitCode, 0) << Said(run);
  // The four files are the two changed and the two added ones; the entry count must be that of
  // 1.04 as a whole.
  EXPECT_NE(Said(run).find("Torvik.pbo: patched, 4 files laid over, 2 removed, " +
                           std::to_string(V104().size()) + " entries"),
            std::string::npos)
      << Said(run);
  EXPECT_TRUE(Unpacked("Torvik") == V104()) << "the patched archive does not hold 1.04";
  EXPECT_TRUE(ReadBytes(dir() / "game" / "Torvik.pbo.bak") == before.at("Torvik.pbo"));
  EXPECT_TRUE(ReadBytes(dir() / "game" / "Brenna.pbo.bak") == before.at("Brenna.pbo"));

  // The snapshot includes the backups, so a second run that replaced a .bak with the patched
  // archive would be noticed.
  const std::map<std::string, Bytes> patched = Game();
  for (const bool checkOnly : {false, true}) {
    SCOPED_TRACE(checkOnly ? "--check" : "apply");
    std::vector<std::string> args = {"apply", "patch.exe", "game/Torvik.pbo", "game/Brenna.pbo"};
    // Position 1 puts the option right after "apply", ahead of the runner's name.
    if (checkOnly) args.insert(args.begin() + 1, "--check");
    const ToolRun again = Tool(args);
    EXPECT_EQ(again.exitCode, 0) << Said(again);
    EXPECT_NE(Said(again).find("Torvik.pbo: already patched"), std::string::npos) << Said(again);
    EXPECT_NE(Said(again).find("Brenna.pbo: already patched"), std::string::npos) << Said(again);
    EXPECT_TRUE(Game() == patched) << "an archive already patched, or its .bak, was written";
  }
}

void VersionedAddonTest::ExpectAnotherVersionLeftAsItWas() {
  const std::vector<std::string> candidates = Candidates(V103());
  std::map<std::string, Bytes> other = V103();
  // The third and fourth candidates are entries the patch neither replaces nor removes, so the
  // recorded base is what gives the difference away. Flipping keeps the size, which leaves the
  // digest to tell the changed file apart.
  other[candidates[2]] = Flipped(other.at(candidates[2]));
  other.erase(candidates[3]);
  other["stray.txt"] = BytesOf("not in 1.03");
  PackIntoGame("Torvik", other);
  const std::string differences = "Torvik.pbo: another version than the patch was made for (" +
                                  Back(candidates[2]) + " differs, " + Back(candidates[3]) +
                                  " is missing, stray.txt is extra)";
  const std::map<std::string, Bytes> before = Game();

  const ToolRun check =
      Tool({"apply", "--check", "patch.exe", "game/Torvik.pbo", "game/Brenna.pbo"});
  // One archive of another version is enough for exit code 3, even though Brenna is ready.
  EXPECT_EQ(check.exitCode, 3) << Said(check);
  EXPECT_NE(Said(check).find(differences), std::string::npos) << Said(check);
  EXPECT_NE(Said(check).find("Brenna.pbo: ready to be patched"), std::string::npos) << Said(check);
  EXPECT_TRUE(Game() == before) << "--check changed the game folder";

  // The run goes on past the other version: Brenna, named after it, is patched.
  const ToolRun run = Tool({"apply", "patch.exe", "game/Torvik.pbo", "game/Brenna.pbo"});
  EXPECT_EQ(run.exitCode, 3) << Said(run);
  EXPECT_NE(Said(run).find(differences + "; not patched, left as it was"), std::string::npos)
      << Said(run);
  EXPECT_NE(Said(run).find("Brenna.pbo: patched"), std::string::npos) << Said(run);
  const std::map<std::string, Bytes> after = Game();
  EXPECT_TRUE(after.at("Torvik.pbo") == before.at("Torvik.pbo"));
  EXPECT_EQ(after.count("Torvik.pbo.bak"), 0u);
  EXPECT_TRUE(after.at("Brenna.pbo.bak") == before.at("Brenna.pbo"));
}

void VersionedAddonTest::ExpectADamagedRunnerRefused() {
  Bytes runner = ReadBytes(dir() / "patch.exe");
  const Bytes added = V104().at(added_[0]);
  const auto at = std::search(runner.begin(), runner.end(), added.begin(), added.end());
  ASSERT_NE(at, runner.end());
  // Turns the space after "added" from 0x20 into 0x21. The length and the manifest stay the same,
  // so the recorded digest is what exposes the change.
  at[5] ^= 0x01;
  WriteBytes(dir() / "damaged.exe", runner);
  const std::map<std::string, Bytes> before = Game();
  for (const bool checkOnly : {false, true}) {
    SCOPED_TRACE(checkOnly ? "--check" : "apply");
    std::vector<std::string> args = {"apply", "damaged.exe", "game/Torvik.pbo", "game/Brenna.pbo"};
    if (checkOnly) args.insert(args.begin() + 1, "--check");
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.exitCode, 1) << Said(run);
    EXPECT_NE(Said(run).find("does not match its recorded SHA-1: the runner is damaged"),
              std::string::npos)
        << Said(run);
    // Brenna's own file is undamaged, yet its archive must stay untouched too: the runner is
    // refused as a whole.
    EXPECT_TRUE(Game() == before) << "a damaged runner changed the game folder";
  }
}

// Names Torvik alone, although the runner has two targets. The second round shows that a patched
// archive is recognised even without a recorded base or digests.
void VersionedAddonTest::ExpectAVersion1RunnerApplied() {
  WriteBytes(dir() / "old.exe", AsVersion1(ReadBytes(dir() / "patch.exe")));
  const std::map<std::string, Bytes> before = Game();
  const ToolRun check = Tool({"apply", "--check", "old.exe", "game/Torvik.pbo"});
  EXPECT_EQ(check.exitCode, 0) << Said(check);
  EXPECT_NE(Said(check).find("Torvik.pbo: ready to be patched"), std::string::npos) << Said(check);
  EXPECT_TRUE(Game() == before);

  const ToolRun run = Tool({"apply", "old.exe", "game/Torvik.pbo"});
  ASSERT_EQ(run.exitCode, 0) << Said(run);
  EXPECT_NE(Said(run).find("Torvik.pbo: patched, 4 files laid over, "), std::string::npos)
      << Said(run);
  // A version-1 runner knows no removals: 1.04 with the entries 1.04 took out.
  std::map<std::string, Bytes> expected = V104();
  // Both removed entries return with their 1.03 content, the empty one included.
  for (const std::string& name : removed_) expected[name] = V103().at(name);
  EXPECT_TRUE(Unpacked("Torvik") == expected);

  const std::map<std::string, Bytes> patched = Game();
  for (const bool checkOnly : {false, true}) {
    SCOPED_TRACE(checkOnly ? "--check" : "apply");
    std::vector<std::string> args = {"apply", "old.exe", "game/Torvik.pbo"};
    if (checkOnly) args.insert(args.begin() + 1, "--check");
    const ToolRun again = Tool(args);
    EXPECT_EQ(again.exitCode, 0) << Said(again);
    EXPECT_NE(Said(again).find("Torvik.pbo: already patched"), std::string::npos) << Said(again);
    EXPECT_TRUE(Game() == patched);
  }
}

}  // namespace pbo::tooltest
