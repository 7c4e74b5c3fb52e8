#pragma once
// "Build patch": the project checked as `pbo make-patch` checks it, then the runner made
// from the template beside the generator by the same code the tool runs (MakeRunner).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "maker/project.hpp"

namespace generator {

// The runner template the release puts beside the generator.
inline constexpr wchar_t kTemplateName[] = L"runner.exe";

struct BuildResult {
  bool built = false;
  std::vector<pbo::maker::ProjectProblem> problems;  // faults of the project's fields
  std::wstring message;                              // a fault of anything else, or what was built
};

// Told as the patch files are read: the bytes read so far and their whole (may be 0).
using ReadNotice = std::function<void(std::uint64_t read, std::uint64_t total)>;

// Every problem of `project`, whose paths are relative to the file `projectPath`, as
// LoadPayload finds them; `fault` is set instead when the project's folder cannot be
// named to the file system at all.
std::vector<pbo::maker::ProjectProblem> CheckProject(const pbo::maker::PatchProject& project,
                                                     const std::wstring& projectPath,
                                                     std::wstring& fault,
                                                     const ReadNotice& onRead = {});

// Makes the runner `output` from `project` and the template `templatePath`.
BuildResult BuildPatch(const pbo::maker::PatchProject& project, const std::wstring& projectPath,
                       const std::wstring& templatePath, const std::wstring& output,
                       const ReadNotice& onRead = {});

// The template beside the running program; its full path even when it is missing.
std::wstring TemplateBesideProgram();

}  // namespace generator
