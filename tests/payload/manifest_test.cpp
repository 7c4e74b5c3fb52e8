// The payload manifest: what is written reads back equal, every malformed or unsound
// manifest is refused with a line that names its fault, and the limits hold exactly.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "payload/manifest.hpp"

namespace pbo::payload {
namespace {

PayloadManifest Sample() {
  PayloadManifest manifest;
  manifest.linkAddress = "http://www.example.org/torvik/";
  manifest.targets = {"Torvik.pbo", "Torvik_Data.pbo"};
  manifest.files = {{"PATCH1", "Torvik\\config.cpp"},
                    {"PATCH2", "Torvik\\scripts\\init.sqs"},
                    {"PATCH3", "Torvik_Data\\textures\\sky.paa"}};
  return manifest;
}

const std::string kHeader = "pbo-payload 1\n";

TEST(PayloadManifest, WritesTheDocumentedText) {
  PayloadManifest manifest;
  manifest.linkAddress = "http://www.example.org/torvik/";
  manifest.targets = {"Torvik.pbo"};
  manifest.files = {{"PATCH1", "Torvik\\config.cpp"}};
  EXPECT_EQ(WriteManifest(manifest),
            "pbo-payload 1\n"
            "link\thttp://www.example.org/torvik/\n"
            "target\tTorvik.pbo\n"
            "file\tPATCH1\tTorvik\\config.cpp\n");
}

TEST(PayloadManifest, RoundTrips) {
  // The sample, a runner without targets (the bare template) and 8-bit texts.
  PayloadManifest eightBit = Sample();
  eightBit.linkAddress = "http://www.example.org/\xE9t\xE9/";
  eightBit.targets[0] = "T\xF6rvik.pbo";
  eightBit.files[0].relativePath = "T\xF6rvik\\caf\xE9.cpp";
  eightBit.files[1].relativePath = "T\xF6rvik\\scripts\\init.sqs";
  for (const PayloadManifest& manifest : {Sample(), PayloadManifest{}, eightBit}) {
    ASSERT_EQ(CheckManifest(manifest), "");
    std::string error = "stale";
    const auto read = ReadManifest(WriteManifest(manifest), error);
    ASSERT_TRUE(read.has_value()) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(*read, manifest);
  }
}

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
  EXPECT_EQ(read->files, (std::vector<PatchFileRecord>{{"PATCH1", "Torvik\\config.cpp"}}));
}

struct BadText {
  const char* name;
  std::string text;
  const char* fragment;
};

const std::string kLink = "link\thttp://x/\n";
const std::string kTarget = "target\tA.pbo\n";
const std::string kFile = "file\tPATCH1\tA\\x.cpp\n";

class BadManifestText : public ::testing::TestWithParam<BadText> {};

TEST_P(BadManifestText, IsRefusedWithItsFault) {
  const BadText& bad = GetParam();
  std::string error;
  EXPECT_FALSE(ReadManifest(bad.text, error).has_value());
  EXPECT_NE(error.find(bad.fragment), std::string::npos) << "error: " << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadManifestText,
    ::testing::Values(
        BadText{"Empty", "", "not a payload manifest"},
        BadText{"OtherFormat", "MZ\x90\n", "not a payload manifest"},
        BadText{"VersionLineWithoutLineEnd", "pbo-payload 1", "line 1: does not end with LF"},
        BadText{"VersionLineWithTrailingBlank", "pbo-payload 1 \n" + kLink,
                "manifest version '1 ' is not version 1"},
        BadText{"OtherVersion", "pbo-payload 2\n" + kLink, "manifest version '2' is not version 1"},
        BadText{"VersionLineWithCr", "pbo-payload 1\r\n" + kLink,
                "manifest version '1?' is not version 1"},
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
                "a control character"}),
    [](const ::testing::TestParamInfo<BadText>& param) { return param.param.name; });

// A manifest whose written text is exactly `size` bytes: one target, one file, the link
// address making up the rest.
std::string TextOfSize(std::size_t size) {
  PayloadManifest manifest;
  manifest.targets = {"A.pbo"};
  manifest.files = {{"PATCH1", "A\\x"}};
  const std::size_t rest = size - WriteManifest(manifest).size();
  manifest.linkAddress.assign(rest, 'l');
  return WriteManifest(manifest);
}

TEST(PayloadManifestLimits, SizeAtTheLimitIsReadOnePastIsRefusedUnread) {
  std::string error;
  const std::string atLimit = TextOfSize(kMostManifestBytes);
  ASSERT_EQ(atLimit.size(), kMostManifestBytes);
  EXPECT_TRUE(ReadManifest(atLimit, error).has_value()) << error;

  const std::string onePast = TextOfSize(kMostManifestBytes + 1);
  EXPECT_FALSE(ReadManifest(onePast, error).has_value());
  EXPECT_NE(error.find("the manifest is larger than 4194304 bytes"), std::string::npos) << error;
  // Refused before a line is looked at: a text past the limit is not even a manifest.
  EXPECT_FALSE(ReadManifest("MZ" + onePast, error).has_value());
  EXPECT_NE(error.find("the manifest is larger than"), std::string::npos) << error;

  // The writer's side: a manifest whose text would not be read back is unsound.
  PayloadManifest tooLarge;
  ASSERT_TRUE(ReadManifest(atLimit, error).has_value());
  tooLarge = *ReadManifest(atLimit, error);
  EXPECT_EQ(CheckManifest(tooLarge), "");
  tooLarge.linkAddress += 'l';
  EXPECT_NE(CheckManifest(tooLarge).find("would be larger than"), std::string::npos);
}

// Targets "T0.pbo"... each with one file.
PayloadManifest WithTargets(std::size_t count) {
  PayloadManifest manifest;
  for (std::size_t i = 0; i < count; ++i) {
    manifest.targets.push_back("T" + std::to_string(i) + ".pbo");
    manifest.files.push_back({"PATCH" + std::to_string(i + 1), "T" + std::to_string(i) + "\\x"});
  }
  return manifest;
}

// One target with `count` files.
PayloadManifest WithFiles(std::size_t count) {
  PayloadManifest manifest;
  manifest.targets = {"A.pbo"};
  for (std::size_t i = 0; i < count; ++i) {
    manifest.files.push_back({"PATCH" + std::to_string(i + 1), "A\\" + std::to_string(i)});
  }
  return manifest;
}

struct CountLimit {
  const char* name;
  PayloadManifest atLimit;
  PayloadManifest onePast;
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
  EXPECT_FALSE(ReadManifest(WriteManifest(limit.onePast), error).has_value());
  EXPECT_EQ(error, limit.readFault);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PayloadManifestCountLimits,
    ::testing::Values(
        // The 256th target stands on line 258 (after the version and link lines).
        CountLimit{"Targets", WithTargets(kMostTargets), WithTargets(kMostTargets + 1),
                   "line 258: more than 255 targets", "more than 255 targets"},
        CountLimit{"PatchFiles", WithFiles(kMostPatchFiles), WithFiles(kMostPatchFiles + 1),
                   "line 65539: more than 65535 patch files", "more than 65535 patch files"}),
    [](const ::testing::TestParamInfo<CountLimit>& param) { return param.param.name; });

}  // namespace
}  // namespace pbo::payload
