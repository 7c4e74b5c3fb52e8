#pragma once
// A patch runner made from a project: every field checked and every file read, the
// template filled in, the program written whole. The one path both the command-line tool
// and the patch generator's window take, so the same project gives the same bytes and the
// same faults in either.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "payload_loader.hpp"
#include "platform/platform.hpp"
#include "project.hpp"

namespace pbo::maker {

// How far a making got before it stopped.
enum class MakeStep : std::uint8_t {
  kDone,      // the runner is written
  kProject,   // the project's fields: `problems` names each fault
  kTemplate,  // the template could not be had; its reader said why, itself
  kBuild,     // the template is not a runner of ours or the payload does not fit it
  kWrite,     // the runner could not be written; nothing partial is left
};

struct MadeRunner {
  MakeStep step = MakeStep::kDone;
  std::vector<ProjectProblem> problems;  // kProject
  std::string reason;                    // kBuild, kWrite: one line
  std::size_t targets = 0;               // kDone: what the runner carries
  std::size_t files = 0;
  std::size_t bytes = 0;
  // One per target that records its base, in the targets' order (LoadOptions::counts).
  std::vector<VersionCounts> versions;
};

// Hands over the runner template's bytes, or false when it cannot (having reported why in
// its own words). Asked only once the project checks out, so a project's faults are
// reported whatever the template.
using TemplateReader = std::function<bool(std::unique_ptr<FileView>& view)>;

// Checks `project` (its paths relative to `projectFolder`), fills the template in and
// writes the runner to `output` with WriteReplacing.
MadeRunner MakeRunner(FileSystem& fs, const PatchProject& project, const std::string& projectFolder,
                      const LoadOptions& options, const TemplateReader& readTemplate,
                      const std::string& output);

}  // namespace pbo::maker
