#include "build_commands.hpp"

#include <shellapi.h>

#include "file_commands.hpp"
#include "file_dialogs.hpp"
#include "generator_ids.h"
#include "patch_build.hpp"
#include "project_form.hpp"
#include "wide_text.hpp"

namespace generator {
namespace {

void Summarize(HWND window, const std::wstring& text) {
  SetWindowTextTo(GetDlgItem(window, IDC_SUMMARY), text);
}

void EnableTry(HWND window, bool enable) {
  EnableWindow(GetDlgItem(window, IDC_TRY), enable ? TRUE : FALSE);
}

std::wstring ProblemsSummary(std::size_t count) {
  return count == 1
             ? std::wstring(L"1 problem, shown at its field: nothing was built.")
             : std::to_wstring(count) + L" problems, shown at their fields: nothing was built.";
}

// The runner's name the save dialog suggests: the project's, as `pbo make-patch` names it
// without -o ("Torvik.toml" gives "Torvik.exe").
std::wstring SuggestedRunner(const std::wstring& projectPath) {
  const std::size_t slash = projectPath.find_last_of(L"\\/");
  const std::size_t dot = projectPath.find_last_of(L'.');
  const bool hasExtension =
      dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
  return (hasExtension ? projectPath.substr(0, dot) : projectPath) + L".exe";
}

}  // namespace

void BuildRunner(HWND window, Session& session) {
  ClearProblems(window);
  Summarize(window, {});
  // The project's paths are relative to its file: without one they name nothing yet.
  if (session.path.empty() && !SaveProjectAs(window, session)) {
    Summarize(window, L"Save the project first: its paths are relative to its file.");
    return;
  }
  const pbo::maker::PatchProject project = ReadProject(window, session.targets);
  std::wstring fault;
  const std::vector<pbo::maker::ProjectProblem> problems =
      CheckProject(project, session.path, fault);
  if (!fault.empty()) {
    Summarize(window, fault);
    return;
  }
  if (!problems.empty()) {
    ShowProblems(window, problems);
    Summarize(window, ProblemsSummary(problems.size()));
    return;
  }
  const std::optional<std::wstring> output =
      ChooseFileToSave(window, RunnerFilter(), SuggestedRunner(session.path));
  if (!output) return;
  // From here the runner tried is the one this build writes, or none.
  session.built.clear();
  EnableTry(window, false);
  const BuildResult result = BuildPatch(project, session.path, TemplateBesideProgram(), *output);
  if (!result.problems.empty()) {
    // A file changed between the check and the build.
    ShowProblems(window, result.problems);
    Summarize(window, ProblemsSummary(result.problems.size()));
    return;
  }
  Summarize(window, result.message);
  if (!result.built) {
    MessageBoxW(window, result.message.c_str(), L"Patch generator", MB_OK | MB_ICONERROR);
    return;
  }
  session.built = *output;
  EnableTry(window, true);
}

void TryRunner(HWND window, Session& session) {
  if (session.built.empty()) return;
  // The runner asks for administrator rights: only the shell can start it so from a program
  // that runs without them (a plain process start fails with "elevation required").
  const std::wstring folder = session.built.substr(0, session.built.find_last_of(L"\\/") + 1);
  const HINSTANCE started = ShellExecuteW(window, L"open", session.built.c_str(), nullptr,
                                          folder.empty() ? nullptr : folder.c_str(), SW_SHOWNORMAL);
  if (reinterpret_cast<INT_PTR>(started) <= 32) {
    const std::wstring text = session.built + L"\n\nThe runner could not be started.";
    MessageBoxW(window, text.c_str(), L"Patch generator", MB_OK | MB_ICONERROR);
  }
}

}  // namespace generator
