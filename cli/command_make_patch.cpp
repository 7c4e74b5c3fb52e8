// `pbo make-patch`: a patch runner made from a project file and a runner template,
// without a compiler. Every field of the project is checked and every file it names is
// read before anything is written; the runner is written whole under a temporary name and
// put in place at the end.

#include <cstdio>

#include "bounded_file.hpp"
#include "commands.hpp"
#include "console.hpp"
#include "maker/payload_loader.hpp"
#include "maker/project.hpp"
#include "maker/replace_file.hpp"
#include "maker/runner_payload.hpp"
#include "ops/paths.hpp"
#include "own_folder.hpp"
#include "pe/image.hpp"
#include "system_file_system.hpp"

namespace pbo::tool {
namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + (slash == 0));
}

// The runner named after the project file, beside it: "Torvik.toml" gives "Torvik.exe".
std::string DefaultOutput(const std::string& project) {
  return std::string(WithoutExtension(project)) + ".exe";
}

}  // namespace

int RunMakePatch(const MakePatchOptions& options) {
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  if (!fs->FileExists(options.project)) {
    PrintError(options.project, "no such file");
    return kExitFailure;
  }
  std::unique_ptr<FileView> text;
  if (!ViewBoundedFile(*fs, options.project, maker::kMostProjectBytes,
                       "larger than 1 MB; not a project file", text)) {
    return kExitFailure;
  }

  std::vector<maker::ProjectProblem> problems;
  const auto report = [&] {
    for (const maker::ProjectProblem& problem : problems) {
      PrintError(options.project, problem.field + ": " + problem.message);
    }
    return kExitFailure;
  };
  const std::optional<maker::PatchProject> project = maker::ParseProject(
      std::string_view(reinterpret_cast<const char*>(text->data()), text->size()), problems);
  if (!project) return report();
  maker::LoadOptions load;
#ifdef _WIN32
  load.namesAreUtf8 = false;
#endif
  const std::optional<maker::RunnerPayload> payload =
      maker::LoadPayload(*fs, *project, FolderOf(options.project), load, problems);
  if (!payload) return report();

  std::string templatePath = options.templatePath;
  if (templatePath.empty()) {
    const std::string beside = OwnFolder();
    templatePath = beside.empty() ? std::string() : JoinPath(beside, kRunnerTemplateName);
    if (templatePath.empty() || !fs->FileExists(templatePath)) {
      PrintError(templatePath.empty() ? std::string(kRunnerTemplateName) : templatePath,
                 "no runner template beside pbo (the release ships one); name one with "
                 "--template RUNNER.exe");
      return kExitFailure;
    }
  } else if (!fs->FileExists(templatePath)) {
    PrintError(templatePath, "no such file (the runner template)");
    return kExitFailure;
  }
  std::unique_ptr<FileView> runnerTemplate;
  if (!ViewBoundedFile(*fs, templatePath, pe::kMostImageBytes,
                       "larger than 1 GiB; not a runner template", runnerTemplate)) {
    return kExitFailure;
  }

  std::string error;
  const std::vector<std::uint8_t> runner = maker::BuildRunner(
      std::span<const std::uint8_t>(runnerTemplate->data(), runnerTemplate->size()), *payload,
      error);
  if (runner.empty()) {
    PrintError(templatePath, error);
    return kExitFailure;
  }
  const std::string output =
      options.output.empty() ? DefaultOutput(options.project) : options.output;
  const IoResult written = maker::WriteReplacing(*fs, output, runner);
  if (!written) {
    PrintError(output, "cannot write the runner: " + written.reason);
    return kExitFailure;
  }
  if (!options.quiet) {
    std::size_t bytes = 0;
    for (const maker::PayloadFile& file : payload->files) bytes += file.content.size();
    std::printf("%s: patch runner for %zu archive%s, %zu files (%zu bytes) laid over\n",
                DisplayPath(output).c_str(), payload->targets.size(),
                payload->targets.size() == 1 ? "" : "s", payload->files.size(), bytes);
  }
  return kExitSuccess;
}

}  // namespace pbo::tool
