/*
 * Starts a generator program and works its window from outside the process: it finds the main
 * window, reads and changes its controls through window messages, and handles the dialogs it
 * opens. The constructor stores the process and the main window, and the other methods act on
 * these two. Text and selections are sent, so the window has handled them on return; commands are
 * posted, so a caller must then wait for their effect. Dialogs are told from the main window by
 * leaving that window out of the search.
 */
#include "generator_driver.hpp"

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>

#include "generator_ids.h"
#include "runner_driver.hpp"
#include "window_picture.hpp"

namespace generator_test {
namespace {

using driver::ClassOf;
using driver::EnterFileName;
using driver::FileNameBox;
using driver::ProgramFolder;
using driver::WaitFor;

// The class Windows gives to dialog boxes, message boxes and the common file dialogs alike, so one
// search can find them.
constexpr char kDialogClass[] = "#32770";

// Carries the search into the EnumWindows callback and its result back out. A null exclude leaves
// no window out; found stays null when nothing matches.
struct FindRequest {
  DWORD processId;
  HWND exclude;
  HWND found;
};

// TRUE moves on to the next top-level window and FALSE ends the enumeration, so the first match is
// the one kept.
BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
  auto* request = reinterpret_cast<FindRequest*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != request->processId || !IsWindowVisible(window) || window == request->exclude) {
    return TRUE;
  }
  if (ClassOf(window) != kDialogClass) return TRUE;
  request->found = window;
  return FALSE;
}

}  // namespace

GeneratorProcess::GeneratorProcess() : GeneratorProcess(ProgramFolder() + "patchgen.exe") {}

GeneratorProcess::GeneratorProcess(const std::string& program)
    : GeneratorProcess(program, L"", "") {}

GeneratorProcess::GeneratorProcess(const std::string& program, const std::wstring& arguments,
                                   const std::string& folder) {
  std::wstring commandLine = L"\"" + driver::Wide(program) + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  const std::wstring current = driver::Wide(folder);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  // With no folder given, the null directory makes the program start in the driver's own current
  // folder.
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : current.c_str(), &startup, &process_)) {
    // Leaves a null process handle, by which the destructor knows there is nothing to stop or
    // close.
    process_ = {};
    return;
  }
  WaitForInputIdle(process_.hProcess, 20000);
  HWND found = nullptr;
  WaitFor(
      [&] {
        FindRequest request{process_.dwProcessId, nullptr, nullptr};
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&request));
        found = request.found;
        // Another dialog of the program may show first; the title field marks the main window, so
        // the wait goes on until that field exists.
        return found != nullptr && GetDlgItem(found, IDC_TITLE) != nullptr;
      },
      20000);
  main_ = found;
}

GeneratorProcess::~GeneratorProcess() {
  if (process_.hProcess == nullptr) return;
  // A zero wait only asks whether the program still runs; one that has already ended is not
  // terminated.
  if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.hProcess, 99);
    WaitForSingleObject(process_.hProcess, 5000);
  }
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

std::wstring GeneratorProcess::Caption() const {
  return driver::WideWindowText(main_);
}

std::wstring GeneratorProcess::Text(int controlId) const {
  // Asked of the control itself: GetWindowText does not ask a window of another process,
  // and an edit keeps its text to itself.
  const HWND control = GetDlgItem(main_, controlId);
  const LRESULT length = SendMessageW(control, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
  const LRESULT got = SendMessageW(control, WM_GETTEXT, static_cast<WPARAM>(text.size()),
                                   reinterpret_cast<LPARAM>(text.data()));
  // The count returned leaves out the NUL: for "abc" the buffer has 4 characters, 3 are reported,
  // and the string shrinks to 3.
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

bool GeneratorProcess::Enabled(int controlId) const {
  return IsWindowEnabled(GetDlgItem(main_, controlId)) != FALSE;
}

// Looks through the top-level windows of every process, not just the generator's, for one whose
// whole caption matches. Null when the time runs out.
HWND WaitForProgramWindow(const std::wstring& caption, DWORD timeoutMs) {
  HWND found = nullptr;
  WaitFor([&] { return (found = FindWindowW(nullptr, caption.c_str())) != nullptr; }, timeoutMs);
  return found;
}

bool GeneratorProcess::WindowEnabled() const {
  return IsWindowEnabled(main_) != FALSE;
}

int GeneratorProcess::ProgressPosition() const {
  return static_cast<int>(SendDlgItemMessageW(main_, IDC_PROGRESS, PBM_GETPOS, 0, 0));
}

bool GeneratorProcess::Visible(int controlId) const {
  return IsWindowVisible(GetDlgItem(main_, controlId)) != FALSE;
}

bool GeneratorProcess::ShowsPicture(int controlId) const {
  return SendDlgItemMessageW(main_, controlId, STM_GETIMAGE, IMAGE_BITMAP, 0) != 0;
}

SIZE GeneratorProcess::ClientSize(int controlId) const {
  RECT client{};
  GetClientRect(GetDlgItem(main_, controlId), &client);
  return SIZE{client.right - client.left, client.bottom - client.top};
}

void GeneratorProcess::Type(int controlId, const std::wstring& text) const {
  const HWND edit = GetDlgItem(main_, controlId);
  if ((GetWindowLongW(edit, GWL_STYLE) & ES_MULTILINE) != 0) {
    // A multi-line edit reports no change for WM_SETTEXT: the whole text is replaced as a
    // paste over a selection of all replaces it, which it reports as a person's typing.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    return;
  }
  // A single-line edit does report a change for WM_SETTEXT, so the plain message is enough here.
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void GeneratorProcess::Command(int id) const {
  // Posted, because a sent command that opens a modal dialog would not return until that dialog
  // ended, and the caller could not answer it.
  PostMessageW(main_, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

void GeneratorProcess::SelectTarget(int index) const {
  const HWND list = GetDlgItem(main_, IDC_TARGETS);
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // LB_SETCURSEL changes the selection without telling the parent window, so the notice that a
  // person's click would cause is sent by hand. Being sent, it is handled before the caller types
  // into a field.
  SendMessageW(main_, WM_COMMAND, MAKEWPARAM(IDC_TARGETS, LBN_SELCHANGE),
               reinterpret_cast<LPARAM>(list));
}

int GeneratorProcess::TargetCount() const {
  return static_cast<int>(SendDlgItemMessageW(main_, IDC_TARGETS, LB_GETCOUNT, 0, 0));
}

std::wstring GeneratorProcess::TargetLine(int index) const {
  const auto at = static_cast<WPARAM>(index);
  const LRESULT length = SendDlgItemMessageW(main_, IDC_TARGETS, LB_GETTEXTLEN, at, 0);
  if (length == LB_ERR) return {};
  // LB_GETTEXT is given no buffer size, so the room must come from the length asked for just
  // before, plus one for the NUL.
  std::wstring line(static_cast<std::size_t>(length) + 1, L'\0');
  SendDlgItemMessageW(main_, IDC_TARGETS, LB_GETTEXT, at, reinterpret_cast<LPARAM>(line.data()));
  line.resize(static_cast<std::size_t>(length));
  return line;
}

// With more than one dialog up, this gives the first that EnumWindows meets; with none, null.
HWND GeneratorProcess::OtherDialog() const {
  FindRequest request{process_.dwProcessId, main_, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&request));
  return request.found;
}

// Both handles are looked up again at each try, since the dialog can be there before its file name
// box, and a dialog without such a box does not end the wait.
bool GeneratorProcess::ChooseFile(const std::wstring& path, DWORD timeoutMs, bool replace) const {
  HWND dialog = nullptr;
  HWND edit = nullptr;
  const bool ready = WaitFor(
      [&] {
        dialog = OtherDialog();
        edit = dialog != nullptr ? FileNameBox(dialog) : nullptr;
        return edit != nullptr;
      },
      timeoutMs);
  return ready && EnterFileName(dialog, edit, path, replace, timeoutMs);
}

bool GeneratorProcess::ConfirmFolder(DWORD timeoutMs) const {
  HWND dialog = nullptr;
  // Up once its tree shows: its OK taken before then would be lost.
  const bool ready = WaitFor(
      [&] {
        dialog = OtherDialog();
        return dialog != nullptr && FindWindowExW(dialog, nullptr, L"SysTreeView32", nullptr);
      },
      timeoutMs);
  if (!ready) return false;
  // The limit starts afresh here, so finding the dialog and closing it may each take timeoutMs. At
  // least one OK is tried even when the limit is zero.
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  bool busy = false;
  do {
    if (driver::SendOk(dialog, 2000, busy)) return true;
    // After a busy answer OK is not sent again; success then means that the dialog leaves the
    // screen.
    if (busy) return WaitFor([&] { return !IsWindowVisible(dialog); }, timeoutMs);
    Sleep(driver::kPollMs);
  } while (GetTickCount64() < end);
  return false;
}

std::optional<GeneratorProcess::Box> GeneratorProcess::WaitForBox(DWORD timeoutMs) const {
  HWND found = nullptr;
  if (!WaitFor([&] { return (found = OtherDialog()) != nullptr; }, timeoutMs)) return std::nullopt;
  std::wstring text;
  // The text static may get its text just after the box appears.
  WaitFor(
      [&] {
        const HWND message = driver::MessageStatic(found);
        if (message != nullptr) text = driver::WideWindowText(message);
        return message != nullptr;
      },
      2000);
  // A dialog whose message static never showed is still returned, with empty text, so that the
  // caller can answer it. Only a dialog that never appears gives nullopt.
  return Box{found, text};
}

void GeneratorProcess::Answer(const Box& box, int id) const {
  PostMessageW(box.window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box.window, id)));
  // Waits for the window's destruction, so that a following search does not find the answered box
  // again.
  WaitFor([&] { return !IsWindow(box.window); }, 10000);
}

bool GeneratorProcess::WaitForText(int controlId, const std::wstring& prefix,
                                   DWORD timeoutMs) const {
  // Searching backwards from position 0 can match only at the start: "1 problem," fits a text that
  // begins so, but not "21 problem,". An empty prefix fits at once.
  return WaitFor([&] { return Text(controlId).rfind(prefix, 0) == 0; }, timeoutMs);
}

bool GeneratorProcess::Picture(const char* name) const {
  const std::string folder = PictureFolder();
  // Without a picture folder nothing is saved, and that counts as success, so a test does not fail
  // for it.
  if (folder.empty()) return true;
  SetForegroundWindow(main_);
  // Let the window and its controls finish painting what the last commands changed.
  RedrawWindow(main_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Sleep(500);
  return SaveWindowPicture(main_, folder + "\\" + name + ".bmp");
}

std::wstring GeneratorProcess::OtherDialogCaption(DWORD timeoutMs) const {
  HWND found = nullptr;
  if (!WaitFor([&] { return (found = OtherDialog()) != nullptr; }, timeoutMs)) return {};
  return driver::WideWindowText(found);
}

void GeneratorProcess::CancelOtherDialog() const {
  const HWND dialog = OtherDialog();
  if (dialog == nullptr) return;
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
  // False for a hidden window as well as a destroyed one, so either ends the wait.
  WaitFor([&] { return !IsWindowVisible(dialog); }, 10000);
}

bool GeneratorProcess::DropFiles(const std::vector<std::wstring>& paths) const {
  // The block: its header, then each path with its NUL, then one more NUL.
  std::wstring names;
  for (const std::wstring& path : paths) names += path + L'\0';
  names += L'\0';
  // Paths Z:\a and Z:\b make 4+1+4+1+1 = 11 characters, so 22 bytes follow the 20 of the header.
  std::vector<char> block(sizeof(DROPFILES) + names.size() * sizeof(wchar_t), '\0');
  DROPFILES header{};
  // The offset from the start of the block to the names; fWide marks them as UTF-16.
  header.pFiles = sizeof(DROPFILES);
  header.fWide = TRUE;
  std::memcpy(block.data(), &header, sizeof(header));
  std::memcpy(block.data() + sizeof(header), names.data(), names.size() * sizeof(wchar_t));
  // The shell of Windows copies a posted drop's global memory into the receiving process;
  // Wine posts the handle as it is, which names nothing there. So the block is put into the
  // window's process as fixed global memory is kept (whose handle is its address) and that
  // address posted: the window reads it with the calls a shell's drop is read with. It
  // stays there, a few hundred bytes, until the process ends.
  void* remote = VirtualAllocEx(process_.hProcess, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE,
                                PAGE_READWRITE);
  if (remote == nullptr) return false;
  SIZE_T written = 0;
  if (!WriteProcessMemory(process_.hProcess, remote, block.data(), block.size(), &written) ||
      written != block.size()) {
    return false;
  }
  // True says only that the message was queued; the window may not have read the paths yet.
  return PostMessageW(main_, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0) != FALSE;
}

void GeneratorProcess::PostClose() const {
  PostMessageW(main_, WM_CLOSE, 0, 0);
}

bool GeneratorProcess::WaitForExit(DWORD timeoutMs, DWORD& code) const {
  // On a timeout code is left as it was and the program keeps running, for a later wait or the
  // destructor.
  if (WaitForSingleObject(process_.hProcess, timeoutMs) != WAIT_OBJECT_0) return false;
  GetExitCodeProcess(process_.hProcess, &code);
  return true;
}

}  // namespace generator_test
