// `pbo pack`, `patch` and `apply` store a file whose compressed block would not be smaller
// than the file, unless --compress-all; an entry the archive had stored stays stored.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "apply_test_support.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {
namespace {

using MethodMap = std::map<std::string, std::string>;
using Files = std::vector<std::pair<std::string, Bytes>>;

// Bytes that no encoder shrinks, by `seed`.
Bytes Noise(std::size_t size, std::uint32_t seed) {
  // The output depends only on size and seed, so a test can call this again with the same
  // arguments to get the expected content and needs no saved copy.
  Bytes bytes(size);
  // The + 1 keeps seed 0 from giving a zero state, which the shifts and XORs below could never
  // leave: every byte would then be 0, which compresses very well.
  std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  for (auto& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

Bytes ClassText(int classes, const std::string& name) {
  // Each line differs from the next only in its number, so the text shrinks well. The first is
  // class Car0 { scope = 2; displayName = "Car"; }; for the name Car.
  std::string text;
  for (int i = 0; i < classes; ++i) {
    text +=
        "class " + name + std::to_string(i) + " { scope = 2; displayName = \"" + name + "\"; };\n";
  }
  return BytesOf(text);
}

std::string Text(const Bytes& bytes) {
  // Built from the range and not from a C string, so zero bytes in noise survive the trip into a
  // payload.
  return std::string(bytes.begin(), bytes.end());
}

class ToolCompressAllTest : public ToolTest {};

TEST_F(ToolCompressAllTest, PackStoresWhatWouldNotShrinkUnlessAskedToCompressAll) {
  WriteBytes(dir() / "mod" / "config.cpp", ClassText(100, "Car"));
  WriteBytes(dir() / "mod" / "textures" / "car_co.paa", Noise(30000, 1));
  // The two edge cases of the size rule: no block is smaller than 0 bytes, and a single byte
  // leaves nothing to save either. Both are therefore stored by default and compressed only on
  // request.
  WriteBytes(dir() / "mod" / "empty.txt", {});
  WriteBytes(dir() / "mod" / "one.txt", BytesOf("x"));
  struct Case {
    const char* what;
    std::vector<std::string> flags;
    MethodMap methods;
  };
  // The names are matched against the JSON listing, where a backslash is escaped: the four in the
  // source are two in the string and one in the entry's name.
  const Case cases[] = {
      {"default",
       {},
       {{"config.cpp", "compressed"},
        {"empty.txt", "stored"},
        {"one.txt", "stored"},
        {"textures\\\\car_co.paa", "stored"}}},
      {"--compress-all",
       {"--compress-all"},
       {{"config.cpp", "compressed"},
        {"empty.txt", "compressed"},
        {"one.txt", "compressed"},
        {"textures\\\\car_co.paa", "compressed"}}},
  };
  std::vector<std::uintmax_t> sizes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The count of finished cases numbers the archive: out-0.pbo, then out-1.pbo. The unpacked
    // folder below takes the same number, so the size may be added only at the end of the loop.
    const std::string archive = std::string("out-") + std::to_string(sizes.size()) + ".pbo";
    std::vector<std::string> args = {"pack", "-q", "mod", archive};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const ToolRun run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(MethodsByName(Run({"list", "--json", archive}).out), c.methods);
    const ToolRun verified = Run({"verify", archive});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    fs::remove_all(dir() / "check");
    ASSERT_EQ(Run({"unpack", "-q", archive, "check"}).exitCode, 0);
    EXPECT_TRUE(TreeContents(dir() / "check" / ("out-" + std::to_string(sizes.size()))) ==
                TreeContents(dir() / "mod"));
    sizes.push_back(fs::file_size(dir() / archive));
  }
  // The texture alone grows when compressed.
  EXPECT_LT(sizes[0], sizes[1]);
}

// An archive of a compressed text, a stored script (compressible, stored on purpose) and a
// compressed texture; the patch changes the texture and the script and adds a texture.
TEST_F(ToolCompressAllTest, PatchStoresNewAndChangedFilesThatWouldNotShrink) {
  // Three starting states: compressible and compressed, compressible but stored, and
  // incompressible yet compressed. The last lets the default run show an entry going from
  // compressed to stored.
  WriteBytes(dir() / "Torvik" / "config.cpp", ClassText(100, "Old"));
  WriteBytes(dir() / "Torvik" / "scripts" / "init.sqf", ClassText(50, "Script"));
  WriteBytes(dir() / "Torvik" / "textures" / "old.paa", Noise(20000, 2));
  fs::create_directories(dir() / "made");
  ASSERT_EQ(
      Run({"pack", "-q", "--compress-all", "--store-only", "*.sqf", "Torvik", "made"}).exitCode, 0);
  // Checked before any patching, because the expected methods below only mean something if the
  // archive really starts out like this.
  const MethodMap before = {{"config.cpp", "compressed"},
                            {"scripts\\\\init.sqf", "stored"},
                            {"textures\\\\old.paa", "compressed"}};
  ASSERT_EQ(MethodsByName(Run({"list", "--json", "made/Torvik.pbo"}).out), before);
  // Patching rewrites the archive in place, so these bytes are kept to give both cases the same
  // start.
  const Bytes archive = ReadBytes(dir() / "made" / "Torvik.pbo");
  // The same length as the old texture but another seed, so only the content differs.
  WriteBytes(dir() / "patch" / "textures" / "old.paa", Noise(20000, 3));
  WriteBytes(dir() / "patch" / "textures" / "new.paa", Noise(9000, 4));
  // Sixty lines where the archive has fifty: the script really is replaced and would still
  // compress well, so "stored" in both cases can only come from the entry's earlier method.
  WriteBytes(dir() / "patch" / "scripts" / "init.sqf", ClassText(60, "Script"));

  struct Case {
    const char* what;
    std::vector<std::string> flags;
    MethodMap methods;
  };
  const Case cases[] = {
      {"default",
       {},
       {{"config.cpp", "compressed"},
        {"scripts\\\\init.sqf", "stored"},
        {"textures\\\\new.paa", "stored"},
        {"textures\\\\old.paa", "stored"}}},
      {"--compress-all",
       {"--compress-all"},
       {{"config.cpp", "compressed"},
        {"scripts\\\\init.sqf", "stored"},
        {"textures\\\\new.paa", "compressed"},
        {"textures\\\\old.paa", "compressed"}}},
  };
  // The patched tree: config.cpp is untouched, two files are replaced and one is new. Vectors
  // compare in order, so the rows must stay sorted by name; the slashes are those of the unpacked
  // folder, not of the archive.
  const Files expected = {{"config.cpp", ClassText(100, "Old")},
                          {"scripts/init.sqf", ClassText(60, "Script")},
                          {"textures/new.paa", Noise(9000, 4)},
                          {"textures/old.paa", Noise(20000, 3)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the whole folder, so that no backup from the case before stays beside the archive.
    fs::remove_all(dir() / "game");
    WriteBytes(dir() / "game" / "Torvik.pbo", archive);
    std::vector<std::string> args = {"patch", "-q", "game/Torvik.pbo", "patch"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const ToolRun run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(MethodsByName(Run({"list", "--json", "game/Torvik.pbo"}).out), c.methods);
    // Both cases unpack to check/Torvik, so files of the first must not be left to mix with those
    // of the second.
    fs::remove_all(dir() / "check");
    ASSERT_EQ(Run({"unpack", "-q", "game/Torvik.pbo", "check"}).exitCode, 0);
    EXPECT_TRUE(TreeContents(dir() / "check" / "Torvik") == expected);
  }
}

// The fixture's Torvik.pbo holds config.cpp compressed and scripts\init.sqf stored.
class ApplyCompressAllTest : public ApplyTest {};

TEST_F(ApplyCompressAllTest, ApplyStoresNewAndChangedFilesThatWouldNotShrink) {
  const Bytes archive = ReadBytes(Game("Torvik.pbo"));
  // Each path starts with the target's folder, Torvik, and the rest is the entry's name. The
  // payload leaves out data\keep.txt, which must keep its method in both cases.
  const maker::RunnerPayload payload =
      PatchPayload({"Torvik.pbo"}, {{"Torvik\\config.cpp", Text(ClassText(80, "New"))},
                                    {"Torvik\\scripts\\init.sqf", Text(ClassText(40, "Hint"))},
                                    {"Torvik\\textures\\new.paa", Text(Noise(12000, 5))}});
  struct Case {
    bool compressAll;
    MethodMap methods;
  };
  const Case cases[] = {
      {false,
       {{"config.cpp", "compressed"},
        {"data\\\\keep.txt", "stored"},
        {"scripts\\\\init.sqf", "stored"},
        {"textures\\\\new.paa", "stored"}}},
      {true,
       {{"config.cpp", "compressed"},
        {"data\\\\keep.txt", "stored"},
        {"scripts\\\\init.sqf", "stored"},
        {"textures\\\\new.paa", "compressed"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.compressAll ? "--compress-all" : "default");
    WriteBytes(Game("Torvik.pbo"), archive);
    fs::remove(Game("Torvik.pbo.bak"));
    // Apply takes no flags here; the setting goes through this fixture member, so it has to be set
    // before the call.
    compressAll = c.compressAll;
    const ApplyRun run = Apply(payload, {Game("Torvik.pbo")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Methods(Game("Torvik.pbo")), c.methods);
    const Files unpacked = Unpacked(Game("Torvik.pbo"));
    // Turned into a map for lookup by name; at() throws if an entry is missing, which fails the
    // test too.
    const std::map<std::string, Bytes> files(unpacked.begin(), unpacked.end());
    EXPECT_TRUE(files.at("textures/new.paa") == Noise(12000, 5));
    EXPECT_TRUE(files.at("config.cpp") == ClassText(80, "New"));
  }
}

}  // namespace
}  // namespace pbo::tooltest
