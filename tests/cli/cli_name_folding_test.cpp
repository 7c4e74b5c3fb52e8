// Names that Windows takes for one file, in the code page the archives' names are written
// in: a patch file laid over an archive replaces the entry of the other letter case (by
// `pbo apply` and `pbo patch`, as the runner on Windows does), and the commands that read
// an archive treat two such entries as they treat two ASCII names of another case.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "apply_test_support.hpp"

namespace pbo::tooltest {
namespace {

// An archive's entry and a patch file's path that name the same file on Windows.
struct OtherCase {
  const char* what;
  std::string inArchive;  // '\'-separated
  std::string inPatch;    // '\'-separated
  std::string unpacked;   // the entry as the tool unpacks it: '/'-separated
};

const OtherCase kOtherCases[] = {
    {"ASCII letters", "Readme.TXT", "readme.txt", "Readme.TXT"},
    {"accented letters", "\xC9t\xE9.txt", "\xE9T\xC9.TXT", "\xC9t\xE9.txt"},
    {"letters outside the accented block", "\x8A\x8C\x8E\x9F.txt", "\x9A\x9C\x9E\xFF.txt",
     "\x8A\x8C\x8E\x9F.txt"},
    {"a folder", "\xC0\\x.txt", "\xE0\\x.txt", "\xC0/x.txt"},
};

// The archive each case lays its patch file over: the entry named in one case, stored (so
// that keeping its method shows), and one entry that stays as it was.
Bytes ArchiveHolding(const OtherCase& c) {
  return AssembleArchive({{StoredEntry(c.inArchive, BytesOf("old")),
                           CompressedEntry("keep.txt", BytesOf("kept as it was"))},
                          {},
                          false});
}

// One entry of the other name, with the patch's content, beside the one kept.
std::vector<std::pair<std::string, Bytes>> Replaced(const OtherCase& c) {
  std::vector<std::pair<std::string, Bytes>> files = {{c.unpacked, BytesOf("new")},
                                                      {"keep.txt", BytesOf("kept as it was")}};
  std::sort(files.begin(), files.end());
  return files;
}

using NameFoldingApplyTest = ApplyTest;

TEST_F(NameFoldingApplyTest, APatchFileReplacesTheEntryOfTheOtherLetterCase) {
  // Every file here is too small to shrink: each keeps its method as the archive had it.
  compressAll = true;
  for (const OtherCase& c : kOtherCases) {
    SCOPED_TRACE(c.what);
    const fs::path archive = dir() / c.what / "Accents.pbo";
    WriteBytes(archive, ArchiveHolding(c));
    const ApplyRun run =
        Apply(PatchPayload({"Accents.pbo"}, {{"Accents\\" + c.inPatch, "new"}}), {archive});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("patched, 1 files laid over, 2 entries"), std::string::npos) << run.out;
    EXPECT_TRUE(Unpacked(archive) == Replaced(c));
    // The entry it replaced was stored, and so is the new one.
    const auto methods = Methods(archive);
    ASSERT_EQ(methods.size(), 2u);
    for (const auto& [name, method] : methods) {
      EXPECT_EQ(method, name == "keep.txt" ? "compressed" : "stored") << name;
    }
  }
}

using NameFoldingToolTest = ToolTest;

TEST_F(NameFoldingToolTest, PatchReplacesTheEntryOfTheOtherLetterCase) {
  for (const OtherCase& c : kOtherCases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir() / c.what;
    WriteBytes(folder / "Accents.pbo", ArchiveHolding(c));
    std::string patched = c.inPatch;
    std::replace(patched.begin(), patched.end(), '\\', '/');
    WriteBytes(folder / "patch" / patched, BytesOf("new"));
    const ToolRun run =
        Run({"patch", (folder / "Accents.pbo").string(), (folder / "patch").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("patched, 1 files laid over, 2 entries"), std::string::npos) << run.out;
    ASSERT_EQ(Run({"unpack", "-q", (folder / "Accents.pbo").string(), (folder / "check").string()})
                  .exitCode,
              0);
    EXPECT_TRUE(TreeContents(folder / "check" / "Accents") == Replaced(c));
  }
}

// A name as the tool's error lines show it on a terminal that reads UTF-8: these 8-bit
// names are no UTF-8, so each byte from 0x80 up is escaped.
std::string Shown(const std::string& name) {
  std::string shown;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      shown += c;
      continue;
    }
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    shown += escaped;
  }
  return shown;
}

// Two entries of one name but for letter case: `verify` says that unpacking keeps only the
// last, `unpack --stdout` gives that last one by either name, and a pattern finds both.
TEST_F(NameFoldingToolTest, TwoEntriesOfOneNameReadAsTheLastOfThem) {
  for (const OtherCase& c : kOtherCases) {
    SCOPED_TRACE(c.what);
    const fs::path archive = dir() / c.what / "both.pbo";
    WriteBytes(archive, AssembleArchive({{StoredEntry(c.inArchive, BytesOf("first")),
                                          StoredEntry(c.inPatch, BytesOf("last"))},
                                         {},
                                         false}));
    const ToolRun verified = Run({"verify", archive.string()});
    EXPECT_EQ(verified.exitCode, 1);
    EXPECT_NE(verified.err.find("entry " + Shown(c.inPatch) +
                                ": appears more than once; unpacking keeps only the last"),
              std::string::npos)
        << verified.err;
    for (const std::string& name : {c.inArchive, c.inPatch}) {
      const ToolRun out = Run({"unpack", archive.string(), "--stdout", name});
      EXPECT_EQ(out.exitCode, 0) << out.err;
      EXPECT_EQ(out.out, "last") << name;
    }
    // A pattern of one name selects both entries.
    const ToolRun only = Run(
        {"unpack", archive.string(), (dir() / c.what / "only").string(), "--only", c.inArchive});
    EXPECT_EQ(only.exitCode, 0) << only.err;
    EXPECT_NE(only.out.find(": 2 entries unpacked into"), std::string::npos) << only.out;
  }
}

}  // namespace
}  // namespace pbo::tooltest
