// `pbo verify`, and how every command meets hostile archives: traversal names, headers cut
// short, blocks past the end, damaged contents and digests.

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>

#include "core/bytes.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {
namespace {

// Builds archives in memory, damages them in the layout or in the finished bytes, and checks how
// the tool's commands report them and what reaches the disk. Many tests start from this sound
// layout and change entries by index, so the order matters: 0 is compressed, 1 is stored in a
// sub-folder, and 2 is compressed with its block last in the file. The archive goes to x.pbo in
// the test folder, the tool runs on it, and exit code, messages and written files are compared.
// Code 1 means that a problem was found, even when other entries were unpacked.
ArchiveLayout GoodLayout() {
  ArchiveLayout layout;
  layout.entries = {CompressedEntry("a.txt", BytesOf("aaaaaaaaaaaaaaaaaaaaaaaaaaaa bbb")),
                    StoredEntry("sub\\b.txt", BytesOf("stored")),
                    CompressedEntry("c.txt", BytesOf("ccc"))};
  return layout;
}

class ToolVerifyTest : public ToolTest {
 protected:
  // Writes the bytes over any earlier x.pbo and verifies that file, so one test can check many
  // archives in turn. Reports are expected to name x.pbo.
  ToolRun VerifyBytes(const Bytes& archive) {
    WriteBytes(dir() / "x.pbo", archive);
    return Run({"verify", "x.pbo"});
  }
};

TEST_F(ToolVerifyTest, IntactArchivesPass) {
  ArchiveLayout layout = GoodLayout();
  EXPECT_EQ(VerifyBytes(AssembleArchive(layout)).exitCode, 0);
  layout.properties = {{{"prefix", "p"}}};
  layout.sha1Trailer = true;
  const ToolRun run = VerifyBytes(AssembleArchive(layout));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("SHA-1 matches"), std::string::npos) << run.out;
}

// Each damage, and the words that must name it in the report.
TEST_F(ToolVerifyTest, EachProblemIsReportedByName) {
  // A case can act at two moments: layoutChange before assembly, to make a header that lies, and
  // byteChange on the finished bytes, to damage what assembly wrote. Either may be left empty.
  struct Case {
    const char* what;
    std::function<void(ArchiveLayout&)> layoutChange;
    std::function<void(Bytes&)> byteChange;
    std::string reported;
  };
  // Position decides what a change hits. Without a trailer the last byte belongs to c.txt's block,
  // so raising it breaks that entry's checksum; with sha1Trailer set the same change hits the
  // digest. Raising an unsigned byte wraps from 255 to 0, so it changes whatever its value was.
  // Adding 100 to the DataSize of entry 2 runs past the end because no block follows it.
  const std::vector<Case> cases = {
      {"checksum", {}, [](Bytes& a) { a[a.size() - 1]++; }, "c.txt: checksum mismatch"},
      {"traversal",
       [](ArchiveLayout& l) { l.entries[1].name = "..\\..\\evil.txt"; },
       {},
       "..\\..\\evil.txt: unsafe name"},
      {"device", [](ArchiveLayout& l) { l.entries[1].name = "sub\\CON"; }, {}, "unsafe name"},
      {"past end",
       [](ArchiveLayout& l) { l.entries[2].dataSize += 100; },
       {},
       "c.txt: its data block runs past the end"},
      {"data size too small",
       [](ArchiveLayout& l) { l.entries[0].dataSize -= 1; },
       {},
       "a.txt: its compressed data is damaged or does not fit its DataSize"},
      {"data size too large",
       [](ArchiveLayout& l) {
         // Two zero bytes are added to the block along with the 2 in DataSize, so the later blocks
         // stay where the header puts them and a.txt is the only entry at fault.
         l.entries[0].dataSize += 2;
         l.entries[0].block.insert(l.entries[0].block.end(), 2, 0);
       },
       {},
       "a.txt: DataSize"},
      {"stored size",
       [](ArchiveLayout& l) { l.entries[1].unpackedSize = 99; },
       {},
       "UnpackedSize 99 disagrees"},
      {"duplicate",
       [](ArchiveLayout& l) { l.entries[2].name = "A.TXT"; },
       {},
       "appears more than once"},
      {"sha1", [](ArchiveLayout& l) { l.sha1Trailer = true; }, [](Bytes& a) { a[a.size() - 1]++; },
       "SHA-1 mismatch"},
      {"trailing", {}, [](Bytes& a) { a.push_back(1); }, "bytes after the last data block"},
      {"truncated header", {}, [](Bytes& a) { a.resize(20); }, "header is cut short"},
  };
  for (const Case& c : cases) {
    // A fresh layout for each case keeps one damage from carrying over into the next.
    ArchiveLayout layout = GoodLayout();
    // An empty std::function throws when called, so an unused change is skipped here and below.
    if (c.layoutChange) c.layoutChange(layout);
    Bytes archive = AssembleArchive(layout);
    if (c.byteChange) c.byteChange(archive);
    const ToolRun run = VerifyBytes(archive);
    EXPECT_EQ(run.exitCode, 1) << c.what;
    EXPECT_NE(run.err.find(c.reported), std::string::npos) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find("x.pbo"), std::string::npos) << c.what;
  }
}

TEST_F(ToolVerifyTest, UnpackWritesNothingOutsideAndReportsEverySkippedEntry) {
  ArchiveLayout layout;
  // From out/x the first name would land in out/escape.txt. The second goes down one folder and up
  // two, so it ends in out as well, though it does not begin with "..". The third is rooted and
  // the last names a drive. good.txt stands between them to show that a refused entry does not
  // stop the ones after it.
  layout.entries = {StoredEntry("..\\escape.txt", BytesOf("no")),
                    StoredEntry("ok\\..\\..\\escape2.txt", BytesOf("no")),
                    StoredEntry("\\rooted.txt", BytesOf("no")),
                    StoredEntry("good.txt", BytesOf("yes")),
                    StoredEntry("c:evil.txt", BytesOf("no"))};
  WriteBytes(dir() / "x.pbo", AssembleArchive(layout));
  const ToolRun run = Run({"unpack", "-q", "x.pbo", "out"});
  EXPECT_EQ(run.exitCode, 1);
  for (const char* name :
       {"..\\escape.txt", "ok\\..\\..\\escape2.txt", "\\rooted.txt", "c:evil.txt"}) {
    EXPECT_NE(run.err.find(std::string("entry ") + name + ": not written"), std::string::npos)
        << name << "\n"
        << run.err;
  }
  // The whole test folder is read, not just out/x, so a file that climbed to out or to the folder
  // above it would show up as an extra name. x.pbo is listed because it lies there too.
  const auto written = TreeContents(dir());
  std::vector<std::string> names;
  for (const auto& file : written) names.push_back(file.first);
  EXPECT_EQ(names, (std::vector<std::string>{"out/x/good.txt", "x.pbo"}));
}

TEST_F(ToolVerifyTest, UnpackNeverWritesThroughLinksAlreadyInTheFolder) {
  fs::create_directories(dir() / "outside");
  WriteBytes(dir() / "outside" / "victim.txt", BytesOf("untouched"));
  fs::create_directories(dir() / "out" / "x");
  // Both links point out of the target folder while the entry names themselves are harmless:
  // sub\new.txt would pass through the folder link to outside/new.txt, and file.txt would
  // overwrite victim.txt through the file link. A check of names alone could not catch either.
  fs::create_directory_symlink(dir() / "outside", dir() / "out" / "x" / "sub");
  fs::create_symlink(dir() / "outside" / "victim.txt", dir() / "out" / "x" / "file.txt");
  ArchiveLayout layout;
  layout.entries = {StoredEntry("sub\\new.txt", BytesOf("no")),
                    StoredEntry("file.txt", BytesOf("no")), StoredEntry("ok.txt", BytesOf("yes"))};
  WriteBytes(dir() / "x.pbo", AssembleArchive(layout));
  const ToolRun run = Run({"unpack", "-q", "x.pbo", "out"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("entry sub\\new.txt: not written"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("entry file.txt: not written"), std::string::npos) << run.err;
  EXPECT_TRUE(ReadBytes(dir() / "outside" / "victim.txt") == BytesOf("untouched"));
  EXPECT_FALSE(fs::exists(dir() / "outside" / "new.txt"));
  EXPECT_TRUE(ReadBytes(dir() / "out" / "x" / "ok.txt") == BytesOf("yes"));
}

TEST_F(ToolVerifyTest, DamagedBlocksAreReportedAndTheRestUnpacked) {
  // Each pair holds the words expected after "not written: " and the damage that causes them,
  // applied to the last entry, c.txt. The past-the-end case comes twice, once for a stored entry
  // and once for a compressed one.
  const std::vector<std::pair<std::string, std::function<void(RawEntry&)>>> damages = {
      {"its compressed data is damaged",
       [](RawEntry& e) {
         e.block.resize(2);  // the stream ends long before its content is complete
         e.dataSize = 2;
       }},
      {"its data block runs past the end",
       [](RawEntry& e) {
         // The entry is replaced by a stored one of the same name, so the expected message still
         // names c.txt.
         e = StoredEntry("c.txt", BytesOf("ccc"));
         e.dataSize += 1000;
       }},
      {"its data block runs past the end", [](RawEntry& e) { e.dataSize += 1000; }},
  };
  for (const auto& [reported, damage] : damages) {
    // An a.txt or b.txt left by the previous damage would satisfy the checks below without this
    // run having written them.
    fs::remove_all(dir() / "out");
    ArchiveLayout layout = GoodLayout();
    damage(layout.entries[2]);
    WriteBytes(dir() / "x.pbo", AssembleArchive(layout));
    const ToolRun run = Run({"unpack", "-q", "x.pbo", "out"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("entry c.txt: not written: " + reported), std::string::npos) << run.err;
    EXPECT_TRUE(ReadBytes(dir() / "out" / "x" / "sub" / "b.txt") == BytesOf("stored"));
    EXPECT_TRUE(fs::exists(dir() / "out" / "x" / "a.txt"));
    // A stream that breaks off midway must leave no partial file under the entry's name.
    EXPECT_FALSE(fs::exists(dir() / "out" / "x" / "c.txt"));
  }
}

TEST_F(ToolVerifyTest, UnpackFindsBlocksAsTheLibraryDoesAndVerifyReportsTheDisagreement) {
  // A compressed entry whose DataSize gives it more than its stream takes: its block is
  // what DataSize says, the stream inside is whole, so unpacking writes it with a warning
  // and finds the next block after the padding; verify says the header disagrees with the
  // data.
  ArchiveLayout layout = GoodLayout();
  // DataSize and the block grow together by 7, so the blocks of b.txt and c.txt move along and are
  // found only by following DataSize. Their contents are checked below for that reason.
  layout.entries[0].dataSize += 7;
  layout.entries[0].block.insert(layout.entries[0].block.end(), 7, 'p');
  WriteBytes(dir() / "x.pbo", AssembleArchive(layout));
  const ToolRun unpacked = Run({"unpack", "-q", "x.pbo", "out"});
  EXPECT_EQ(unpacked.exitCode, 0) << unpacked.err;
  EXPECT_NE(unpacked.err.find("warning: entry a.txt: written, but DataSize"), std::string::npos)
      << unpacked.err;
  EXPECT_TRUE(ReadBytes(dir() / "out" / "x" / "a.txt") ==
              BytesOf("aaaaaaaaaaaaaaaaaaaaaaaaaaaa bbb"));
  EXPECT_TRUE(ReadBytes(dir() / "out" / "x" / "sub" / "b.txt") == BytesOf("stored"));
  EXPECT_TRUE(ReadBytes(dir() / "out" / "x" / "c.txt") == BytesOf("ccc"));
  // With one entry sent to standard output, the warning has to go to standard error, or it would
  // mix with the content, which is compared exactly.
  const ToolRun single = Run({"unpack", "x.pbo", "--stdout", "a.txt"});
  EXPECT_EQ(single.exitCode, 0) << single.err;
  EXPECT_EQ(single.out, "aaaaaaaaaaaaaaaaaaaaaaaaaaaa bbb");
  EXPECT_NE(single.err.find("warning: entry a.txt: DataSize"), std::string::npos) << single.err;
  // The same archive that unpacked with code 0 fails here: unpacking asks whether the content can
  // be had, verifying whether header and data agree.
  const ToolRun verified = Run({"verify", "x.pbo"});
  EXPECT_EQ(verified.exitCode, 1);
  EXPECT_NE(verified.err.find("entry a.txt: DataSize"), std::string::npos) << verified.err;
}

// Many compressed entries whose blocks all begin at one stream (DataSize 0) and claim its
// content: no command decodes the stream once per entry. Each entry is damaged, since its
// own block is empty; the output stays empty.
TEST_F(ToolVerifyTest, EntriesClaimingOneStreamAreDamagedForEveryCommand) {
  constexpr int kEntries = 1000;
  const Bytes content(20000, 'z');
  RawEntry shared = CompressedEntry("e0", content);
  // Kept apart so that it can be added once behind the assembled archive, while the entries
  // themselves carry no block.
  const Bytes stream = shared.block;
  ArchiveLayout layout;
  for (int i = 0; i < kEntries; ++i) {
    RawEntry entry = shared;
    entry.name = "e" + std::to_string(i);
    // With no block bytes, no entry moves the position on, so all 1000 blocks begin at the same
    // offset, where the stream is placed below. unpackedSize stays at 20000, so decoding for each
    // entry would produce 20000000 bytes.
    entry.dataSize = 0;
    entry.block.clear();
    layout.entries.push_back(entry);
  }
  Bytes archive = AssembleArchive(layout);
  archive.insert(archive.end(), stream.begin(), stream.end());
  WriteBytes(dir() / "x.pbo", archive);

  const ToolRun unpacked = Run({"unpack", "-q", "x.pbo", "out"});
  EXPECT_EQ(unpacked.exitCode, 1);
  // The last entry is checked by name and the summary by its count, so the run must have gone
  // through the whole list and not stopped at the first damage.
  EXPECT_NE(unpacked.err.find("entry e999: not written: its compressed data is damaged"),
            std::string::npos);
  EXPECT_NE(unpacked.err.find("1000 of 1000 entries not unpacked intact"), std::string::npos);
  EXPECT_TRUE(TreeContents(dir() / "out").empty());

  const ToolRun single = Run({"unpack", "x.pbo", "--stdout", "e500"});
  EXPECT_EQ(single.exitCode, 1);
  EXPECT_TRUE(single.out.empty());

  const ToolRun verified = Run({"verify", "x.pbo"});
  EXPECT_EQ(verified.exitCode, 1);
  EXPECT_NE(verified.err.find("entry e0: its compressed data is damaged"), std::string::npos);

  // Listing succeeds on the archive that the other commands reject, and shows the sizes as the
  // header claims them: 20000 unpacked, 0 stored.
  const ToolRun listed = Run({"list", "--json", "x.pbo"});
  EXPECT_EQ(listed.exitCode, 0);
  // JSON has no hexadecimal numbers, so the constant is turned into decimal, 1131442803, before
  // the comparison.
  EXPECT_NE(listed.out.find("{\"name\":\"e999\",\"method\":\"compressed\",\"packingMethod\":" +
                            std::to_string(0x43707273) + ",\"size\":20000,\"stored\":0"),
            std::string::npos);
}

TEST_F(ToolVerifyTest, ControlCharactersInNamesNeverReachTheTerminalRaw) {
  // An escape sequence that would erase the line before it, and a bell.
  const std::string name = "a\x1b[2K\r\x07.txt";
  ArchiveLayout layout;
  // The name that climbs out is refused by unpacking and so appears in an error line; the plain
  // one goes through the ordinary path.
  layout.entries = {StoredEntry("..\\" + name, BytesOf("x")), StoredEntry(name, BytesOf("y"))};
  WriteBytes(dir() / "x.pbo", AssembleArchive(layout));
  auto raw = [](const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
      // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20. The
      // cast keeps them out of this test, which looks only for ASCII control characters other than
      // the newline.
      const auto byte = static_cast<unsigned char>(c);
      return (byte < 0x20 && c != '\n') || byte == 0x7F;
    });
  };
  for (const std::vector<std::string>& args : {std::vector<std::string>{"list", "x.pbo"},
                                               {"verify", "x.pbo"},
                                               {"unpack", "-q", "x.pbo", "out"}}) {
    const ToolRun run = Run(args);
    EXPECT_FALSE(raw(run.out)) << args[0] << ": " << run.out;
    EXPECT_FALSE(raw(run.err)) << args[0] << ": " << run.err;
  }
  // The bytes must be shown escaped, not dropped: a backslash, x and two upper-case hexadecimal
  // digits for each.
  EXPECT_NE(Run({"list", "x.pbo"}).out.find("a\\x1B[2K\\x0D\\x07.txt"), std::string::npos);
}

TEST_F(ToolVerifyTest, EightBitNamesReachTheTerminalOnlyAsWholeCharacters) {
  // A terminal that reads 8-bit bytes obeys 0x9B as ESC [ (CSI); one that reads UTF-8
  // obeys U+009B likewise. A well-formed character other than those passes as it is.
  const struct {
    std::string name;
    std::string shown;
  } rows[] = {
      {"a\x9B[2Kb.txt", "a\\x9B[2Kb.txt"},
      {"c\xC2\x9B[2Kd.txt", "c\\xC2\\x9B[2Kd.txt"},
      {"e\xFC\x80"
       "g.txt",
       "e\\xFC\\x80g.txt"},
      {"f\xC3\xBCr.txt", "f\xC3\xBCr.txt"},
  };
  // The rows cover a lone 0x9B, the same character as well-formed UTF-8 (C2 9B), bytes that form
  // no UTF-8 character (FC 80), and a proper letter (C3 BC) that must come through unchanged.
  ArchiveLayout layout;
  for (const auto& row : rows) {
    // Each name is stored twice: the climbing form makes unpacking print it in an error, while the
    // plain form is looked for in the listing.
    layout.entries.push_back(StoredEntry("..\\" + row.name, BytesOf("x")));
    layout.entries.push_back(StoredEntry(row.name, BytesOf("y")));
  }
  WriteBytes(dir() / "x.pbo", AssembleArchive(layout));
  const ToolRun list = Run({"list", "x.pbo"});
  const ToolRun unpack = Run({"unpack", "-q", "x.pbo", "out"});
  for (const auto& row : rows) {
    SCOPED_TRACE(row.shown);
    EXPECT_NE(list.out.find(row.shown), std::string::npos) << list.out;
    // The error line of the entry that would leave the folder names it.
    EXPECT_NE(unpack.err.find("entry ..\\" + row.shown), std::string::npos) << unpack.err;
  }
  for (const std::string& text : {list.out, unpack.err}) {
    // The searches are for exact sequences because bytes above 0x7F are allowed in the output, as
    // the letter C3 BC shows.
    EXPECT_EQ(text.find("\x9B["), std::string::npos) << text;
    EXPECT_EQ(text.find("\xC2\x9B"), std::string::npos) << text;
  }
}

TEST_F(ToolVerifyTest, TruncatedHeadersFailEveryReadingCommand) {
  const Bytes whole = AssembleArchive(GoodLayout());
  // Length 0 is an empty file. The header's three names and their numeric fields take more than 30
  // bytes, so the other two cuts also end inside the header.
  for (const std::size_t length : {std::size_t{0}, std::size_t{3}, std::size_t{30}}) {
    WriteBytes(dir() / "x.pbo",
               Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
    for (const char* command : {"list", "unpack", "verify"}) {
      const ToolRun run = Run({command, "x.pbo"});
      EXPECT_EQ(run.exitCode, 1) << command << " at " << length;
      EXPECT_NE(run.err.find("x.pbo: the header is cut short"), std::string::npos) << run.err;
    }
  }
}

}  // namespace
}  // namespace pbo::tooltest
