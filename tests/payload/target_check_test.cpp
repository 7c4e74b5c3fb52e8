// Judging an archive before a patch changes it: by contents, never by archive bytes, with
// already patched taking precedence and every difference from the recorded base named.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "payload/target_check.hpp"

namespace pbo::payload {
namespace {

Sha1Digest DigestOf(const std::string& content) {
  return ComputeSha1(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
}

using Tree = std::map<std::string, std::string>;  // name -> content

// A patch for "Torvik.pbo" that writes config.cpp and adds new.sqf, removes old.sqs and,
// when `withBase`, records the base below.
struct Patch {
  PayloadManifest manifest;
  // Parallel to manifest.files: entry i is the digest of the new content of files[i], so both
  // lists must change together.
  std::vector<Sha1Digest> digests;
};

// config.cpp is 14 bytes long both here and in kPatched, so size cannot tell the two versions
// apart and the digest has to.
const Tree kBase = {
    {"config.cpp", "class v103 {};"}, {"scripts\\old.sqs", "old"}, {"data\\model.p3d", "model"}};
const Tree kPatched = {
    {"config.cpp", "class v104 {};"}, {"new.sqf", "hint 'new'"}, {"data\\model.p3d", "model"}};

Patch MakePatch(bool withBase) {
  Patch patch;
  // Target 0 is the one judged. Other\x.txt belongs to target 1 and is in no tree, so if it
  // counted against target 0, no archive would be found already patched.
  patch.manifest.targets = {"Torvik.pbo", "Other.pbo"};
  patch.manifest.files = {{"PATCH1", "Torvik\\config.cpp", {}},
                          {"PATCH2", "Other\\x.txt", {}},
                          {"PATCH3", "Torvik\\new.sqf", {}}};
  patch.digests = {DigestOf(kPatched.at("config.cpp")), DigestOf("other"),
                   DigestOf(kPatched.at("new.sqf"))};
  patch.manifest.details.resize(2);
  // Written with a forward slash while the trees use a backslash: the check must treat the two as
  // the same. Otherwise RemovalStillPresentIsNotPatched would miss the leftover file and come out
  // as already patched.
  patch.manifest.details[0].remove = {"scripts/old.sqs"};
  if (withBase) {
    patch.manifest.details[0].hasBase = true;
    for (const auto& [name, content] : kBase) {
      patch.manifest.details[0].base.push_back({name, content.size(), DigestOf(content)});
    }
  }
  return patch;
}

struct Judged {
  TargetVerdict verdict;
  // Counts the calls of the digest callback, so a test can see how many contents had to be read
  // for the verdict.
  std::size_t digestsAsked = 0;
};

// present and contents are filled in the same loop, so the index the callback gets for an entry of
// present also finds its content. ClassifyTarget is handed names and sizes; a content reaches it
// as a digest, through the callback.
Judged Judge(const Patch& patch, const Tree& tree) {
  std::vector<PresentEntry> present;
  std::vector<std::string> contents;
  for (const auto& [name, content] : tree) {
    present.push_back({name, content.size()});
    contents.push_back(content);
  }
  Judged judged;
  judged.verdict = ClassifyTarget(patch.manifest, 0, patch.digests, present,
                                  [&](std::size_t index) -> std::optional<Sha1Digest> {
                                    ++judged.digestsAsked;
                                    return DigestOf(contents[index]);
                                  });
  return judged;
}

struct Case {
  const char* name;
  bool withBase;
  Tree tree;
  TargetState state;
  std::vector<std::string> differences;
};

class ClassifyTargetCases : public ::testing::TestWithParam<Case> {};

TEST_P(ClassifyTargetCases, JudgesByContent) {
  const Case& c = GetParam();
  const Judged judged = Judge(MakePatch(c.withBase), c.tree);
  EXPECT_EQ(judged.verdict.state, c.state);
  EXPECT_EQ(judged.verdict.differences, c.differences);
}

// The tree comes in by value, so the shared kBase and kPatched stay unchanged. An existing name
// gets the new content, an unknown one is added.
Tree With(Tree tree, const std::string& name, const std::string& content) {
  tree[name] = content;
  return tree;
}

Tree Without(Tree tree, const std::string& name) {
  tree.erase(name);
  return tree;
}

// The base with its names in other letter case: the same archive to a system that folds.
Tree Recased(const Tree& tree) {
  Tree recased;
  for (const auto& [name, content] : tree) {
    std::string upper = name;
    // std::toupper is undefined for negative values, which a plain char may hold, hence the cast
    // to unsigned char first.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    recased[upper] = content;
  }
  return recased;
}

// In RemovalStillPresentIsNotPatched the leftover old.sqs rules out already patched, so the tree
// is held against the base: config.cpp has the same size but another digest, new.sqf is not
// recorded, and the other two match, which leaves two differences. The case names become test
// names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassifyTargetCases,
    ::testing::Values(
        Case{"BaseIsReady", true, kBase, TargetState::kReady, {}},
        Case{"BaseInOtherLetterCaseIsReady", true, Recased(kBase), TargetState::kReady, {}},
        Case{"PatchedIsAlreadyPatched", true, kPatched, TargetState::kAlreadyPatched, {}},
        Case{"PatchedWithExtraFilesIsStillAlreadyPatched",
             true,
             With(kPatched, "readme.txt", "mine"),
             TargetState::kAlreadyPatched,
             {}},
        Case{"RemovalStillPresentIsNotPatched",
             true,
             With(kPatched, "scripts\\old.sqs", "old"),
             TargetState::kAnotherVersion,
             {"config.cpp differs", "new.sqf is extra"}},
        Case{"WithoutBaseAnythingElseIsReady",
             false,
             With(kBase, "config.cpp", "changed"),
             TargetState::kReady,
             {}},
        Case{
            "WithoutBasePatchedIsStillDetected", false, kPatched, TargetState::kAlreadyPatched, {}},
        Case{"ChangedSameSize",
             true,
             With(kBase, "config.cpp", "class v103 {}!"),
             TargetState::kAnotherVersion,
             {"config.cpp differs"}},
        Case{"ChangedSize",
             true,
             With(kBase, "data\\model.p3d", "model2"),
             TargetState::kAnotherVersion,
             {"data\\model.p3d differs"}},
        Case{"Missing",
             true,
             Without(kBase, "scripts\\old.sqs"),
             TargetState::kAnotherVersion,
             {"scripts\\old.sqs is missing"}},
        Case{"Extra",
             true,
             With(kBase, "mods\\x.sqf", "x"),
             TargetState::kAnotherVersion,
             {"mods\\x.sqf is extra"}},
        Case{"EmptyArchive",
             true,
             Tree{},
             TargetState::kAnotherVersion,
             {"config.cpp is missing", "data\\model.p3d is missing",
              "scripts\\old.sqs is missing"}}),
    [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

// The four added bytes make the sizes 18, 9 and 7 against 14, 5 and 3 in the base, so all three
// entries differ by size alone. new.sqf, the other file the patch writes to this target, is absent
// and cannot cause a second read.
TEST(ClassifyTarget, ReadsAContentOnlyWhenItsSizeLeavesTheQuestionOpen) {
  // Every size differs from the payload's and the base's: nothing needs reading.
  Tree tree;
  for (const auto& [name, content] : kBase) tree[name] = content + "!!!!";
  const Judged judged = Judge(MakePatch(true), tree);
  EXPECT_EQ(judged.verdict.state, TargetState::kAnotherVersion);
  EXPECT_EQ(judged.verdict.differences.size(), 3u);
  // config.cpp is read once for the patched check; no base entry's size matches.
  EXPECT_EQ(judged.digestsAsked, 1u);
}

// Names and sizes all equal the base here, so the digest alone decides. A missing digest has to
// count as a difference: taken as a match, it would make an archive nobody could read look ready
// to patch.
TEST(ClassifyTarget, AnUnreadableEntryDiffers) {
  const Patch patch = MakePatch(true);
  std::vector<PresentEntry> present;
  for (const auto& [name, content] : kBase) present.push_back({name, content.size()});
  const TargetVerdict verdict =
      ClassifyTarget(patch.manifest, 0, patch.digests, present,
                     [](std::size_t) -> std::optional<Sha1Digest> { return std::nullopt; });
  EXPECT_EQ(verdict.state, TargetState::kAnotherVersion);
  EXPECT_EQ(verdict.differences,
            (std::vector<std::string>{"config.cpp differs", "data\\model.p3d differs",
                                      "scripts\\old.sqs differs"}));
}

// The limit defaults to five: seven differences give five and "2 more", and a limit of two gives
// "5 more". When all fit, no count is added, and an empty list gives an empty text.
TEST(DifferencesText, ShowsAtMostFiveAndCountsTheRest) {
  const std::vector<std::string> seven = {"a differs",    "b is missing", "c is extra", "d differs",
                                          "e is missing", "f differs",    "g differs"};
  EXPECT_EQ(DifferencesText(seven),
            "a differs, b is missing, c is extra, d differs, e is missing, 2 more");
  EXPECT_EQ(DifferencesText({"config.cpp differs"}), "config.cpp differs");
  EXPECT_EQ(DifferencesText({}), "");
  EXPECT_EQ(DifferencesText(seven, 2), "a differs, b is missing, 5 more");
}

}  // namespace
}  // namespace pbo::payload
