// The payload manifest: what is written reads back equal, every malformed or unsound
// manifest is refused with a line that names its fault, and the limits hold exactly.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "payload/manifest.hpp"

namespace pbo::payload {
namespace {

// A digest of twenty equal bytes, written as forty equal hex digits.
Sha1Digest Digest(std::uint8_t byte) {
  // The digest starts uninitialised; fill sets each byte, so no byte is left undefined when two
  // digests are compared.
  Sha1Digest digest;
  digest.fill(byte);
  return digest;
}

// A sound manifest without details, which other tests copy and then change. A file must lie in the
// folder named by a target without its extension: the first two paths belong to Torvik.pbo, the
// third to Torvik_Data.pbo. Changing a target's name here means changing its paths too, or
// CheckManifest refuses the manifest.
PayloadManifest Sample() {
  PayloadManifest manifest;
  manifest.linkAddress = "http://www.example.org/torvik/";
  manifest.targets = {"Torvik.pbo", "Torvik_Data.pbo"};
  manifest.files = {{"PATCH1", "Torvik\\config.cpp", Digest(1)},
                    {"PATCH2", "Torvik\\scripts\\init.sqs", Digest(2)},
                    {"PATCH3", "Torvik_Data\\textures\\sky.paa", Digest(3)}};
  return manifest;
}

// The sample with a base and removals for its first target, an empty base for its second.
PayloadManifest SampleWithDetails() {
  PayloadManifest manifest = Sample();
  // Details go by position: details[i] belongs to targets[i], so the size matches the sample's two
  // targets.
  manifest.details.resize(2);
  manifest.details[0].hasBase = true;
  // The sizes reach both ends of the unsigned 64-bit range, 0 and 18446744073709551615; one more
  // is refused in the SizePast64Bits case. The digests likewise run from zero bytes to 0xFF bytes.
  // The blank in the last name has to survive the round trip, since tabs separate the fields and
  // blanks do not.
  manifest.details[0].base = {{"config.cpp", 1234, Digest(0xAB)},
                              {"scripts\\old.sqs", 0, Digest(0)},
                              {"Data\\Sky Box.paa", 18446744073709551615u, Digest(0xFF)}};
  // The first removal names an entry of the base and the second does not; both are sound. What a
  // removal may not name is a file the patch writes, as the RemovalOfAWrittenFile case shows.
  manifest.details[0].remove = {"scripts\\old.sqs", "Data\\gone"};
  // A base without entries differs from no base at all. It is written as a lone base record, and
  // the reader has to set hasBase from that record rather than from the presence of entries.
  manifest.details[1].hasBase = true;
  return manifest;
}

const std::string kHeader = "pbo-payload 1\n";
const std::string kHeader2 = "pbo-payload 2\n";
// A well-formed digest field: forty lowercase hex digits. The same length in capitals is refused
// in the UppercaseDigest case.
const std::string kHex = std::string(40, 'a');

// Compares the text with a literal instead of reading it back, so a change made alike in writer
// and reader, which RoundTrips would let pass, still fails here. The literal fixes the order of
// records: link, target, file, then the target's base, entries and removals.
TEST(PayloadManifest, WritesTheDocumentedText) {
  PayloadManifest manifest;
  manifest.linkAddress = "http://www.example.org/torvik/";
  manifest.targets = {"Torvik.pbo"};
  // 0x0F must come out as "0f" with its leading zero, and 0xA0 below as "a0". Together they catch
  // a dropped zero, swapped digits or capitals.
  manifest.files = {{"PATCH1", "Torvik\\config.cpp", Digest(0x0F)}};
  manifest.details = {{true, {{"scripts\\old.sqs", 42, Digest(0xA0)}}, {"scripts\\old.sqs"}}};
  EXPECT_EQ(WriteManifest(manifest),
            "pbo-payload 2\n"
            "link\thttp://www.example.org/torvik/\n"
            "target\tTorvik.pbo\n"
            "file\tPATCH1\tTorvik\\config.cpp\t"
            "0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f\n"
            "base\tTorvik.pbo\n"
            "entry\tTorvik.pbo\tscripts\\old.sqs\t42\t"
            "a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0\n"
            "remove\tTorvik.pbo\tscripts\\old.sqs\n");
}

// In version 1 a file record has three fields and no digest, so sha1 stays empty instead of
// becoming a digest of zeros.
TEST(PayloadManifest, VersionOneIsStillReadWithoutDigests) {
  std::string error;
  const auto read = ReadManifest(kHeader +
                                     "link\thttp://x/\n"
                                     "target\tTorvik.pbo\n"
                                     "file\tPATCH1\tTorvik\\config.cpp\n",
                                 error);
  ASSERT_TRUE(read.has_value()) << error;
  EXPECT_EQ(read->version, 1);
  ASSERT_EQ(read->files.size(), 1u);
  EXPECT_FALSE(read->files[0].sha1.has_value());
  EXPECT_TRUE(read->details.empty());
  // details is empty here, so index 0 lies past its end. DetailsOf still has to answer, with
  // details that have no base, which spares callers a check of the size.
  EXPECT_FALSE(read->DetailsOf(0).hasBase);
}

TEST(PayloadManifest, ATargetMayOnlyRemove) {
  PayloadManifest manifest = Sample();
  manifest.targets.push_back("Cleanup.pbo");
  // Grows details along with targets, so that index 2 is the new target; the first two get empty
  // details.
  manifest.details.resize(3);
  manifest.details[2].remove = {"old\\model.p3d"};
  ASSERT_EQ(CheckManifest(manifest), "");
  std::string error;
  const auto read = ReadManifest(WriteManifest(manifest), error);
  ASSERT_TRUE(read.has_value()) << error;
  EXPECT_EQ(*read, manifest);
  // Without its removal the third target has nothing to do and becomes unsound. A version 1 text,
  // which cannot hold removals, gets the shorter fault "has no files" in the TargetWithoutFiles
  // case.
  manifest.details[2].remove.clear();
  EXPECT_EQ(CheckManifest(manifest), "target 'Cleanup.pbo' has neither files nor removals");
}

TEST(PayloadManifest, RoundTrips) {
  // The sample, a runner without targets (the bare template) and 8-bit texts.
  PayloadManifest eightBit = Sample();
  // A hex escape runs on until the first character that is not a hex digit. Here 't' and '/' end
  // it, but a letter from a to f right after \xE9 would become part of the escape.
  eightBit.linkAddress = "http://www.example.org/\xE9t\xE9/";
  // The target's folder changes with its name, so both of its files are renamed below; otherwise
  // they would lie outside every target's folder. The third file belongs to the other target and
  // stays as it is.
  eightBit.targets[0] = "T\xF6rvik.pbo";
  eightBit.files[0].relativePath = "T\xF6rvik\\caf\xE9.cpp";
  eightBit.files[1].relativePath = "T\xF6rvik\\scripts\\init.sqs";
  for (const PayloadManifest& manifest :
       {Sample(), SampleWithDetails(), PayloadManifest{}, eightBit}) {
    ASSERT_EQ(CheckManifest(manifest), "");
    // Starts with text in it, to show that a successful read empties the error and does not merely
    // leave it alone.
    std::string error = "stale";
    const auto read = ReadManifest(WriteManifest(manifest), error);
    ASSERT_TRUE(read.has_value()) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(*read, manifest);
  }
}

// The file record comes before its target, so whether a file lies in a target's folder can be
// judged only once the records are read. Order is not wholly free in version 2: a target after the
// targets' details is refused. The empty link still needs its tab, because "link" alone has one
// field instead of two.
TEST(PayloadManifest, RecordsMayComeInAnyOrderAndTheLinkMayBeEmpty) {
  const auto read = [] {
    std::string error;
    return ReadManifest(kHeader +
                            "file\tPATCH1\tTorvik\\config.cpp\n"
                            "target\tTorvik.pbo\n"
                            "link\t\n",
                        error);
  }();
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->linkAddress, "");
  EXPECT_EQ(read->targets, std::vector<std::string>{"Torvik.pbo"});
  // The empty braces stand for a missing digest, as the text is version 1. The outer parentheses
  // keep the macro from splitting its argument at the commas inside the braces.
  EXPECT_EQ(read->files, (std::vector<PatchFileRecord>{{"PATCH1", "Torvik\\config.cpp", {}}}));
}

struct BadText {
  // Becomes the end of the test's name, so it has to be unique among the cases and made of
  // letters, digits or underscores.
  const char* name;
  std::string text;
  // Only a part of the expected error, so a case can fix the line number, the wording or both.
  const char* fragment;
};

const std::string kLink = "link\thttp://x/\n";
const std::string kTarget = "target\tA.pbo\n";
// The version 1 form with three fields; kFile2 is the same record with the digest version 2 asks
// for. Under the wrong header either one is refused for its number of fields.
const std::string kFile = "file\tPATCH1\tA\\x.cpp\n";
const std::string kFile2 = "file\tPATCH1\tA\\x.cpp\t" + kHex + "\n";
const std::string kSound2 = kHeader2 + kLink + kTarget + kFile2;

class BadManifestText : public ::testing::TestWithParam<BadText> {};

TEST_P(BadManifestText, IsRefusedWithItsFault) {
  const BadText& bad = GetParam();
  std::string error;
  EXPECT_FALSE(ReadManifest(bad.text, error).has_value());
  EXPECT_NE(error.find(bad.fragment), std::string::npos) << "error: " << error;
  // Errors quote text from the manifest, which may hold control characters: a CR after the version
  // is shown as '1?'. The message has to stay on one line whatever it quotes.
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
}

// Lines count from 1, the version line being the first. Some texts hold a second fault: the target
// 'C:A.pbo' has no files either, yet its name is what must be reported. Such cases also fix which
// check speaks first, so reordering the checks can break them.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadManifestText,
    ::testing::Values(
        BadText{"Empty", "", "not a payload manifest"},
        BadText{"OtherFormat", "MZ\x90\n", "not a payload manifest"},
        BadText{"VersionLineWithoutLineEnd", "pbo-payload 1", "line 1: does not end with LF"},
        BadText{"VersionLineWithTrailingBlank", "pbo-payload 1 \n" + kLink,
                "manifest version '1 ' is not a version this program reads (1 to 2)"},
        BadText{"LaterVersion", "pbo-payload 3\n" + kLink, "manifest version '3' is not a version"},
        BadText{"VersionZero", "pbo-payload 0\n" + kLink, "manifest version '0' is not a version"},
        BadText{"VersionLineWithCr", "pbo-payload 1\r\n" + kLink,
                "manifest version '1?' is not a version"},
        BadText{"LastLineWithoutLf", kHeader + kTarget + kFile + "link\thttp://x/",
                "line 4: does not end with LF"},
        BadText{"CrLf", kHeader + "link\thttp://x/\r\n", "line 2: ends with CR"},
        BadText{"EmptyLine", kHeader + kLink + "\n", "line 3: unknown record kind ''"},
        BadText{"UnknownKind", kHeader + kLink + "title\tT\n",
                "line 3: unknown record kind 'title'"},
        BadText{"KindInOtherCase", kHeader + "LINK\thttp://x/\n", "unknown record kind 'LINK'"},
        BadText{"BlanksForTab", kHeader + "link http://x/\n",
                "unknown record kind 'link http://x/'"},
        BadText{"LinkWithoutField", kHeader + "link\n",
                "line 2: 'link' record has 1 fields, not 2"},
        BadText{"TargetWithTwoTabs", kHeader + kLink + "target\tA.pbo\t\n" + kFile,
                "line 3: 'target' record has 3 fields, not 2"},
        BadText{"FileWithTwoFields", kHeader + kLink + kTarget + "file\tA\\x.cpp\n",
                "line 4: 'file' record has 2 fields, not 3"},
        BadText{"NoLink", kHeader + kTarget + kFile, "no link record"},
        BadText{"TwoLinks", kHeader + kLink + kLink, "line 3: a second link record"},
        BadText{"ControlInLink", kHeader + "link\thttp://x/\x01\n", "link address holds a control"},
        BadText{"TargetWithFolder", kHeader + kLink + "target\tAddons\\A.pbo\n" + kFile,
                "target 'Addons\\A.pbo' is not a bare name"},
        BadText{"TargetWithDrive", kHeader + kLink + "target\tC:A.pbo\n", "is not a bare name"},
        BadText{"EmptyTarget", kHeader + kLink + "target\t\n", "target '' is not a bare name"},
        BadText{"DeviceTarget", kHeader + kLink + "target\tNUL.pbo\n", "a device name"},
        BadText{"TargetWithoutBaseName", kHeader + kLink + "target\t.pbo\n",
                "target '.pbo' is not a bare name"},
        BadText{"TwoTargetsOneFolder", kHeader + kLink + kTarget + "target\ta.ebo\n" + kFile,
                "target 'a.ebo' duplicates another target's folder"},
        BadText{"TargetWithoutFiles", kHeader + kLink + kTarget + "target\tB.pbo\n" + kFile,
                "target 'B.pbo' has no files"},
        BadText{"FileOfNoTarget", kHeader + kLink + kTarget + kFile + "file\tPATCH2\tB\\y.cpp\n",
                "file 'B\\y.cpp' lies outside every target's folder"},
        BadText{"FileBesideTheFolders", kHeader + kLink + kTarget + "file\tPATCH1\tA\n",
                "file 'A' lies outside every target's folder"},
        BadText{"DuplicateResourceName", kHeader + kLink + kTarget + kFile + "file\tpatch1\tA\\y\n",
                "duplicate resource name 'patch1'"},
        BadText{"NumericResourceName", kHeader + kLink + kTarget + "file\t12\tA\\x.cpp\n",
                "resource name '12' is not"},
        BadText{"HashResourceName", kHeader + kLink + kTarget + "file\t#12\tA\\x.cpp\n",
                "resource name '#12' is not"},
        BadText{"DuplicatePath", kHeader + kLink + kTarget + kFile + "file\tPATCH2\ta\\X.CPP\n",
                "duplicate path 'a\\X.CPP'"},
        // Windows writes names that differ only in the code page's letter case as one file.
        BadText{"DuplicateAccentedPath",
                kHeader + kLink + kTarget + "file\tPATCH1\tA\\\xC9.txt\n" +
                    "file\tPATCH2\ta\\\xE9.TXT\n",
                "duplicate path 'a\\\xE9.TXT'"},
        BadText{"DuplicatePathOutsideTheAccentBlock",
                kHeader + kLink + kTarget + "file\tPATCH1\tA\\\x8A\x8C\x8E\x9F\n" +
                    "file\tPATCH2\tA\\\x9A\x9C\x9E\xFF\n",
                "duplicate path"},
        BadText{
            "TwoTargetsOneAccentedFolder",
            kHeader + kLink + "target\t\xC9.pbo\ntarget\t\xE9.pbo\n" + "file\tPATCH1\t\xC9\\x\n",
            "target '\xE9.pbo' duplicates another target's folder"},
        BadText{"ParentComponent", kHeader + kLink + kTarget + "file\tPATCH1\tA\\..\\..\\x\n",
                "made only of dots"},
        BadText{"DoubledSeparator", kHeader + kLink + kTarget + "file\tPATCH1\tA\\\\x\n",
                "an empty path component"},
        BadText{"LeadingSeparator", kHeader + kLink + kTarget + "file\tPATCH1\t\\A\\x\n",
                "an empty path component"},
        BadText{"TrailingSeparator", kHeader + kLink + kTarget + "file\tPATCH1\tA\\x\\\n",
                "an empty path component"},
        BadText{"SlashSeparator", kHeader + kLink + kTarget + "file\tPATCH1\tA/x.cpp\n",
                "a character Windows refuses"},
        BadText{"StreamName", kHeader + kLink + kTarget + "file\tPATCH1\tA\\x.cpp:s\n",
                "a character Windows refuses"},
        BadText{"DevicePath", kHeader + kLink + kTarget + "file\tPATCH1\tA\\com1.txt\n",
                "a device name"},
        BadText{"TrailingDot", kHeader + kLink + kTarget + "file\tPATCH1\tA\\x.\n",
                "ending in a dot or blank"},
        BadText{"ControlInPath", kHeader + kLink + kTarget + "file\tPATCH1\tA\\x\x1b\n",
                "a control character"},
        // Version 2: digests, bases and removals.
        BadText{"DetailsInVersionOne", kHeader + kLink + kTarget + kFile + "base\tA.pbo\n",
                "line 5: unknown record kind 'base'"},
        BadText{"FileWithoutDigest", kHeader2 + kLink + kTarget + kFile,
                "line 4: 'file' record has 3 fields, not 4"},
        BadText{"UppercaseDigest",
                kHeader2 + kLink + kTarget + "file\tPATCH1\tA\\x\t" + std::string(40, 'A') + "\n",
                "line 4: the file's SHA-1 is not 40 lowercase hex digits"},
        BadText{"ShortDigest", kHeader2 + kLink + kTarget + "file\tPATCH1\tA\\x\tabc\n",
                "SHA-1 is not 40"},
        BadText{"BaseOfNoTarget", kSound2 + "base\tB.pbo\n",
                "line 5: 'base' record names no earlier target"},
        BadText{"TargetNamedInOtherCase", kSound2 + "remove\ta.pbo\ty\n",
                "names no earlier target"},
        BadText{"TargetAfterDetails", kSound2 + "base\tA.pbo\ntarget\tB.pbo\n",
                "line 6: a target record after the targets' details"},
        BadText{"SecondBase", kSound2 + "base\tA.pbo\nbase\tA.pbo\n", "a second base record"},
        BadText{"EntryBeforeBase", kSound2 + "entry\tA.pbo\tx\t1\t" + kHex + "\n",
                "an entry record before its target's base record"},
        BadText{"NegativeSize", kSound2 + "base\tA.pbo\nentry\tA.pbo\tx\t-1\t" + kHex + "\n",
                "line 6: the entry's size is not a decimal number"},
        BadText{"SizeWithLeadingZero", kSound2 + "base\tA.pbo\nentry\tA.pbo\tx\t01\t" + kHex + "\n",
                "size is not a decimal number"},
        BadText{"SizePast64Bits",
                kSound2 + "base\tA.pbo\nentry\tA.pbo\tx\t18446744073709551616\t" + kHex + "\n",
                "size is not a decimal number"},
        BadText{"EntryNamedTwice",
                kSound2 + "base\tA.pbo\nentry\tA.pbo\tX.cpp\t1\t" + kHex +
                    "\nentry\tA.pbo\tx.CPP\t1\t" + kHex + "\n",
                "base entry 'x.CPP' of 'A.pbo' is named twice"},
        BadText{"RemovalLeavingTheTree", kSound2 + "remove\tA.pbo\t..\\..\\boot.ini\n",
                "removal '..\\..\\boot.ini' of 'A.pbo' has a component made only of dots"},
        BadText{"AbsoluteRemoval", kSound2 + "remove\tA.pbo\t\\Windows\\x\n",
                "an empty path component"},
        BadText{"RemovalWithDrive", kSound2 + "remove\tA.pbo\tC:x\n",
                "a character Windows refuses"},
        BadText{"RemovalOfAWrittenFile", kSound2 + "remove\tA.pbo\tX.CPP\n",
                "removal 'X.CPP' of 'A.pbo' is also a file the patch writes"},
        BadText{"RemovalNamedTwice", kSound2 + "remove\tA.pbo\ty\nremove\tA.pbo\tY\n",
                "removal 'Y' of 'A.pbo' is named twice"},
        BadText{"EmptyRemoval", kSound2 + "remove\tA.pbo\t\n", "an empty path component"}),
    [](const ::testing::TestParamInfo<BadText>& param) { return param.param.name; });

// A manifest whose written text is exactly `size` bytes: one target, one file, the link
// address making up the rest.
std::string TextOfSize(std::size_t size) {
  PayloadManifest manifest;
  manifest.targets = {"A.pbo"};
  manifest.files = {{"PATCH1", "A\\x", Digest(1)}};
  // Measures the text with an empty link, then fills the link with the difference, as each letter
  // adds one byte. The bare text takes 90 bytes, so a size of 16777216 needs 16777126 letters. A
  // size below 90 would wrap round, the type being unsigned.
  const std::size_t rest = size - WriteManifest(manifest).size();
  manifest.linkAddress.assign(rest, 'l');
  return WriteManifest(manifest);
}

TEST(PayloadManifestLimits, SizeAtTheLimitIsReadOnePastIsRefusedUnread) {
  std::string error;
  const std::string atLimit = TextOfSize(kMostManifestBytes);
  // Checks the helper itself: if its text were shorter than asked, the limit would not be tested
  // at its edge.
  ASSERT_EQ(atLimit.size(), kMostManifestBytes);
  EXPECT_TRUE(ReadManifest(atLimit, error).has_value()) << error;

  const std::string onePast = TextOfSize(kMostManifestBytes + 1);
  EXPECT_FALSE(ReadManifest(onePast, error).has_value());
  EXPECT_NE(error.find("the manifest is larger than 16777216 bytes"), std::string::npos) << error;
  // Refused before a line is looked at: a text past the limit is not even a manifest.
  EXPECT_FALSE(ReadManifest("MZ" + onePast, error).has_value());
  EXPECT_NE(error.find("the manifest is larger than"), std::string::npos) << error;

  // The writer's side: a manifest whose text would not be read back is unsound.
  PayloadManifest tooLarge;
  // Makes sure there is a value before the next line dereferences the result of a second read of
  // the same text.
  ASSERT_TRUE(ReadManifest(atLimit, error).has_value());
  tooLarge = *ReadManifest(atLimit, error);
  EXPECT_EQ(CheckManifest(tooLarge), "");
  // One more letter in the link makes the text one byte longer, which is just past the limit.
  tooLarge.linkAddress += 'l';
  EXPECT_NE(CheckManifest(tooLarge).find("would be larger than"), std::string::npos);
}

// Targets "T0.pbo"... each with one file.
PayloadManifest WithTargets(std::size_t count) {
  PayloadManifest manifest;
  for (std::size_t i = 0; i < count; ++i) {
    // Target "T0.pbo" has the folder "T0", where its file "T0\x" lies. Resource names count from 1
    // and must differ, because duplicates are refused.
    manifest.targets.push_back("T" + std::to_string(i) + ".pbo");
    manifest.files.push_back(
        {"PATCH" + std::to_string(i + 1), "T" + std::to_string(i) + "\\x", Digest(1)});
  }
  return manifest;
}

// One target with `count` files.
PayloadManifest WithFiles(std::size_t count) {
  PayloadManifest manifest;
  manifest.targets = {"A.pbo"};
  for (std::size_t i = 0; i < count; ++i) {
    manifest.files.push_back(
        {"PATCH" + std::to_string(i + 1), "A\\" + std::to_string(i), Digest(1)});
  }
  return manifest;
}

// One target with one file and `count` base entries.
PayloadManifest WithBaseEntries(std::size_t count) {
  PayloadManifest manifest = WithFiles(1);
  manifest.details.resize(1);
  manifest.details[0].hasBase = true;
  for (std::size_t i = 0; i < count; ++i) {
    // The names are distinct, since an entry named twice is refused. Each size equals its index,
    // so entries that were swapped or lost would show in the comparison. A record takes at most 67
    // bytes, so 200000 of them make about 13.4 million bytes and the count limit is met before the
    // limit on the text's size.
    manifest.details[0].base.push_back({std::to_string(i), i, Digest(2)});
  }
  return manifest;
}

// One target with one file and `count` removals.
PayloadManifest WithRemovals(std::size_t count) {
  PayloadManifest manifest = WithFiles(1);
  manifest.details.resize(1);
  // The "r" is needed: removals are relative to the target's folder, and WithFiles(1) writes
  // "A\0", so a removal named "0" would clash with that file. hasBase stays false, as removals
  // need no base.
  for (std::size_t i = 0; i < count; ++i)
    manifest.details[0].remove.push_back("r" + std::to_string(i));
  return manifest;
}

struct CountLimit {
  const char* name;
  PayloadManifest atLimit;
  PayloadManifest onePast;
  // Differs from checkFault by the line number in front, which only the reader can know.
  std::string readFault;   // from the reader, which counts before it keeps a record
  std::string checkFault;  // from CheckManifest
};

class PayloadManifestCountLimits : public ::testing::TestWithParam<CountLimit> {};

TEST_P(PayloadManifestCountLimits, AtTheLimitIsSoundOnePastIsRefused) {
  const CountLimit& limit = GetParam();
  std::string error;
  EXPECT_EQ(CheckManifest(limit.atLimit), "");
  const auto read = ReadManifest(WriteManifest(limit.atLimit), error);
  ASSERT_TRUE(read.has_value()) << error;
  EXPECT_EQ(*read, limit.atLimit);

  EXPECT_EQ(CheckManifest(limit.onePast), limit.checkFault);
  // WriteManifest has to write the unsound manifest in full, without refusing or cutting it, or
  // the reader would never meet the record past the limit.
  EXPECT_FALSE(ReadManifest(WriteManifest(limit.onePast), error).has_value());
  EXPECT_EQ(error, limit.readFault);
}

// The faulty line is the lines before the list plus the limit plus one. Patch files follow three
// lines, so 3 + 65536 = 65539; base entries follow five, so 5 + 200001 = 200006; removals follow
// four, there being no base line, so 4 + 65536 = 65540. The numbers are written out, so changing a
// limit or the order of records means changing them here.
INSTANTIATE_TEST_SUITE_P(
    Cases, PayloadManifestCountLimits,
    ::testing::Values(
        // The 256th target stands on line 258 (after the version and link lines).
        CountLimit{"Targets", WithTargets(kMostTargets), WithTargets(kMostTargets + 1),
                   "line 258: more than 255 targets", "more than 255 targets"},
        CountLimit{"PatchFiles", WithFiles(kMostPatchFiles), WithFiles(kMostPatchFiles + 1),
                   "line 65539: more than 65535 patch files", "more than 65535 patch files"},
        // After the version, link, target, file and base lines.
        CountLimit{"BaseEntries", WithBaseEntries(kMostBaseEntries),
                   WithBaseEntries(kMostBaseEntries + 1),
                   "line 200006: more than 200000 base entries", "more than 200000 base entries"},
        CountLimit{"Removals", WithRemovals(kMostRemovals), WithRemovals(kMostRemovals + 1),
                   "line 65540: more than 65535 removals", "more than 65535 removals"}),
    [](const ::testing::TestParamInfo<CountLimit>& param) { return param.param.name; });

}  // namespace
}  // namespace pbo::payload
