#include "build_commands.hpp"

#include <commctrl.h>
#include <shellapi.h>

#include <memory>
#include <system_error>
#include <utility>

#include "core/names.hpp"
#include "file_commands.hpp"
#include "file_dialogs.hpp"
#include "generator_ids.h"
#include "patch_build.hpp"
#include "project_form.hpp"
#include "wide_text.hpp"

namespace generator {
namespace {

constexpr wchar_t kSaveFirst[] =
    L"Save the project first: its paths are relative to its file, and the build reads them "
    L"from there.";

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
  return Wide(std::string(pbo::WithoutExtension(Utf8(projectPath))) + ".exe");
}

// While the build's thread reads, the window shows the bar and takes no input; its
// commands are refused as well (MainWindowProc), since a message can come without input.
void Busy(HWND window, bool busy) {
  const HWND bar = GetDlgItem(window, IDC_PROGRESS);
  if (busy) {
    SendMessageW(bar, PBM_SETRANGE32, 0, kProgressRange);
    SendMessageW(bar, PBM_SETPOS, 0, 0);
  }
  ShowWindow(bar, busy ? SW_SHOWNA : SW_HIDE);
  EnableWindow(window, busy ? FALSE : TRUE);
  if (!busy) SetFocus(GetDlgItem(window, IDC_BUILD));
}

void StartWork(HWND window, Session& session, BuildOrder order) {
  Summarize(window, order.work == BuildWork::kCheck
                        ? L"Checking the project: reading its files..."
                        : L"Building the runner: reading the patch files...");
  Busy(window, true);
  try {
    session.task = std::make_unique<BuildTask>(window, std::move(order));
  } catch (const std::system_error&) {
    Busy(window, false);
    Summarize(window, L"The build could not be started: the system has no thread to spare.");
  }
}

}  // namespace

void BuildRunner(HWND window, Session& session) {
  if (session.task) return;
  ClearProblems(window);
  Summarize(window, {});
  // The project's paths are relative to its file: without one they name nothing yet. Said
  // before the dialog opens, so a save dialog at Build is no surprise.
  if (session.path.empty()) {
    Summarize(window, kSaveFirst);
    if (!SaveProjectAs(window, session, L"Save the project before it is built")) {
      Summarize(window, kSaveFirst);
      return;
    }
  }
  BuildOrder order;
  order.work = BuildWork::kCheck;
  order.project = ReadProject(window, session.targets);
  order.projectPath = session.path;
  StartWork(window, session, std::move(order));
}

void BuildProgress(HWND window, int position) {
  SendDlgItemMessageW(window, IDC_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void BuildWorkDone(HWND window, Session& session) {
  if (!session.task) return;
  const std::unique_ptr<BuildTask> task = std::move(session.task);
  const BuildResult& result = task->Finish();
  Busy(window, false);
  if (!result.problems.empty()) {
    // At the build, a file that changed after the check.
    ShowProblems(window, result.problems);
    Summarize(window, ProblemsSummary(result.problems.size()));
    return;
  }
  if (task->order().work == BuildWork::kCheck) {
    Summarize(window, result.message);
    if (!result.message.empty()) return;
    const std::optional<std::wstring> output = ChooseFileToSave(
        window, RunnerFilter(), SuggestedRunner(task->order().projectPath), StartFolder(session));
    if (!output) return;
    // From here the runner tried is the one this build writes, or none.
    session.built.clear();
    EnableTry(window, false);
    BuildOrder order = task->order();
    order.work = BuildWork::kBuild;
    order.output = *output;
    order.templatePath = TemplateBesideProgram();
    StartWork(window, session, std::move(order));
    return;
  }
  Summarize(window, result.message);
  if (!result.built) {
    MessageBoxW(window, result.message.c_str(), L"Patch generator", MB_OK | MB_ICONERROR);
    return;
  }
  session.built = task->order().output;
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
