// Links and special files on both sides of the tool: `pbo unpack` into a folder that holds
// links (or is one) never writes outside it, and `pbo pack` never packs what a link leads
// to, nor opens a pipe, socket or device; each item left out is named in a warning.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "core/archive_index.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {
namespace {

// A file outside every folder the tool is given, which no run may change.
fs::path SecretIn(const fs::path& d) {
  return d / "outside" / "secret.txt";
}

class ToolLinksTest : public ToolTest {
 protected:
  fs::path Secret() const { return SecretIn(dir()); }
  void WriteSecret() const { WriteBytes(Secret(), BytesOf("secret")); }
  void ExpectSecretUntouched(const std::string& what) const {
    EXPECT_EQ(ReadBytes(Secret()), BytesOf("secret")) << what;
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(dir() / "outside")) {
      names.push_back(item.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"secret.txt"}) << what;
  }
};

// The entry names of an archive, in header order.
std::vector<std::string> EntryNames(const fs::path& archive) {
  const Bytes bytes = ReadBytes(archive);
  const ArchiveIndex index =
      ReadArchiveIndex(bytes.data(), bytes.size(), IndexOptions{.readProperties = true});
  EXPECT_EQ(index.status, IndexStatus::kOk) << archive;
  std::vector<std::string> names;
  for (const IndexedEntry& item : index.entries) names.push_back(item.entry.Name);
  return names;
}

std::size_t Lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A socket file left behind at `path` (its socket closed).
bool MakeSocketFile(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = path.string();
  if (name.size() >= sizeof address.sun_path) {
    ::close(fd);
    return false;
  }
  std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

TEST_F(ToolLinksTest, UnpackNeverWritesOutsideItsFolder) {
  struct Case {
    const char* what;
    // Lays out out/a (the archive's folder) before the run.
    std::function<void(const fs::path& d)> prepare;  // d: the test's folder
    int exitCode;
    const char* errorNames;  // in standard error ("" when nothing is printed)
    // What out/a holds afterwards ('/'-separated, with content), when the run writes.
    std::vector<std::pair<std::string, std::string>> written;
  };
  const Case cases[] = {
      {"a second hard link of a file outside, at an entry's name",
       [](const fs::path& d) {
         fs::create_directories(d / "out" / "a");
         fs::create_hard_link(SecretIn(d), d / "out" / "a" / "x.txt");
       },
       0,
       "",
       {{"sub/y.txt", "new y"}, {"x.txt", "new x"}}},
      {"the output folder is a link to a folder outside",
       [](const fs::path& d) {
         fs::create_directories(d / "out");
         fs::create_directory_symlink(d / "outside", d / "out" / "a");
       },
       1,
       "is a link",
       {}},
      {"a link at an entry's name, to a file outside",
       [](const fs::path& d) {
         fs::create_directories(d / "out" / "a");
         fs::create_symlink(SecretIn(d), d / "out" / "a" / "x.txt");
       },
       1,
       "x.txt",
       {}},
      {"a link at an entry's folder, to a folder outside",
       [](const fs::path& d) {
         fs::create_directories(d / "out" / "a");
         fs::create_directory_symlink(d / "outside", d / "out" / "a" / "sub");
       },
       1,
       "sub",
       {}},
  };
  ArchiveLayout layout;
  layout.entries = {StoredEntry("x.txt", BytesOf("new x")),
                    CompressedEntry("sub\\y.txt", BytesOf("new y"))};
  WriteBytes(dir() / "a.pbo", AssembleArchive(layout));
  for (const Case& c : cases) {
    fs::remove_all(dir() / "out");
    fs::remove_all(dir() / "outside");
    WriteSecret();
    c.prepare(dir());
    const ToolRun run = Run({"unpack", "-q", "a.pbo", "out"});
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.err;
    EXPECT_NE(run.err.find(c.errorNames), std::string::npos) << c.what << "\n" << run.err;
    ExpectSecretUntouched(c.what);
    if (!c.written.empty()) {
      std::vector<std::pair<std::string, Bytes>> expected;
      for (const auto& [name, content] : c.written) expected.emplace_back(name, BytesOf(content));
      EXPECT_EQ(TreeContents(dir() / "out" / "a"), expected) << c.what;
    }
  }
}

TEST_F(ToolLinksTest, PackLeavesOutLinksAndSpecialFilesNamingEach) {
  struct Case {
    const char* what;
    const char* item;  // its name in the folder
    std::function<bool(const fs::path& d, const fs::path& item)> make;
    const char* warning;  // what the warning line says of it
  };
  const Case cases[] = {
      {"a link to a file outside the folder", "secret-link",
       [](const fs::path& d, const fs::path& item) {
         fs::create_symlink(SecretIn(d), item);
         return true;
       },
       "link"},
      {"a link to a file inside the folder", "inside-link",
       [](const fs::path&, const fs::path& item) {
         fs::create_symlink("a.txt", item);
         return true;
       },
       "link"},
      {"a link that leads nowhere", "dangling",
       [](const fs::path& d, const fs::path& item) {
         fs::create_symlink(d / "gone", item);
         return true;
       },
       "leads nowhere"},
      {"a named pipe", "fifo",
       [](const fs::path&, const fs::path& item) { return ::mkfifo(item.c_str(), 0600) == 0; },
       "pipe, socket or device"},
      {"a socket", "sock",
       [](const fs::path&, const fs::path& item) { return MakeSocketFile(item); },
       "pipe, socket or device"},
      {"a link to a folder outside the folder", "folder-link",
       [](const fs::path& d, const fs::path& item) {
         fs::create_directory_symlink(d / "outside", item);
         return true;
       },
       "link"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir() / "mod");
    fs::remove_all(dir() / "outside");
    fs::remove(dir() / "mod.pbo");
    WriteSecret();
    WriteBytes(dir() / "mod" / "a.txt", BytesOf("a"));
    WriteBytes(dir() / "mod" / "sub" / "b.txt", BytesOf("b"));
    ASSERT_TRUE(c.make(dir(), dir() / "mod" / "sub" / c.item)) << c.what;
    const ToolRun run = Run({"pack", "-q", "mod"});
    EXPECT_EQ(run.exitCode, 0) << c.what << "\n" << run.err;
    EXPECT_EQ(EntryNames(dir() / "mod.pbo"), (std::vector<std::string>{"a.txt", "sub\\b.txt"}))
        << c.what;
    // One warning line, naming the item and saying why it was left out.
    EXPECT_EQ(Lines(run.err), 1u) << c.what << "\n" << run.err;
    EXPECT_NE(run.err.find("mod/sub/" + std::string(c.item) + ": "), std::string::npos)
        << c.what << "\n"
        << run.err;
    EXPECT_NE(run.err.find(c.warning), std::string::npos) << c.what << "\n" << run.err;
    ExpectSecretUntouched(c.what);
  }
}

}  // namespace
}  // namespace pbo::tooltest
