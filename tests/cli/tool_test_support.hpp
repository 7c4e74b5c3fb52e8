#pragma once
// Shared pieces of the tool's tests: a fresh folder per test, running the built tool,
// files as bytes, and archives assembled record by record (well-formed or hostile).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive_record.hpp"
#include "file_bytes.hpp"
#include "maker/runner_payload.hpp"
#include "temp_folder.hpp"
#include "tool_process.hpp"

namespace pbo::tooltest {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Polls `done` until it is true or a generous limit passes (no timing is asserted; the
// limit only keeps a broken run from hanging). True when `done` became true.
bool WaitUntil(const std::function<bool()>& done);

// A test with its own empty folder, removed afterwards.
class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the built tool with `args` (each passed as one argument) inside dir(), with the
  // temporary folder pointed at tmp() so leftovers can be seen.
  ToolRun Run(const std::vector<std::string>& args) const;
  // Starts the tool in the background, likewise.
  std::unique_ptr<ToolProcess> Start(const std::vector<std::string>& args,
                                     const std::string& name) const;

  const fs::path& dir() const { return dir_; }
  fs::path tmp() const { return dir_ / "tmp"; }

 private:
  std::unique_ptr<testdata::TempFolder> folder_;
  fs::path dir_;
};

Bytes ReadBytes(const fs::path& path);
void WriteBytes(const fs::path& path, const Bytes& content);
using testdata::BytesOf;
// Text the encoder works on for a while: a small alphabet in no pattern, by `seed`.
Bytes SlowText(std::size_t size, std::uint32_t seed);

// Every regular file below `root` by '/'-separated relative path, with its content.
std::vector<std::pair<std::string, Bytes>> TreeContents(const fs::path& root);

// Each entry's method as `pbo list --json` reports it ("stored", "compressed"), by the
// name as the JSON writes it.
std::map<std::string, std::string> MethodsByName(const std::string& listJson);

// One record, fields exactly as they go to disk, and its data block.
struct RawEntry : testdata::ArchiveRecord {
  Bytes block;
};

RawEntry StoredEntry(std::string name, const Bytes& content, std::int32_t timeStamp = 0);
RawEntry CompressedEntry(std::string name, const Bytes& content, std::int32_t timeStamp = 0);

struct ArchiveLayout {
  std::vector<RawEntry> entries;
  std::optional<std::vector<std::pair<std::string, std::string>>> properties;
  bool sha1Trailer = false;
};

// Records, terminating record, blocks; a properties record first and a SHA-1 trailer last
// when asked for.
Bytes AssembleArchive(const ArchiveLayout& layout);

// A runner's payload as far as applying it goes: the targets, and the patch files by
// their '\'-separated path below the extract folder with their content.
maker::RunnerPayload PatchPayload(std::vector<std::string> targets,
                                  const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace pbo::tooltest
