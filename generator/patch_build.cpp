/*
 * Checks a patch project and builds its runner by handing both jobs to the shared maker code,
 * adding the path conversion before it and the wording after it. CheckProject and BuildPatch first
 * turn the wide paths into names in the system's code page, because the file system takes narrow
 * strings, and stop with a message when one has no such form. BuildPatch then asks whether the
 * output would hit one of the project's own files, and only after that lets MakeRunner work,
 * lending it a callback that reads the template. Faults of fields come back as problems, other
 * faults as one message.
 */
#include "patch_build.hpp"

#include <windows.h>

#include "cli/output_check.hpp"
#include "maker/make_runner.hpp"
#include "maker/payload_loader.hpp"
#include "pe/image.hpp"
#include "platform/win32/win32_file_system.hpp"
#include "platform/win32/win32_listed_name.hpp"
#include "project_paths.hpp"
#include "wide_text.hpp"

namespace generator {
namespace {

using pbo::maker::ProjectProblem;

// Names in the project are UTF-8; the system's file names are in its own code page.
pbo::maker::LoadOptions SystemNames(const ReadNotice& onRead) {
  // The check, the refusal test and the build all take their options from here, so a name in the
  // project resolves alike in all three.
  pbo::maker::LoadOptions options;
  options.namesAreUtf8 = false;
  options.nameAsWritten = pbo::win32::Utf8NameOfListed;
  options.codePage = pbo::win32::AnsiCodePageName();
  options.onRead = onRead;
  return options;
}

// The path is cut while it is UTF-8, where a backslash byte is never part of another character. In
// a double-byte code page the second byte of a character can equal a backslash, so cutting after
// the conversion could split a name.
std::optional<std::string> FolderOfProject(const std::wstring& projectPath) {
  return AnsiPath(Wide(FolderOfFile(Utf8(projectPath))));
}

const wchar_t kUnnamedFolder[] =
    L"The project's folder cannot be named in this system's code page; save the project "
    L"in another folder.";

// Gives "1 file", but "0 files" and "2 files"; it fits only nouns that take a plain s.
std::wstring Plural(std::size_t count, const wchar_t* one) {
  return std::to_wstring(count) + L" " + one + (count == 1 ? L"" : L"s");
}

}  // namespace

std::vector<ProjectProblem> CheckProject(const pbo::maker::PatchProject& project,
                                         const std::wstring& projectPath, std::wstring& fault,
                                         const ReadNotice& onRead) {
  std::vector<ProjectProblem> problems;
  const std::optional<std::string> folder = FolderOfProject(projectPath);
  // The empty list returned here does not mean a good project, so callers must look at `fault`
  // too. It is not written otherwise and should come in empty.
  if (!folder) {
    fault = kUnnamedFolder;
    return problems;
  }
  pbo::win32::Win32FileSystem fs;
  pbo::maker::LoadPayload(fs, project, *folder, SystemNames(onRead), problems);
  return problems;
}

BuildResult BuildPatch(const pbo::maker::PatchProject& project, const std::wstring& projectPath,
                       const std::wstring& templatePath, const std::wstring& output,
                       const ReadNotice& onRead) {
  BuildResult result;
  const std::optional<std::string> folder = FolderOfProject(projectPath);
  const std::optional<std::string> runnerTemplate = AnsiPath(templatePath);
  const std::optional<std::string> outputName = AnsiPath(output);
  if (!folder) {
    result.message = kUnnamedFolder;
    return result;
  }
  // When neither name converts, the message speaks of the template.
  if (!runnerTemplate || !outputName) {
    result.message = (!runnerTemplate ? templatePath : output) +
                     L": the name cannot be written in this system's code page.";
    return result;
  }
  pbo::win32::Win32FileSystem fs;
  // Used only for the refusal test below, so a file name that does not convert does not end the
  // build.
  const std::optional<std::string> projectFile = AnsiPath(projectPath);
  // The save dialog asks before it replaces a file; the project's own files are never
  // replaced, whatever the answer (the tool refuses them alike).
  if (const std::string refusal =
          pbo::tool::ProjectOutputRefusal(fs, projectFile.value_or(std::string()), *folder, project,
                                          SystemNames(onRead), *runnerTemplate, *outputName);
      !refusal.empty()) {
    result.message = output + L": " + Wide(refusal) + L".";
    return result;
  }
  const pbo::maker::TemplateReader readTemplate = [&](std::unique_ptr<pbo::FileView>& view) {
    // Tested first so that a missing template gets advice on where it belongs instead of a bare
    // read error.
    if (!fs.FileExists(*runnerTemplate)) {
      result.message = templatePath +
                       L" is missing: the runner template must stand beside patchgen.exe "
                       L"(the release ships them together).";
      return false;
    }
    pbo::ReadRefusal refusal = pbo::ReadRefusal::kNone;
    // The two refusals are looked at before the general result, so size and kind get their own
    // wording and `read.reason` serves the remaining failures.
    const pbo::IoResult read =
        fs.ViewBoundedFile(*runnerTemplate, pbo::pe::kMostImageBytes, view, refusal);
    if (refusal == pbo::ReadRefusal::kTooLarge) {
      result.message = templatePath + L": larger than 1 GiB; not a runner template.";
      return false;
    }
    if (refusal == pbo::ReadRefusal::kNotRegular) {
      result.message = templatePath + L": not a regular file; not a runner template.";
      return false;
    }
    if (!read) {
      result.message = templatePath + L": cannot read the runner template: " + Wide(read.reason);
      return false;
    }
    return true;
  };
  const pbo::maker::MadeRunner made =
      pbo::maker::MakeRunner(fs, project, *folder, SystemNames(onRead), readTemplate, *outputName);
  switch (made.step) {
    case pbo::maker::MakeStep::kDone:
      result.built = true;
      // For a bare name find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
      // shown.
      result.message = L"Built " + output.substr(output.find_last_of(L"\\/") + 1) +
                       L": a patch runner for " + Plural(made.targets, L"archive") + L", " +
                       Plural(made.files, L"file") + L" (" + std::to_wstring(made.bytes) +
                       L" bytes) laid over.";
      // What it does to each archive made for a recorded base, in make-patch's words.
      for (const pbo::maker::VersionCounts& counts : made.versions) {
        // The first summary starts a new line and later ones follow a semicolon. The first is
        // known by its address, so the loop variable must stay a reference.
        result.message += (&counts == made.versions.data() ? L"\n" : L"; ") +
                          Wide(pbo::maker::SummaryLine(counts));
      }
      break;
    case pbo::maker::MakeStep::kProject:
      // The message stays empty: these faults belong under their fields.
      result.problems = made.problems;
      break;
    case pbo::maker::MakeStep::kTemplate:
      // readTemplate has already put its reason into the message.
      break;
    case pbo::maker::MakeStep::kBuild:
      result.message = templatePath + L": " + Wide(made.reason);
      break;
    case pbo::maker::MakeStep::kWrite:
      result.message = output + L": cannot write the runner: " + Wide(made.reason);
      break;
  }
  return result;
}

// GetModuleFileNameW fills the buffer and returns its full size when the path does not fit, so
// only a smaller length is a complete path. The buffer doubles from 260 through 520 and on to
// 33280, which is past the limit tested below, and then the bare template name is returned.
std::wstring TemplateBesideProgram() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return kTemplateName;
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    if (path.size() >= 32768) return kTemplateName;
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  // The separator is kept by the + 1: "C:\gen\patchgen.exe" gives "C:\gen\runner.exe".
  return (slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1)) + kTemplateName;
}

}  // namespace generator
