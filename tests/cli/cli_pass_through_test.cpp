// `pbo patch` and `pbo apply` keep every entry the patch leaves alone as it was: its block
// is copied from the old archive, never decoded and encoded again, while the files laid
// over are packed anew and removals still go. An entry that did not read back intact is
// never copied on.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "apply_test_support.hpp"
#include "cli/apply_payload.hpp"
#include "cli/archive_patch.hpp"
#include "core/archive_index.hpp"
#include "core/checksum.hpp"
#include "core/encoder.hpp"
#include "core/layout.hpp"
#include "platform/posix/posix_file_system.hpp"

namespace pbo::tooltest {
namespace {

// Each entry's raw block by name.
std::map<std::string, Bytes> BlocksOf(const Bytes& archive) {
  const ArchiveIndex index = ReadArchiveIndex(archive.data(), archive.size());
  EXPECT_EQ(index.status, IndexStatus::kOk);
  std::map<std::string, Bytes> blocks;
  for (const IndexedEntry& item : index.entries) {
    const auto begin = archive.begin() + static_cast<std::ptrdiff_t>(item.blockOffset);
    blocks[item.entry.Name] = Bytes(begin, begin + static_cast<std::ptrdiff_t>(item.blockSize));
  }
  return blocks;
}

// A valid compressed block of nothing but literal groups, which the encoder never writes
// for content with repeats: a block that survives a patch as it is was not encoded anew.
Bytes LiteralOnlyBlock(const Bytes& content) {
  Bytes block;
  for (std::size_t at = 0; at < content.size(); at += 8) {
    block.push_back(0xFF);
    for (std::size_t i = at; i < content.size() && i < at + 8; ++i) block.push_back(content[i]);
  }
  const std::uint32_t sum = ByteSum(content.data(), content.size());
  for (int shift = 0; shift < 32; shift += 8)
    block.push_back(static_cast<std::uint8_t>(sum >> shift));
  return block;
}

RawEntry LiteralOnlyEntry(std::string name, const Bytes& content) {
  RawEntry entry = CompressedEntry(std::move(name), content);
  entry.block = LiteralOnlyBlock(content);
  entry.dataSize = static_cast<std::int32_t>(entry.block.size());
  return entry;
}

const Bytes kRepeats =
    BytesOf(std::string(600, 'a') + "class Repeats { a = 1; };" + std::string(300, 'b'));

class PassThroughTest : public ApplyTest {
 protected:
  void SetUp() override {
    ApplyTest::SetUp();
    // The old archive: config.cpp to be replaced, a literal-only entry and two others
    // left alone (one stored, one of the encoder's own), an empty one, one to be removed.
    ArchiveLayout layout;
    layout.entries = {CompressedEntry("config.cpp", BytesOf("class Old { value = 1; };"), 1000),
                      LiteralOnlyEntry("data\\literal.txt", kRepeats),
                      CompressedEntry("data\\model.p3d", SlowText(20000, 7), 2000),
                      StoredEntry("scripts\\init.sqf", BytesOf("hint \"stored\";"), 3000),
                      StoredEntry("empty.txt", {}, 4000),
                      CompressedEntry("old\\gone.txt", BytesOf("to be removed"), 5000)};
    original_ = AssembleArchive(layout);
    WriteBytes(Game("Torvik.pbo"), original_);
  }

  // What every run must show: the untouched entries' blocks byte for byte, the patched
  // archive verified whole and holding `expected`.
  void ExpectKeptAndHolding(const std::vector<std::string>& untouched,
                            const std::vector<std::pair<std::string, Bytes>>& expected) const {
    const std::map<std::string, Bytes> before = BlocksOf(original_);
    const std::map<std::string, Bytes> after = BlocksOf(ReadBytes(Game("Torvik.pbo")));
    for (const std::string& name : untouched) {
      ASSERT_TRUE(after.count(name)) << name;
      EXPECT_TRUE(after.at(name) == before.at(name)) << name << " was not kept as it was";
    }
    EXPECT_EQ(Run({"verify", "-q", "game/Torvik.pbo"}).exitCode, 0);
    EXPECT_TRUE(Unpacked(Game("Torvik.pbo")) == expected);
  }

  Bytes original_;
};

TEST_F(PassThroughTest, TheLiteralOnlyBlockIsNoBlockTheEncoderWouldWrite) {
  // Without this the tests below could not tell a copied block from one encoded anew.
  const Bytes encoded = CompressEntry(kRepeats.data(), kRepeats.size(), [](std::int32_t) {});
  EXPECT_FALSE(encoded == LiteralOnlyBlock(kRepeats));
  EXPECT_LT(encoded.size(), LiteralOnlyBlock(kRepeats).size());
}

TEST_F(PassThroughTest, PatchKeepsUntouchedBlocksAndPacksOnlyWhatItLaysOver) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, Bytes>> patchFiles;
    std::vector<std::string> untouched;  // by the name the archive records
    std::vector<std::pair<std::string, Bytes>> expected;
  };
  const std::pair<std::string, Bytes> model{"data/model.p3d", SlowText(20000, 7)};
  const std::pair<std::string, Bytes> init{"scripts/init.sqf", BytesOf("hint \"stored\";")};
  const std::pair<std::string, Bytes> empty{"empty.txt", {}};
  const Bytes sameLength = BytesOf(std::string(kRepeats.size(), 'z'));
  const std::vector<Case> cases = {
      {"a file replaced and one added",
       {{"config.cpp", BytesOf("class New {};")}, {"new/added.txt", BytesOf("added")}},
       {"data\\literal.txt", "data\\model.p3d", "scripts\\init.sqf", "empty.txt"},
       {{"config.cpp", BytesOf("class New {};")},
        {"data/literal.txt", kRepeats},
        model,
        empty,
        {"new/added.txt", BytesOf("added")},
        init}},
      // A file laid over with content of the entry's own length, in other letter case: its
      // block must come from the new content, never from the old archive.
      {"a file of the same length replaced",
       {{"DATA/Literal.TXT", sameLength}},
       {"config.cpp", "data\\model.p3d", "scripts\\init.sqf"},
       {{"config.cpp", BytesOf("class Old { value = 1; };")},
        {"data/literal.txt", sameLength},
        model,
        empty,
        init}},
      // Laid over with the very bytes it holds: packed anew all the same (the encoder's
      // block, no longer the literal-only one), the content unchanged.
      {"a file replaced by its own content",
       {{"data/literal.txt", kRepeats}},
       {"config.cpp", "data\\model.p3d", "scripts\\init.sqf"},
       {{"config.cpp", BytesOf("class Old { value = 1; };")},
        {"data/literal.txt", kRepeats},
        model,
        empty,
        init}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(Game("Torvik.pbo"), original_);
    fs::remove(Game("Torvik.pbo.bak"));
    fs::remove_all(dir() / "patch");
    fs::create_directories(dir() / "patch");
    for (const auto& [name, content] : c.patchFiles) WriteBytes(dir() / "patch" / name, content);
    const ToolRun run =
        Run({"patch", "-q", "game/Torvik.pbo", "patch", "--remove", "old\\gone.txt"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ExpectKeptAndHolding(c.untouched, c.expected);
    const std::map<std::string, Bytes> after = BlocksOf(ReadBytes(Game("Torvik.pbo")));
    EXPECT_EQ(after.count("old\\gone.txt"), 0u);
    const bool literalKept = after.at("data\\literal.txt") == LiteralOnlyBlock(kRepeats);
    const bool literalUntouched =
        std::find(c.untouched.begin(), c.untouched.end(), "data\\literal.txt") != c.untouched.end();
    EXPECT_EQ(literalKept, literalUntouched);
  }
}

TEST_F(PassThroughTest, ApplyKeepsUntouchedBlocks) {
  const ApplyRun run = Apply(PatchPayload({"Torvik.pbo"}, {{"Torvik\\config.cpp", "class New {};"},
                                                           {"Torvik\\data\\extra.txt", "extra"}}),
                             {Game("Torvik.pbo")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectKeptAndHolding(
      {"data\\literal.txt", "data\\model.p3d", "scripts\\init.sqf", "old\\gone.txt"},
      {{"config.cpp", BytesOf("class New {};")},
       {"data/extra.txt", BytesOf("extra")},
       {"data/literal.txt", kRepeats},
       {"data/model.p3d", SlowText(20000, 7)},
       {"empty.txt", {}},
       {"old/gone.txt", BytesOf("to be removed")},
       {"scripts/init.sqf", BytesOf("hint \"stored\";")}});
}

// An archive too large to hold (in a 32-bit tool, hundreds of megabytes: held while the
// new one is read back it would take twice its size) is remembered by its digest and
// every entry packed anew, as before blocks were copied: the patch still succeeds and
// holds the same entries, only the literal-only block is the encoder's own now.
TEST_F(PassThroughTest, AnArchiveTooLargeToHoldIsPatchedWithEveryEntryPackedAnew) {
  for (const std::uint64_t most : {tool::kMostHeldArchiveBytes, std::uint64_t{0}}) {
    SCOPED_TRACE(most);
    WriteBytes(Game("Torvik.pbo"), original_);
    fs::remove(Game("Torvik.pbo.bak"));
    PosixFileSystem files;
    tool::PatchSettings settings;
    settings.quiet = true;
    settings.mostHeldArchiveBytes = most;
    const Bytes config = BytesOf("class New {};");
    auto layOver = [&](FileSystem& fs, const std::string& tree, std::size_t& laid) {
      const IoResult written =
          fs.WriteWholeFile(tree + "\\config.cpp", config.data(), config.size());
      if (!written) return Status::Failed(StatusCode::kCannotWriteFile, tree, written.reason);
      laid = 1;
      return Status::Ok();
    };
    ASSERT_EQ(tool::PatchArchive(files, Game("Torvik.pbo").string(), layOver, settings),
              tool::PatchOutcome::kPatched);
    const std::map<std::string, Bytes> after = BlocksOf(ReadBytes(Game("Torvik.pbo")));
    EXPECT_EQ(after.at("data\\literal.txt") == LiteralOnlyBlock(kRepeats), most != 0);
    EXPECT_EQ(Run({"verify", "-q", "game/Torvik.pbo"}).exitCode, 0);
    EXPECT_EQ(ReadBytes(Game("Torvik.pbo.bak")), original_);
    EXPECT_TRUE(Unpacked(Game("Torvik.pbo")) ==
                (std::vector<std::pair<std::string, Bytes>>{
                    {"config.cpp", config},
                    {"data/literal.txt", kRepeats},
                    {"data/model.p3d", SlowText(20000, 7)},
                    {"empty.txt", {}},
                    {"old/gone.txt", BytesOf("to be removed")},
                    {"scripts/init.sqf", BytesOf("hint \"stored\";")}}));
  }
}

TEST_F(PassThroughTest, AnUntouchedEntryThatDoesNotReadBackIsNeverCopiedOn) {
  // Each damage lies in an entry the patch leaves alone; the archive must be left as it
  // was rather than have the damaged block copied into a new one.
  const std::map<std::string, Bytes> blocks = BlocksOf(original_);
  const ArchiveIndex index = ReadArchiveIndex(original_.data(), original_.size());
  struct Case {
    const char* what;
    std::string entry;
    std::size_t fromBlockEnd;  // the byte changed, counted back from the block's end
  };
  const std::vector<Case> cases = {
      {"the literal-only block's checksum", "data\\literal.txt", 1},
      {"the encoder's block's checksum", "data\\model.p3d", 2},
      {"a literal inside a block", "data\\literal.txt", 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes damaged = original_;
    for (const IndexedEntry& item : index.entries) {
      if (item.entry.Name == c.entry) damaged[item.blockEnd - c.fromBlockEnd] ^= 0x01;
    }
    ASSERT_FALSE(damaged == original_);
    WriteBytes(Game("Torvik.pbo"), damaged);
    WriteBytes(dir() / "patch" / "config.cpp", BytesOf("class New {};"));
    const ToolRun run = Run({"patch", "game/Torvik.pbo", "patch"});
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_NE(run.err.find("left as it was"), std::string::npos) << run.err;
    EXPECT_TRUE(ReadBytes(Game("Torvik.pbo")) == damaged);
    EXPECT_FALSE(fs::exists(Game("Torvik.pbo.bak")));
  }
  EXPECT_TRUE(NoTemporaryFolderLeft());
}

}  // namespace
}  // namespace pbo::tooltest
