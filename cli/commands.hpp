#pragma once
// The tool's commands. Each returns an exit code (console.hpp) and writes its failures as
// error lines; the command line only fills these option records.

#include <string>
#include <vector>

namespace pbo::tool {

struct ListOptions {
  std::string archive;
  bool json = false;
};

// The unpack and pack commands' words, named apart from the library's UnpackOptions and
// PackOptions (ops/operations.hpp), which the commands fill from them.
struct UnpackCommandOptions {
  std::string archive;
  std::string destination;
  std::vector<std::string> only;
  std::string stdoutEntry;  // when set, this one entry goes to standard output
  bool quiet = false;
};

struct PackCommandOptions {
  std::string folder;
  std::string destination;
  bool store = false;
  std::vector<std::string> storeOnly;  // files stored, the rest compressed
  bool compressAll = false;            // keep a compressed block even when it is no smaller
  std::vector<std::string> excludes;
  std::string prefix;  // when set, a properties record with "prefix" is written
  bool sha1 = false;   // append the SHA-1 trailer of later archives
  unsigned jobs = 0;   // 0: one per processor
  bool quiet = false;
};

struct VerifyOptions {
  std::string archive;
  bool quiet = false;
};

struct PatchOptions {
  std::string archive;
  std::string patchFolder;
  std::vector<std::string> remove;  // entries taken out of the archive ('/' or '\\')
  bool compressAll = false;         // keep a compressed block even when it is no smaller
  unsigned jobs = 0;
  bool quiet = false;
};

struct MakePatchOptions {
  std::string project;       // the project file
  std::string output;        // the runner to write; empty: the project's name with .exe
  std::string templatePath;  // empty: the runner template beside the tool
  bool quiet = false;
};

// The bare runner template the release puts beside the tool.
inline constexpr char kRunnerTemplateName[] = "runner.exe";

struct ApplyOptions {
  std::string runner;                 // the patch runner whose payload is applied
  std::vector<std::string> archives;  // each one a target of the patch, by file name
  bool check = false;                 // classify each archive and change nothing
  bool compressAll = false;           // keep a compressed block even when it is no smaller
  unsigned jobs = 0;
  bool quiet = false;
};

// Each archive's backup (ARCHIVE.bak) put back in its place, the archive it replaces kept
// as the new backup, in the order named; the first failure ends the run.
struct RestoreOptions {
  std::vector<std::string> archives;
  bool quiet = false;
};

int RunList(const ListOptions& options);
int RunUnpack(const UnpackCommandOptions& options);
int RunPack(const PackCommandOptions& options);
int RunVerify(const VerifyOptions& options);
int RunPatch(const PatchOptions& options);
int RunMakePatch(const MakePatchOptions& options);
// Reads the runner's payload and applies it (apply_payload.hpp).
int RunApply(const ApplyOptions& options);
int RunRestore(const RestoreOptions& options);

// Worker threads for `requested` (0: one per processor, at least one).
unsigned ThreadCount(unsigned requested) noexcept;

}  // namespace pbo::tool
