// `pbo make-patch` of a target made from two versions of its archive: the entries new or
// changed by content, the removals and the recorded base, each checked against what the
// test computes from the versions' own folders, in the runner the tool writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "addon_tree.hpp"
#include "archive_record.hpp"
#include "cli/system_file_system.hpp"
#include "core/archive_index.hpp"
#include "core/sha1.hpp"
#include "maker/payload_loader.hpp"
#include "maker/runner_payload.hpp"
#include "patch_project_fixture.hpp"
#include "runner_template_fixture.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {
namespace {

// The seed of the held-out addon: no other test generates this tree.
constexpr std::uint64_t kHeldOutSeed = 1031;

std::string Stored(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

using Files = std::map<std::string, Bytes>;  // payload path -> bytes

// Version 1.03 of the held-out addon, packed compressed, and 1.04 derived from it (two
// files changed, one of them to other bytes of the same size; two added, one in a new
// sub-folder; two removed), packed stored: only contents may be compared.
class ToolVersionsTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    const fs::path v103 = dir() / "v103" / "Torvik";
    const fs::path v104 = dir() / "v104" / "Torvik";
    testdata::WriteAddonTree(v103, 300u << 10, kHeldOutSeed);
    fs::create_directories(v104);
    fs::copy(v103, v104, fs::copy_options::recursive);
    old = TreeContents(v103);

    Bytes config = ReadBytes(v104 / "config.cpp");
    config.insert(config.end(), {'/', '/', ' ', '1', '.', '0', '4', '\n'});
    WriteBytes(v104 / "config.cpp", config);
    const auto texture = std::find_if(old.begin(), old.end(), [](const auto& file) {
      return file.first.rfind("textures/", 0) == 0 && file.second.size() > 16;
    });
    ASSERT_NE(texture, old.end());
    sameSize = texture->first;
    Bytes flipped = texture->second;
    for (std::uint8_t& byte : flipped) byte ^= 0x5A;
    WriteBytes(v104 / sameSize, flipped);
    WriteBytes(v104 / "new.sqf", BytesOf("hint \"1.04\";"));
    WriteBytes(v104 / "scripts" / "added" / "init.sqf", BytesOf("// new in 1.04"));
    // The last file of a sub-folder but the one changed.
    const auto last = std::find_if(old.rbegin(), old.rend(), [&](const auto& file) {
      return file.first != sameSize && file.first.find('/') != std::string::npos &&
             file.first.find('\\') == std::string::npos;
    });
    ASSERT_NE(last, old.rend());
    gone = {"empty.txt", last->first};
    for (const std::string& name : gone) ASSERT_TRUE(fs::remove(v104 / name)) << name;

    ASSERT_EQ(Run({"pack", "-q", "v103/Torvik", "v103"}).exitCode, 0);
    ASSERT_EQ(Run({"pack", "-q", "--store", "v104/Torvik", "v104"}).exitCode, 0);
    WriteBytes(dir() / "template.exe", ProgramWith(RunnerTemplateResources()));
    project.targets = {{"Torvik.pbo", "", {}, "v103/Torvik.pbo", "v104/Torvik.pbo", {}}};
  }

  // The files 1.04 changed or added, '/'-separated below the target, read from its folder.
  Files Changed() const {
    Files files;
    for (const std::string& name : {std::string("config.cpp"), std::string("new.sqf"),
                                    std::string("scripts/added/init.sqf"), sameSize}) {
      files[name] = ReadBytes(dir() / "v104" / "Torvik" / name);
    }
    return files;
  }

  // The paths of the runner made from a folder of `files` alone ('/'-separated below
  // it), in the order the tool has always numbered them.
  std::vector<std::string> WalkedOrder(const Files& files) {
    const fs::path hand = dir() / "walked";
    fs::remove_all(hand);
    for (const auto& [path, bytes] : files) WriteBytes(hand / path, bytes);
    PatchProjectFiles plain = project;
    plain.targets = {{"Torvik.pbo", "walked", {}}};
    plain.WriteTo(dir(), "plain.toml");
    const ToolRun run =
        Run({"make-patch", "-q", "plain.toml", "-o", "plain.exe", "--template", "template.exe"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    std::string error;
    const auto payload = maker::ReadRunner(ReadBytes(dir() / "plain.exe"), error);
    EXPECT_TRUE(payload.has_value()) << error;
    if (!payload) return {};
    EXPECT_TRUE(payload->details.empty());
    std::vector<std::string> paths;
    for (const maker::PayloadFile& file : payload->files) paths.push_back(file.relativePath);
    return paths;
  }

  // Every file of 1.03 as a recorded base entry, by name.
  std::map<std::string, payload::BaseEntry> ExpectedBase() const {
    std::map<std::string, payload::BaseEntry> base;
    for (const auto& [path, bytes] : old) {
      base[Stored(path)] = {Stored(path), bytes.size(), ComputeSha1(bytes.data(), bytes.size())};
    }
    return base;
  }

  // Makes patch.exe from the project; its payload, or nothing with the failure recorded.
  std::optional<maker::RunnerPayload> Make(ToolRun& run) {
    project.WriteTo(dir());
    run = Run({"make-patch", "project.toml", "-o", "patch.exe", "--template", "template.exe"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    if (run.exitCode != 0) return std::nullopt;
    std::string error;
    std::optional<maker::RunnerPayload> payload =
        maker::ReadRunner(ReadBytes(dir() / "patch.exe"), error);
    EXPECT_TRUE(payload.has_value()) << error;
    return payload;
  }

  PatchProjectFiles project;
  std::vector<std::pair<std::string, Bytes>> old;  // 1.03, '/'-separated, sorted
  std::string sameSize;                            // changed to other bytes of its size
  std::vector<std::string> gone;                   // in 1.03, not in 1.04
};

// `files` by payload path.
Files InPayload(const Files& files) {
  Files out;
  for (const auto& [path, bytes] : files) out[Stored("Torvik/" + path)] = bytes;
  return out;
}

Files FilesOf(const maker::RunnerPayload& payload) {
  Files files;
  for (const maker::PayloadFile& file : payload.files) files[file.relativePath] = file.content;
  return files;
}

std::vector<std::string> PathsOf(const maker::RunnerPayload& payload) {
  std::vector<std::string> paths;
  for (const maker::PayloadFile& file : payload.files) paths.push_back(file.relativePath);
  return paths;
}

std::map<std::string, payload::BaseEntry> BaseOf(const payload::TargetDetails& details) {
  std::map<std::string, payload::BaseEntry> base;
  for (const payload::BaseEntry& entry : details.base) base[entry.name] = entry;
  return base;
}

std::set<std::string> Set(const std::vector<std::string>& names) {
  return {names.begin(), names.end()};
}

// An archive as 1.04 and its folder give the same patch, file for file in the same order
// (the order a folder of `files` alone gives), with every difference and nothing more.
TEST_F(ToolVersionsTest, AnArchiveOrAFolderAsTheNewVersionGivesItsDifferences) {
  const std::vector<std::string> walked = WalkedOrder(Changed());
  for (const char* to : {"v104/Torvik.pbo", "v104/Torvik"}) {
    SCOPED_TRACE(to);
    project.targets[0].to = to;
    ToolRun run;
    const std::optional<maker::RunnerPayload> payload = Make(run);
    ASSERT_TRUE(payload.has_value());
    EXPECT_TRUE(FilesOf(*payload) == InPayload(Changed()));
    EXPECT_EQ(PathsOf(*payload), walked);
    ASSERT_EQ(payload->details.size(), 1u);
    const payload::TargetDetails& details = payload->details[0];
    EXPECT_TRUE(details.hasBase);
    EXPECT_EQ(details.base.size(), old.size());  // each entry once
    EXPECT_TRUE(BaseOf(details) == ExpectedBase());
    EXPECT_EQ(Set(details.remove), Set({Stored(gone[0]), Stored(gone[1])}));
    const std::string summary = "Torvik.pbo: 2 changed, 2 added, 2 removed, " +
                                std::to_string(old.size() - 4) + " unchanged\n";
    EXPECT_NE(run.out.find(summary), std::string::npos) << run.out;
  }
}

// `from` alone records the base of a hand-made payload; --quiet prints no summary.
TEST_F(ToolVersionsTest, FromAloneRecordsTheBaseOfTheFilesGiven) {
  WriteBytes(dir() / "hand" / "config.cpp", BytesOf("class Hand {};"));
  WriteBytes(dir() / "hand" / "brand new.txt", BytesOf("new"));
  project.targets = {{"Torvik.pbo", "hand", {}, "v103/Torvik.pbo", "", {}}};
  ToolRun run;
  const std::optional<maker::RunnerPayload> payload = Make(run);
  ASSERT_TRUE(payload.has_value());
  EXPECT_TRUE(FilesOf(*payload) == (Files{{"Torvik\\brand new.txt", BytesOf("new")},
                                          {"Torvik\\config.cpp", BytesOf("class Hand {};")}}));
  ASSERT_EQ(payload->details.size(), 1u);
  EXPECT_TRUE(payload->details[0].hasBase);
  EXPECT_TRUE(BaseOf(payload->details[0]) == ExpectedBase());
  EXPECT_TRUE(payload->details[0].remove.empty());
  EXPECT_NE(run.out.find("Torvik.pbo: 1 changed, 1 added, 0 removed, " +
                         std::to_string(old.size() - 1) + " unchanged\n"),
            std::string::npos)
      << run.out;
  run = Run({"make-patch", "-q", "project.toml", "-o", "quiet.exe", "--template", "template.exe"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
}

// `files` lays over what the versions give (replacing, re-adding a removed entry, adding)
// and `remove` adds removals, in either separator; the counts are those of the result.
TEST_F(ToolVersionsTest, FilesAndRemoveAreLaidOverTheDifferences) {
  const Files laid = {{"CONFIG.cpp", BytesOf("class Laid {};")},  // config.cpp
                      {gone[1], BytesOf("back again")},
                      {"extra/laid.txt", BytesOf("laid")}};
  for (const auto& [path, bytes] : laid) WriteBytes(dir() / "over" / path, bytes);
  // An entry 1.04 leaves as it was.
  const auto unchanged = std::find_if(old.begin() + 1, old.end(), [&](const auto& file) {
    return file.first != sameSize && file.first != "config.cpp" && file.first != gone[0] &&
           file.first != gone[1] && file.first.find('\\') == std::string::npos;
  });
  ASSERT_NE(unchanged, old.end());
  const std::string kept = unchanged->first;
  project.targets[0].folder = "over";
  project.targets[0].remove = {kept, "scripts\\never_there.sqs", "Empty.TXT"};
  ToolRun run;
  const std::optional<maker::RunnerPayload> payload = Make(run);
  ASSERT_TRUE(payload.has_value());
  Files expected = Changed();
  expected.erase("config.cpp");
  expected.insert(laid.begin(), laid.end());
  EXPECT_TRUE(FilesOf(*payload) == InPayload(expected));
  // Laid over the computed files, they are numbered in the walk's order all the same.
  EXPECT_EQ(PathsOf(*payload), WalkedOrder(expected));
  ASSERT_EQ(payload->details.size(), 1u);
  // The removal `files` writes again is dropped; "Empty.TXT" is empty.txt, removed once.
  EXPECT_EQ(payload->details[0].remove,
            (std::vector<std::string>{"empty.txt", Stored(kept), "scripts\\never_there.sqs"}));
  EXPECT_NE(run.out.find("Torvik.pbo: 3 changed, 3 added, 3 removed, " +
                         std::to_string(old.size() - 5) + " unchanged\n"),
            std::string::npos)
      << run.out;
}

// An archive of stored entries, written field by field apart from the library: names no
// packer of ours would write.
Bytes StoredArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string bytes;
  for (const auto& [name, content] : entries) {
    bytes += testdata::RecordBytes({name, 0, 0, 0, 0, static_cast<std::int32_t>(content.size())});
  }
  bytes += testdata::RecordBytes({});
  for (const auto& entry : entries) bytes += entry.second;
  return Bytes(bytes.begin(), bytes.end());
}

struct BadVersion {
  const char* what;
  std::function<void(ProjectTargetFiles&, const fs::path& dir)> change;
  std::string message;  // after "pbo: project.toml: "
};

TEST_F(ToolVersionsTest, EveryFaultOfTheVersionsIsOneLineNamingTheField) {
  const Bytes from = ReadBytes(dir() / "v103" / "Torvik.pbo");
  const BadVersion rows[] = {
      {"two names of one entry in from",
       [](ProjectTargetFiles& t, const fs::path& d) {
         WriteBytes(d / "twice.pbo", StoredArchive({{"Data\\a.txt", "1"}, {"DATA\\A.TXT", "2"}}));
         t.from = "twice.pbo";
       },
       "target 1: from: twice.pbo: DATA\\A.TXT: the same name as Data\\a.txt once letter case "
       "is ignored"},
      // (The error line shows the control character escaped.)
      {"a control character in a name of from",
       [](ProjectTargetFiles& t, const fs::path& d) {
         WriteBytes(d / "control.pbo", StoredArchive({{"a\x01.txt", "1"}}));
         t.from = "control.pbo";
       },
       "target 1: from: control.pbo: the entry name \"a\\x01.txt\" holds a control character"},
      {"an entry of to leaving the tree",
       [](ProjectTargetFiles& t, const fs::path& d) {
         WriteBytes(d / "evil.pbo", StoredArchive({{"config.cpp", "x"}, {"..\\evil.txt", "x"}}));
         t.to = "evil.pbo";
       },
       "target 1: to: evil.pbo: the entry \"..\\evil.txt\" cannot be written: its name would "
       "leave the archive's folder"},
      {"an entry of from leaving the tree, which to lacks",
       [](ProjectTargetFiles& t, const fs::path& d) {
         WriteBytes(d / "evil.pbo", StoredArchive({{"config.cpp", "x"}, {"..\\evil.txt", "x"}}));
         t.from = "evil.pbo";
       },
       "target 1: from: evil.pbo: the entry \"..\\evil.txt\", which v104/Torvik.pbo lacks, "
       "cannot be removed"},
      {"to without from", [](ProjectTargetFiles& t, const fs::path&) { t.from.clear(); },
       "target 1: to: to needs from: the version it is compared with"},
      {"no from archive",
       [](ProjectTargetFiles& t, const fs::path&) { t.from = "v102/Torvik.pbo"; },
       "target 1: from: v102/Torvik.pbo: no such file"},
      {"a folder as from", [](ProjectTargetFiles& t, const fs::path&) { t.from = "v103/Torvik"; },
       "target 1: from: v103/Torvik: a folder, not an archive"},
      {"a cut archive as from",
       [&](ProjectTargetFiles& t, const fs::path& d) {
         WriteBytes(d / "cut.pbo", Bytes(from.begin(), from.begin() + from.size() * 2 / 3));
         t.from = "cut.pbo";
       },
       "target 1: from: cut.pbo: "},
      {"a damaged archive as from",
       [&](ProjectTargetFiles& t, const fs::path& d) {
         Bytes damaged = from;
         const ArchiveIndex index = ReadArchiveIndex(damaged.data(), damaged.size());
         for (const IndexedEntry& item : index.entries) {
           if (item.entry.Name != "config.cpp") continue;
           EXPECT_TRUE(item.entry.IsCompressed());
           for (std::uint64_t i = item.blockOffset + item.blockSize / 2;
                i < item.blockOffset + item.blockSize / 2 + 16; ++i) {
             damaged[i] ^= 0xFF;
           }
         }
         WriteBytes(d / "damaged.pbo", damaged);
         t.from = "damaged.pbo";
       },
       "target 1: from: damaged.pbo: config.cpp: "},
      {"a text as to",
       [](ProjectTargetFiles& t, const fs::path& d) {
         WriteBytes(d / "notes.pbo", BytesOf("\x01\x02\x03"));
         t.to = "notes.pbo";
       },
       "target 1: to: notes.pbo: not an archive this tool reads"},
      {"the same version twice",
       [](ProjectTargetFiles& t, const fs::path&) { t.to = "v103/Torvik"; },
       "target 1: to: v103/Torvik: the same entries as v103/Torvik.pbo; the patch would change "
       "nothing"},
      {"nothing given",
       [](ProjectTargetFiles& t, const fs::path&) {
         t.to.clear();
         t.from.clear();
       },
       "target 1: files: missing; a target gives files"},
      {"a removal leaving the tree",
       [](ProjectTargetFiles& t, const fs::path&) { t.remove = {"scripts/../../x.sqs"}; },
       "target 1: remove: \"scripts/../../x.sqs\" is no entry of the archive's tree"},
      {"an absolute removal", [](ProjectTargetFiles& t, const fs::path&) { t.remove = {"/x"}; },
       "target 1: remove: \"/x\" is no entry of the archive's tree"},
      {"a removal on a drive",
       [](ProjectTargetFiles& t, const fs::path&) { t.remove = {"C:\\x.sqs"}; },
       "target 1: remove: \"C:\\x.sqs\" is no entry of the archive's tree"},
      {"an empty removal", [](ProjectTargetFiles& t, const fs::path&) { t.remove = {""}; },
       "target 1: remove: an empty name"},
      {"a removal the patch writes",
       [](ProjectTargetFiles& t, const fs::path&) { t.remove = {"scripts/ADDED/init.sqf"}; },
       "target 1: remove: \"scripts/ADDED/init.sqf\" is also a file the patch writes"},
      {"too many removals",
       [](ProjectTargetFiles& t, const fs::path&) {
         t.remove.assign(payload::kMostRemovals + 1, "x");
       },
       "target 1: remove: 65536 names; a patch takes out at most 65535"},
  };
  for (const BadVersion& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove(dir() / "bad.exe");  // a row that failed may have written one
    PatchProjectFiles files = project;
    row.change(files.targets[0], dir());
    files.WriteTo(dir(), "bad.toml");
    const ToolRun run =
        Run({"make-patch", "bad.toml", "-o", "bad.exe", "--template", "template.exe"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("pbo: bad.toml: " + row.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir() / "bad.exe"));
  }
}

// A window loads the payload itself: it is handed the same counts, one per target with a
// base, and its bar ends at the whole of the folder `to` (unchanged files counted as read).
TEST_F(ToolVersionsTest, TheLoaderHandsTheCountsToAWindow) {
  project.targets[0].to = "v104/Torvik";
  project.targets.push_back({"Brenna.pbo", "patch/Brenna", {{"init.sqf", BytesOf("hint 1;")}}});
  project.WriteTo(dir());
  std::vector<maker::ProjectProblem> problems;
  const std::optional<maker::PatchProject> parsed =
      maker::ParseProject(project.ProjectText(), problems);
  ASSERT_TRUE(parsed.has_value());
  const std::unique_ptr<FileSystem> fs = tool::MakeSystemFileSystem();
  std::vector<maker::VersionCounts> counts = {{"stale.pbo", 9, 9, 9, 9}};
  std::uint64_t read = 0;
  std::uint64_t total = 0;
  maker::LoadOptions options;
  options.counts = &counts;
  options.onRead = [&](std::uint64_t r, std::uint64_t t) {
    read = r;
    total = t;
  };
  const std::optional<maker::RunnerPayload> payload =
      maker::LoadPayload(*fs, *parsed, dir().string(), options, problems);
  ASSERT_TRUE(payload.has_value()) << (problems.empty() ? "" : problems[0].message);
  EXPECT_EQ(counts, (std::vector<maker::VersionCounts>{{"Torvik.pbo", 2, 2, 2, old.size() - 4}}));
  ASSERT_EQ(payload->details.size(), 2u);
  EXPECT_FALSE(payload->details[1].hasBase);
  std::uint64_t whole = 7;  // Brenna's init.sqf
  for (const auto& file : TreeContents(dir() / "v104" / "Torvik")) whole += file.second.size();
  EXPECT_EQ(total, whole);
  EXPECT_EQ(read, whole);
}

// The runner is never written over a version it is made from, nor inside a folder `to`.
TEST_F(ToolVersionsTest, TheRunnerIsNeverWrittenOverAVersion) {
  const Bytes from = ReadBytes(dir() / "v103" / "Torvik.pbo");
  struct Row {
    const char* to;
    const char* output;
    const char* message;
  };
  const Row rows[] = {
      {"v104/Torvik.pbo", "v103/Torvik.pbo", "is the target 1: from v103/Torvik.pbo"},
      {"v104/Torvik.pbo", "v104/Torvik.pbo", "is the target 1: to v104/Torvik.pbo"},
      {"v104/Torvik", "v104/Torvik/patch.exe", "inside the folder v104/Torvik (target 1: to)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.output);
    project.targets[0].to = row.to;
    project.WriteTo(dir());
    const ToolRun run =
        Run({"make-patch", "project.toml", "-o", row.output, "--template", "template.exe"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
  }
  EXPECT_TRUE(ReadBytes(dir() / "v103" / "Torvik.pbo") == from);
  EXPECT_FALSE(fs::exists(dir() / "v104" / "Torvik" / "patch.exe"));
}

// More recorded base entries than a runner's reader takes are a problem of the project,
// never a runner that cannot be read.
TEST_F(ToolVersionsTest, MoreBaseEntriesThanARunnerRecordsAreRefused) {
  for (int i = 0; i < 9999; ++i) WriteBytes(dir() / "many" / (std::to_string(i) + ".txt"), {});
  ASSERT_EQ(Run({"pack", "-q", "many", "."}).exitCode, 0);
  project.targets.clear();
  const std::size_t targets = payload::kMostBaseEntries / 9999 + 1;
  for (std::size_t i = 0; i < targets; ++i) {
    project.targets.push_back(
        {"T" + std::to_string(i) + ".pbo", "", {}, "many.pbo", "", {"gone.txt"}});
  }
  project.WriteTo(dir());
  const ToolRun run =
      Run({"make-patch", "project.toml", "-o", "many.exe", "--template", "template.exe"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("target: " + std::to_string(targets * 9999) +
                         " base entries in all; a patch records at most 200000"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(dir() / "many.exe"));
}

}  // namespace
}  // namespace pbo::tooltest
