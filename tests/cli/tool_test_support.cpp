/*
 * Gives a test its own folder, runs the tool there to its end through the shell or in the
 * background as a ToolProcess, and handles files as bytes. Run and Start rely on the folder that
 * SetUp makes. Test archives are built in two steps: StoredEntry and CompressedEntry fill in
 * records, and AssembleArchive joins them with their blocks.
 */
#include "tool_test_support.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "core/bytes.hpp"
#include "core/checksum.hpp"
#include "core/encoder.hpp"
#include "core/layout.hpp"
#include "core/sha1.hpp"

extern char** environ;  // the started tool inherits the environment

namespace pbo::tooltest {

namespace {

// Makes one shell word of any text. A single quote can't stand inside single quotes, so it closes
// them, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

void ToolTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // A test of a table of rows is named "Test/3": the row's number, not a folder.
  std::string name = info->name();
  std::replace(name.begin(), name.end(), '/', '-');
  folder_ = std::make_unique<testdata::TempFolder>("pbo-tool-test-" + name + "-");
  dir_ = folder_->path();
  // tmp() is derived from dir_, so this has to follow the assignment above.
  fs::create_directories(tmp());
}

void ToolTest::TearDown() {
  folder_.reset();
}

ToolRun ToolTest::Run(const std::vector<std::string>& args) const {
  std::string command = "cd " + Quoted(dir_.string()) +
                        " && TZ=UTC TMPDIR=" + Quoted(tmp().string()) + " " + Quoted(PBO_TOOL_PATH);
  for (const std::string& arg : args) command += " " + Quoted(arg);
  const fs::path out = dir_ / ".out";
  const fs::path err = dir_ / ".err";
  command += " >" + Quoted(out.string()) + " 2>" + Quoted(err.string());
  const int status = std::system(command.c_str());
  ToolRun run;
  // The status is that of the shell, so -1 means the shell itself did not exit normally.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadText(out);
  run.err = ReadText(err);
  // Removed so that a test listing its folder finds just what the tool left there.
  fs::remove(out);
  fs::remove(err);
  return run;
}

std::unique_ptr<ToolProcess> ToolTest::Start(const std::vector<std::string>& args,
                                             const std::string& name) const {
  // Processes running side by side need different names, or they would truncate and share the same
  // log files.
  const fs::path logs = dir_ / (".logs-" + name);
  fs::create_directories(logs);
  return std::make_unique<ToolProcess>(dir_, tmp(), logs, args);
}

bool WaitUntil(const std::function<bool()>& done) {
  // 24,000 rounds of 5 ms make at least 120 seconds, with one last check after the final sleep.
  for (int round = 0; round < 120'000 / 5; ++round) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

Bytes ReadBytes(const fs::path& path) {
  // When no content comes back the result is empty, the same as for an empty file.
  return testdata::ReadFileBytes(path.string()).value_or(Bytes{});
}

void WriteBytes(const fs::path& path, const Bytes& content) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  testdata::WriteFileBytes(path.string(), content);
}

Bytes SlowText(std::size_t size, std::uint32_t seed) {
  Bytes content(size);
  std::uint32_t state = seed;
  for (std::uint8_t& byte : content) {
    state = state * 1664525u + 1013904223u;
    // Takes the top byte of the state, as the low bits of such a generator repeat quickly. Seed 0
    // gives state 1013904223, top byte 60, 60 % 11 = 5 and so 'f'; the letters run from 'a' to
    // 'k'.
    byte = static_cast<std::uint8_t>('a' + (state >> 24) % 11);
  }
  return content;
}

std::vector<std::pair<std::string, Bytes>> TreeContents(const fs::path& root) {
  std::vector<std::pair<std::string, Bytes>> files;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    files.emplace_back(fs::relative(item.path(), root).generic_string(), ReadBytes(item.path()));
  }
  // Directory iteration has no fixed order; sorting by path lets two trees be compared directly.
  std::sort(files.begin(), files.end());
  return files;
}

// Scans the text rather than parsing it: an entry must open with its name and have its method
// later on. {"name":"a.txt","method":"stored"} gives "a.txt" -> "stored"; for a repeated name the
// last one wins.
std::map<std::string, std::string> MethodsByName(const std::string& listJson) {
  std::map<std::string, std::string> methods;
  const std::string nameKey = "{\"name\":\"";
  const std::string methodKey = "\"method\":\"";
  for (std::size_t at = listJson.find(nameKey); at != std::string::npos;
       at = listJson.find(nameKey, at + 1)) {
    const std::size_t nameStart = at + nameKey.size();
    const std::string name = listJson.substr(nameStart, listJson.find('"', nameStart) - nameStart);
    const std::size_t methodStart = listJson.find(methodKey, at) + methodKey.size();
    methods[name] = listJson.substr(methodStart, listJson.find('"', methodStart) - methodStart);
  }
  return methods;
}

maker::RunnerPayload PatchPayload(std::vector<std::string> targets,
                                  const std::vector<std::pair<std::string, std::string>>& files) {
  maker::RunnerPayload payload;
  payload.title = "Torvik Addon Patch";
  payload.targets = std::move(targets);
  for (const auto& [path, content] : files) payload.files.push_back({path, BytesOf(content)});
  return payload;
}

RawEntry StoredEntry(std::string name, const Bytes& content, std::int32_t timeStamp) {
  RawEntry entry;
  entry.name = std::move(name);
  entry.timeStamp = timeStamp;
  entry.dataSize = static_cast<std::int32_t>(content.size());
  entry.block = content;
  return entry;
}

RawEntry CompressedEntry(std::string name, const Bytes& content, std::int32_t timeStamp) {
  RawEntry entry;
  entry.name = std::move(name);
  entry.method = kCompressedMethod;
  entry.unpackedSize = static_cast<std::int32_t>(content.size());
  entry.timeStamp = timeStamp;
  // Empty content skips the encoder and leaves an empty block, so dataSize becomes 0.
  if (!content.empty()) {
    entry.block = CompressEntry(content.data(), content.size(), [](std::int32_t) {});
  }
  entry.dataSize = static_cast<std::int32_t>(entry.block.size());
  return entry;
}

// Writes sizes and blocks as given without checking that they agree, so a test can build an
// archive whose records contradict its data.
Bytes AssembleArchive(const ArchiveLayout& layout) {
  Bytes archive;
  // Present but empty properties still write the record and its closing zero. With just prefix =
  // p, this part takes 21 + 9 + 1 = 31 bytes.
  if (layout.properties) {
    // An empty name, "sreV", four zero fields, then key and value texts and an empty key.
    archive = {0, 's', 'r', 'e', 'V'};
    archive.insert(archive.end(), 16, 0);
    for (const auto& [key, value] : *layout.properties) {
      archive.insert(archive.end(), key.begin(), key.end());
      archive.push_back(0);
      archive.insert(archive.end(), value.begin(), value.end());
      archive.push_back(0);
    }
    archive.push_back(0);
  }
  for (const RawEntry& entry : layout.entries) {
    const std::string record = testdata::RecordBytes(entry);
    archive.insert(archive.end(), record.begin(), record.end());
  }
  archive.insert(archive.end(), kRecordOverhead, 0);
  // Blocks follow in the order of their records, as records hold no offset here and a block starts
  // where the one before it ends.
  for (const RawEntry& entry : layout.entries) {
    archive.insert(archive.end(), entry.block.begin(), entry.block.end());
  }
  if (layout.sha1Trailer) {
    // Hashed before the zero byte is added, so the digest covers everything up to that separator
    // but not the separator itself. The trailer is 1 + 20 bytes.
    const Sha1Digest digest = ComputeSha1(archive.data(), archive.size());
    archive.push_back(0);
    archive.insert(archive.end(), digest.begin(), digest.end());
  }
  return archive;
}

}  // namespace pbo::tooltest
