#pragma once
// What a command is about to write, checked against what it reads: an output never takes
// the place of one of the command's own inputs, under any spelling of its path (a link, a
// second hard link, "./x" against "/abs/x"), and never lands on what is not a regular file.
// Writing goes by a temporary file renamed into place, so a device node, a pipe or a socket
// at the output's name would be renamed aside and lost, and a folder cannot be replaced.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "maker/payload_loader.hpp"
#include "maker/project.hpp"
#include "platform/platform.hpp"

namespace pbo::tool {

// The same file whatever names lead to it: device and inode on POSIX, volume serial number
// and file index on Windows.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

enum class PathKind : std::uint8_t {
  kNothing,  // nothing is there (a link that leads nowhere included)
  kFile,     // a regular file
  kFolder,
  kSpecial,  // a device node, pipe or socket
};

// What `path` leads to, links followed; the identity when the system gives one.
struct PathTarget {
  PathKind kind = PathKind::kNothing;
  std::optional<FileIdentity> identity;
};

// Per platform (output_check_posix.cpp, output_check_win32.cpp).
PathTarget Examine(const std::string& path);

// Why a command refuses to write `path` because of what is there now (a folder, a device
// node, a pipe or a socket), in the words of the error line; empty when nothing refuses it.
std::string NotWritableKind(const std::string& path);

// Why what is at `path` cannot be read as an archive ("is a folder, not an archive"), in the
// words of the error line; empty when it is a file or when nothing is there.
std::string NotAnArchive(const std::string& path);

// The inputs of one command, each named by the words a refusal uses for it.
class OutputCheck {
 public:
  explicit OutputCheck(FileSystem& fs) : fs_(fs) {}

  // `role` reads as "the project file" or "the banner banner.bmp".
  void AddFile(const std::string& path, std::string role);
  // Neither a path inside this folder nor a second link to a file in it may be written.
  void AddFolder(const std::string& path, std::string role);

  // Why `output` may not be written ("is the project file; ..."), or empty when it may.
  std::string Refusal(const std::string& output) const;

 private:
  struct Input {
    std::string path;
    std::string role;
    bool folder = false;
  };
  bool FolderHolds(const std::string& folder, const FileIdentity& identity, int depth) const;

  FileSystem& fs_;
  std::vector<Input> inputs_;
};

// True when `path`, with every link resolved, lies inside `folder` (or is it).
bool LiesInside(const std::string& folder, const std::string& path);

// Why the runner made from `project` (the file `projectPath` in `projectFolder`, read with
// `load`) and the template `templatePath` may not be written at `output`, or empty when it
// may. The runner is written by renaming a finished file over `output`: whatever was there
// is gone, so nothing it is made from may be there, under any name. The tool and the
// window both ask.
std::string ProjectOutputRefusal(FileSystem& fs, const std::string& projectPath,
                                 const std::string& projectFolder,
                                 const maker::PatchProject& project, const maker::LoadOptions& load,
                                 const std::string& templatePath, const std::string& output);

}  // namespace pbo::tool
