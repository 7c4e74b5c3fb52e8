// `pbo make-patch`: a patch runner made from a project file and a runner template,
// without a compiler. Every field of the project is checked and every file it names is
// read before anything is written; the runner is written whole under a temporary name and
// put in place at the end.

#include <cstdio>

#include "bounded_file.hpp"
#include "commands.hpp"
#include "console.hpp"
#include "maker/make_runner.hpp"
#include "maker/payload_loader.hpp"
#include "maker/project.hpp"
#include "ops/paths.hpp"
#include "output_check.hpp"
#include "own_folder.hpp"
#include "pe/image.hpp"
#include "system_file_system.hpp"
#ifdef _WIN32
#include "platform/win32/win32_listed_name.hpp"
#endif

namespace pbo::tool {
namespace {

// Gives "." for a bare file name and "a" for "a/b.toml". When the only separator is the first
// character it is kept, so "/b.toml" gives "/" and not an empty path.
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
  // Checked ahead of the bounded view so that a folder gets a message of its own instead of the
  // general "not a regular file".
  if (!fs->FileExists(options.project)) {
    PrintError(options.project, fs->FolderExists(options.project)
                                    ? "is a folder, not a project file"
                                    : "no such file");
    return kExitFailure;
  }
  std::unique_ptr<FileView> text;
  if (!ViewBoundedFile(*fs, options.project, maker::kMostProjectBytes,
                       "larger than 1 MB; not a project file", text)) {
    return kExitFailure;
  }

  std::vector<maker::ProjectProblem> problems;
  // Captures `problems` by reference, so it prints whatever the list holds when called: the
  // parser's findings at first, and later those that MakeRunner returns.
  const auto report = [&] {
    for (const maker::ProjectProblem& problem : problems) {
      PrintError(options.project, problem.field + ": " + problem.message);
    }
    return kExitFailure;
  };
  // The parser gets a view of the file's bytes, not a copy; `text` keeps them alive until the
  // function returns.
  const std::optional<maker::PatchProject> project = maker::ParseProject(
      std::string_view(reinterpret_cast<const char*>(text->data()), text->size()), problems);
  if (!project) return report();
  maker::LoadOptions load;
#ifdef _WIN32
  load.namesAreUtf8 = false;
  load.nameAsWritten = win32::Utf8NameOfListed;
  load.codePage = win32::AnsiCodePageName();
#endif
  // A copy that the reader below may fill in with the default path, so that later errors can name
  // the template really used.
  std::string templatePath = options.templatePath;
  // Handed to MakeRunner, which calls it for the template. It prints its own error before
  // returning false, so the caller must not report that failure again.
  const maker::TemplateReader readTemplate = [&](std::unique_ptr<FileView>& runnerTemplate) {
    if (templatePath.empty()) {
      const std::string beside = OwnFolder();
      // When the tool's own folder is unknown the path stays empty, and the error then shows the
      // bare template name.
      templatePath = beside.empty() ? std::string() : JoinPath(beside, kRunnerTemplateName);
      if (templatePath.empty() || !fs->FileExists(templatePath)) {
        PrintError(templatePath.empty() ? std::string(kRunnerTemplateName) : templatePath,
                   "no runner template beside pbo (the release ships one); name one with "
                   "--template RUNNER.exe");
        return false;
      }
    } else if (!fs->FileExists(templatePath)) {
      PrintError(templatePath, "no such file (the runner template)");
      return false;
    }
    return ViewBoundedFile(*fs, templatePath, pe::kMostImageBytes,
                           "larger than 1 GiB; not a runner template", runnerTemplate);
  };
  const std::string output =
      options.output.empty() ? DefaultOutput(options.project) : options.output;
  // The template the run will read: the one named, or the one beside the tool.
  std::string readTemplatePath = templatePath;
  // The reader has not run yet, so `templatePath` is still empty when no template was named. The
  // default is worked out separately here, because the output check below must know the template
  // before anything is written.
  if (readTemplatePath.empty() && !OwnFolder().empty()) {
    readTemplatePath = JoinPath(OwnFolder(), kRunnerTemplateName);
  }
  // An empty string means the output is acceptable. The check has to come before MakeRunner, which
  // writes to `output`: a runner must not replace a file it is made from.
  if (const std::string refusal =
          ProjectOutputRefusal(*fs, options.project, FolderOf(options.project), *project, load,
                               readTemplatePath, output);
      !refusal.empty()) {
    PrintError(output, refusal);
    return kExitFailure;
  }
  const maker::MadeRunner made =
      maker::MakeRunner(*fs, *project, FolderOf(options.project), load, readTemplate, output);
  switch (made.step) {
    case maker::MakeStep::kDone:
      break;
    case maker::MakeStep::kProject:
      // Replaces the parser's list, which `report` then prints in the same form.
      problems = made.problems;
      return report();
    // Silent on purpose: the template reader has already printed the reason.
    case maker::MakeStep::kTemplate:
      return kExitFailure;
    case maker::MakeStep::kBuild:
      // Uses the local path, not the option, which is empty when the template beside the tool was
      // taken.
      PrintError(templatePath, made.reason);
      return kExitFailure;
    case maker::MakeStep::kWrite:
      PrintError(output, "cannot write the runner: " + made.reason);
      return kExitFailure;
  }
  if (!options.quiet) {
    std::printf("%s: patch runner for %zu archive%s, %zu files (%zu bytes) laid over\n",
                DisplayPath(output).c_str(), made.targets, made.targets == 1 ? "" : "s", made.files,
                made.bytes);
    for (const maker::VersionCounts& counts : made.versions) {
      std::printf("%s\n", maker::SummaryLine(counts).c_str());
    }
  }
  return kExitSuccess;
}

}  // namespace pbo::tool
