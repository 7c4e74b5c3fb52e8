/*
 * Works on another process's windows from outside: enumeration callbacks filter the desktop's
 * windows down to the one wanted, messages act on it, and polling through WaitFor finds out when
 * the effect shows. The RunnerProcess constructor starts the program, finds its main window and
 * then hooks the status spy into that window's thread, and the later methods rely on the handles
 * it leaves. The spy and the driver share a log file and two named events, one signalled when the
 * runner is held and one that lets it go on. A typical path is Press, then ChooseFile, WaitForBox
 * and Dismiss, then CloseAndWait; the destructor ends a runner that is still running.
 */
#include "runner_driver.hpp"

#include "resource_ids.h"
#include "spy_protocol.hpp"

#include <fstream>
#include <sstream>

namespace driver {
namespace {

// The class Windows gives to standard dialogs and message boxes alike, so a class test alone
// cannot tell them apart; the caption and the exclusion of the main window do that.
constexpr char kDialogClass[] = "#32770";
constexpr char kFileDialogCaption[] = "Open";
constexpr int kFileNameCombo = 0x47C;
constexpr int kFileTypeCombo = 0x470;

// `text` in `codePage`, in UTF-16.
std::wstring WideFrom(UINT codePage, const std::string& text) {
  // MultiByteToWideChar treats a source length of zero as an error, so empty text is answered
  // before the call.
  if (text.empty()) return {};
  // The first call only measures, the second fills. The length is passed explicitly, so no
  // terminator is counted: the two UTF-8 bytes of "é" give a length of 1. A failed measurement
  // gives 0 and so an empty result.
  const int length =
      MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

struct OwnedSearch {
  HWND owner;
  HWND found;
};

// Returning TRUE goes on with the enumeration and FALSE ends it, so the first match in the
// system's order is the one kept. The other callbacks here follow the same convention.
BOOL CALLBACK MatchOwned(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<OwnedSearch*>(param);
  if (GetWindow(window, GW_OWNER) != search->owner || !IsWindowVisible(window)) return TRUE;
  search->found = window;
  return FALSE;
}

// Reads at most 4095 bytes in the driver's code page. Characters outside that page are lost here;
// WideWindowText keeps them.
std::string WindowText(HWND window) {
  char text[4096] = {};
  const int length = GetWindowTextA(window, text, sizeof(text));
  return std::string(text, static_cast<std::size_t>(length > 0 ? length : 0));
}

// No enumerated window is nullptr, so an unused slot of `exclude` excludes nothing.
struct FindRequest {
  DWORD processId;
  const char* caption;  // nullptr: any caption
  HWND exclude[2];
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
  auto* request = reinterpret_cast<FindRequest*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  // EnumWindows walks the top-level windows of the whole desktop, so without the process test a
  // dialog of another program could be taken for the runner's.
  if (pid != request->processId || !IsWindowVisible(window)) return TRUE;
  if (window == request->exclude[0] || window == request->exclude[1]) return TRUE;
  if (ClassOf(window) != kDialogClass) return TRUE;
  if (request->caption != nullptr && WindowText(window) != request->caption) return TRUE;
  request->found = window;
  return FALSE;
}

struct LongestStatic {
  HWND found;
  std::size_t length;
};

BOOL CALLBACK MatchLongerStatic(HWND child, LPARAM param) {
  auto* search = reinterpret_cast<LongestStatic*>(param);
  // Window class names ignore case, and the system may report this one as "Static" or "STATIC",
  // hence the comparison without case.
  if (lstrcmpiA(ClassOf(child).c_str(), "Static") != 0) return TRUE;
  const std::size_t length = WideWindowText(child).size();
  // The search starts with length 0 and the comparison is strict, so a static without text cannot
  // win, and of two equally long texts the first found stays.
  if (length > search->length) {
    search->found = child;
    search->length = length;
  }
  return TRUE;
}

struct DescendantSearch {
  const char* className;
  HWND found;
};

// A plain function, not a lambda: in the i686 build an enumeration callback must be
// stdcall, which a lambda's conversion to a function pointer cannot give.
BOOL CALLBACK MatchDescendant(HWND child, LPARAM param) {
  auto* search = reinterpret_cast<DescendantSearch*>(param);
  if (ClassOf(child) != search->className) return TRUE;
  search->found = child;
  return FALSE;
}

std::string ProgramPath() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return path;
}

}  // namespace

// The buffer has one character more than the text for the terminator GetWindowTextW writes: "Done"
// needs 5. The final size comes from the second call, because the text may have changed since it
// was measured.
std::wstring WideWindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
  const int got = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

std::string ClassOf(HWND window) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof(name));
  return name;
}

// EnumChildWindows descends through all levels by itself, so no recursion is needed. The class
// name must match in case too, unlike in MatchLongerStatic.
HWND FindDescendant(HWND parent, const char* className) {
  DescendantSearch search{className, nullptr};
  EnumChildWindows(parent, MatchDescendant, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND OwnedBy(HWND owner) {
  OwnedSearch search{owner, nullptr};
  EnumWindows(MatchOwned, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FileNameBox(HWND dialog) {
  const HWND combo = GetDlgItem(dialog, kFileNameCombo);
  return combo != nullptr ? FindDescendant(combo, "Edit") : nullptr;
}

bool EnterFileName(HWND dialog, HWND edit, const std::wstring& path, bool replace,
                   DWORD timeoutMs) {
  // The dialog fills its file-name box while it initialises: a name typed in before that
  // is lost, and the dialog's OK then finds no name and leaves it open. Type and confirm
  // again until the dialog takes it. Where a question is expected, its OK is judged busy
  // soon, so that the question is answered as soon as it is up.
  const DWORD takeMs = replace ? 300 : 2000;
  // This deadline covers the typing loop only. The two waits further down each get the full
  // `timeoutMs` again, so a call can last about three times as long. The loop tests the time at
  // its end, so the name is typed at least once even with a timeout of 0.
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  bool busy = false;
  do {
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    if (SendOk(dialog, takeMs, busy)) return true;
    // While the first OK is still being handled, another name or OK would only queue up behind it,
    // so the loop stops typing.
    if (busy) break;
    Sleep(kPollMs);
  } while (GetTickCount64() < end);
  // Not busy means that the dialog answered the last OK and stayed open until the time ran out: it
  // refused the name.
  if (!busy) return false;
  // Its OK is still at work: slow, or the save dialog's own question whether to replace
  // the file is up.
  HWND question = nullptr;
  // Visibility is tested first: once the dialog is hidden the wait ends with `question` still
  // nullptr, and the answer below is skipped.
  WaitFor([&] { return !IsWindowVisible(dialog) || (question = OwnedBy(dialog)) != nullptr; },
          timeoutMs);
  if (question != nullptr) {
    if (!replace) return false;
    // Posted, not sent, so the driver does not block while the answer is worked on. The parameters
    // are those of a real click: the button's id with BN_CLICKED, and the button's handle.
    PostMessageW(question, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(question, IDYES)));
  }
  return WaitFor([&] { return !IsWindowVisible(dialog); }, timeoutMs);
}

HWND MessageStatic(HWND box) {
  LongestStatic search{nullptr, 0};
  EnumChildWindows(box, MatchLongerStatic, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool Settle(HWND window, int posted, DWORD timeoutMs) {
  // With `posted` 2 this makes 4 round trips. Each has its own `timeoutMs`, so a slow thread can
  // stretch the whole call to that many times the limit.
  for (int trip = 0; trip < posted + 2; ++trip) {
    DWORD_PTR result = 0;
    // Zero means either no answer in time or a window destroyed meanwhile; IsWindow tells the two
    // apart.
    if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &result) == 0) {
      return !IsWindow(window);
    }
  }
  return true;
}

bool SendOk(HWND dialog, DWORD takeMs, bool& busy) {
  DWORD_PTR result = 0;
  const bool handled =
      SendMessageTimeoutW(dialog, WM_COMMAND, IDOK, 0, SMTO_NORMAL, takeMs, &result) != 0;
  // Ended dialogs are hidden at once; without a window manager Wine takes up to two seconds
  // more to destroy them.
  const bool taken = !IsWindow(dialog) || !IsWindowVisible(dialog);
  // There are three outcomes. Taken: true. Handled but still visible: false and not busy, so the
  // caller may try again. Neither handled nor taken: busy, and the caller has to look for a
  // question.
  busy = !handled && !taken;
  return taken;
}

std::wstring Wide(const std::string& utf8) {
  return WideFrom(CP_UTF8, utf8);
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length,
                      nullptr, nullptr);
  return utf8;
}

std::string ProgramFolder() {
  const std::string path = ProgramPath();
  // The + 1 keeps the backslash, so a file name can be appended directly. Without a backslash,
  // npos + 1 wraps to 0 and the result is empty.
  return path.substr(0, path.find_last_of('\\') + 1);
}

// Failure throws nothing: the early returns leave `main_` null, which Started() reports, and the
// destructor tests each handle before using it.
RunnerProcess::RunnerProcess(const RunnerOptions& options) : logPath_(options.logPath) {
  // A log left by an earlier run would otherwise be read as this runner's statuses.
  DeleteFileA(logPath_.c_str());
  // Both events are auto-reset and start unsignalled, so one signal releases one wait. They are
  // made before the runner starts, so their names exist by the time the spy can be loaded.
  reached_ = CreateEventA(nullptr, FALSE, FALSE, spy::kSpyReachedEvent);
  resume_ = CreateEventA(nullptr, FALSE, FALSE, spy::kSpyResumeEvent);

  // The runner inherits the driver's environment: set what it and the spy need for the
  // moment of its start only.
  std::vector<std::pair<std::string, std::string>> variables = options.environment;
  variables.emplace_back(spy::kLogVariable, options.logPath);
  variables.emplace_back(spy::kPauseVariable, options.pauseAt);
  // Through the UTF-16 calls: the 8-bit ones would turn characters outside the code page
  // into "?".
  std::vector<std::pair<std::wstring, std::optional<std::wstring>>> saved;
  // An environment value can have up to 32767 characters, so this buffer holds the longest one and
  // its terminator.
  std::vector<wchar_t> previous(32768);
  const auto room = static_cast<DWORD>(previous.size());
  for (const auto& [name, value] : variables) {
    const std::wstring wideName = Wide(name);
    const std::wstring wideValue = Wide(value);
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), previous.data(), room);
    saved.emplace_back(wideName,
                       length > 0 && length < room
                           ? std::optional<std::wstring>(std::wstring(previous.data(), length))
                           : std::nullopt);
    // An empty value removes the variable, so with an empty `pauseAt` the runner starts without
    // the pause variable at all.
    SetEnvironmentVariableW(wideName.c_str(), wideValue.empty() ? nullptr : wideValue.c_str());
  }
  // A colon marks a drive path, and rfind from position 0 tests only whether the name begins with
  // two backslashes. "patch.exe" has neither and is looked up in the driver's folder. The quotes
  // below keep a path with spaces together as one program name.
  const bool fullPath =
      options.program.find(':') != std::string::npos || options.program.rfind("\\\\", 0) == 0;
  std::string commandLine =
      "\"" + (fullPath ? options.program : ProgramFolder() + options.program) + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  const BOOL created = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0,
                                      nullptr, nullptr, &startup, &process_);
  // Done before the result of the start is looked at, so the driver gets its variables back after
  // a failed start too.
  for (const auto& [name, value] : saved) {
    SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
  }
  if (!created) return;

  WaitForInputIdle(process_.hProcess, 20000);
  HWND found = nullptr;
  // `main_` is not known yet, so nothing is excluded and the first visible dialog of the process
  // becomes the main window. An idle process need not have shown it yet, hence the polling.
  WaitFor([&] { return (found = FindOwnWindow(nullptr, false)) != nullptr; }, 20000);
  main_ = found;
  if (main_ == nullptr || !options.statusSpy) return;
  HMODULE spyModule = LoadLibraryA((ProgramFolder() + "runner_status_spy.dll").c_str());
  const FARPROC spyProc = spyModule ? GetProcAddress(spyModule, "SpyCallWndProc") : nullptr;
  if (spyProc != nullptr) {
    // A hook on another process's thread must live in a DLL, which the system loads into that
    // process. WH_CALLWNDPROC sees messages that are sent, not posted. Statuses set before this
    // point are not in the log.
    hook_ = SetWindowsHookExA(WH_CALLWNDPROC,
                              reinterpret_cast<HOOKPROC>(reinterpret_cast<void (*)()>(spyProc)),
                              spyModule, process_.dwThreadId);
  }
}

RunnerProcess::~RunnerProcess() {
  if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
  if (process_.hProcess != nullptr) {
    if (Running()) {
      // Lets a runner held at a status go on before it is ended. TerminateProcess only starts the
      // ending, so the wait after it gives the process time to be gone.
      Resume();
      TerminateProcess(process_.hProcess, 99);
      WaitForSingleObject(process_.hProcess, 5000);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  if (reached_ != nullptr) CloseHandle(reached_);
  if (resume_ != nullptr) CloseHandle(resume_);
}

HWND RunnerProcess::FindOwnWindow(const char* caption, bool excludeMain) const {
  FindRequest request{
      process_.dwProcessId, caption, {excludeMain ? main_ : nullptr, nullptr}, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&request));
  return request.found;
}

std::string RunnerProcess::Caption() const {
  return WindowText(main_);
}

std::wstring RunnerProcess::WideCaption() const {
  return WideWindowText(main_);
}

std::string RunnerProcess::Text(int controlId) const {
  return WindowText(GetDlgItem(main_, controlId));
}

std::optional<std::string> RunnerProcess::LinkAddress(HWND link) const {
  // The control's own property name (controls/Quarn_HyperLink.cpp).
  const auto* address = static_cast<const char*>(GetPropA(link, "LINKCURSOR"));
  if (address == nullptr) return std::nullopt;
  std::string text;
  // Read byte by byte, because a larger block could run past the string's end into unreadable
  // memory and fail as a whole. The size of `text` is also the offset of the next byte; text with
  // no terminator within 4096 bytes gives nothing.
  for (char c = 0; text.size() < 4096; text.push_back(c)) {
    SIZE_T read = 0;
    if (!ReadProcessMemory(process_.hProcess, address + text.size(), &c, 1, &read) || read != 1) {
      return std::nullopt;
    }
    if (c == '\0') return text;
  }
  return std::nullopt;
}

bool RunnerProcess::Enabled(int controlId) const {
  return IsWindowEnabled(GetDlgItem(main_, controlId)) != FALSE;
}

void RunnerProcess::Press(int controlId) const {
  // Posted, so the driver goes on while the click's handler is inside a modal dialog or held by
  // the spy. The effect has to be waited for separately.
  PostMessageA(GetDlgItem(main_, controlId), BM_CLICK, 0, 0);
}

void RunnerProcess::PressEscape() const {
  HWND target = GetDlgItem(main_, IDC_APPLY);
  // The last parameter holds a repeat count of 1 and, from bit 16, Escape's scan code 1. The
  // key-up adds bits 30 and 31: the key was down and is now released.
  PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  PostMessageA(target, WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0010001u));
}

bool RunnerProcess::FileDialogOpen() const {
  return FindOwnWindow(kFileDialogCaption, true) != nullptr;
}

std::optional<std::string> RunnerProcess::FileDialogType(DWORD timeoutMs) const {
  std::string type;
  const bool shown = WaitFor(
      [&] {
        HWND dialog = FindOwnWindow(kFileDialogCaption, true);
        HWND combo = dialog ? GetDlgItem(dialog, kFileTypeCombo) : nullptr;
        if (combo == nullptr) return false;
        // The selected entry of the list; a drop-down list has no text of its own to ask for.
        // The dialog's lists are Unicode windows: ask in UTF-16, or their text comes back
        // as UTF-16 bytes cut at the first zero.
        const LRESULT selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        // The dialog may be up before its list is filled or has a selection; returning false makes
        // WaitFor look again instead of giving up.
        if (selected == CB_ERR) return false;
        const LRESULT length =
            SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0);
        if (length == CB_ERR || length <= 0) return false;
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(selected),
                     reinterpret_cast<LPARAM>(text.data()));
        type = Utf8(text.c_str());
        return !type.empty();
      },
      timeoutMs);
  if (!shown) return std::nullopt;
  return type;
}

bool RunnerProcess::ChooseFile(const std::string& path, DWORD timeoutMs) {
  HWND dialog = nullptr;
  HWND edit = nullptr;
  const bool ready = WaitFor(
      [&] {
        dialog = FindOwnWindow(kFileDialogCaption, true);
        edit = dialog != nullptr ? FileNameBox(dialog) : nullptr;
        return edit != nullptr;
      },
      timeoutMs);
  // The path is in the runner's code page, as the runner itself names files.
  return ready && EnterFileName(dialog, edit, WideFrom(CP_ACP, path), false, timeoutMs);
}

bool RunnerProcess::CancelFileDialog(DWORD timeoutMs) {
  HWND dialog = nullptr;
  if (!WaitFor([&] { return (dialog = FindOwnWindow(kFileDialogCaption, true)) != nullptr; },
               timeoutMs)) {
    return false;
  }
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  // Waits for the window to be destroyed, not just hidden as EnterFileName does, so where
  // destruction lags this takes longer.
  return WaitFor([&] { return !IsWindow(dialog); }, timeoutMs);
}

HWND RunnerProcess::WaitForDialog(const char* caption, DWORD timeoutMs) const {
  HWND found = nullptr;
  WaitFor([&] { return (found = FindOwnWindow(caption, true)) != nullptr; }, timeoutMs);
  return found;
}

std::optional<Box> RunnerProcess::WaitForBox(DWORD timeoutMs) const {
  HWND found = nullptr;
  const bool seen = WaitFor(
      [&] {
        found = FindOwnWindow(nullptr, true);
        // An open-file dialog is not a box: while it is the window found, the wait goes on.
        return found != nullptr && WindowText(found) != kFileDialogCaption;
      },
      timeoutMs);
  if (!seen) return std::nullopt;
  Box box{found, WindowText(found), {}, {}};
  // The text static may get its text just after the box appears.
  WaitFor(
      [&] {
        const HWND message = MessageStatic(found);
        if (message == nullptr) return false;
        box.wideText = WideWindowText(message);
        box.text = WindowText(message);
        return true;
      },
      2000);
  // If no static gets a text within the two seconds, the box is still returned, with its caption
  // and empty texts.
  return box;
}

void RunnerProcess::Dismiss(const Box& box) const {
  PostMessageA(box.window, WM_COMMAND, IDOK, 0);
  // Without this wait, the next WaitForBox could find the same box again.
  WaitFor([&] { return !IsWindow(box.window); }, 10000);
}

bool RunnerProcess::WaitForStatus(const std::string& text, DWORD timeoutMs) const {
  // Looks at the label as it is now, so a status replaced between two polls can be missed.
  // WaitForStatusCount reads the log instead, where earlier texts stay.
  return WaitFor([&] { return Text(IDC_STATUS) == text; }, timeoutMs);
}

bool RunnerProcess::WaitForStatusCount(std::size_t count, const std::string& last,
                                       DWORD timeoutMs) const {
  return WaitFor(
      [&] {
        const auto log = StatusLog();
        // The log may already be longer than `count`; what matters then is its newest line.
        // `count` must be at least 1, because back() needs a line.
        return log.size() >= count && log.back() == last;
      },
      timeoutMs);
}

std::vector<std::string> RunnerProcess::StatusLog() const {
  std::vector<std::string> lines;
  // Opened afresh at each call, so lines added since the last call are seen. A log that does not
  // exist yet gives an empty list.
  std::ifstream log(logPath_);
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

bool RunnerProcess::WaitUntilHeld(DWORD timeoutMs) const {
  return WaitForSingleObject(reached_, timeoutMs) == WAIT_OBJECT_0;
}

void RunnerProcess::Resume() const {
  SetEvent(resume_);
}

void RunnerProcess::PostClose() const {
  PostMessageA(main_, WM_CLOSE, 0, 0);
}

bool RunnerProcess::Running() const {
  // A timeout of 0 asks for the state without waiting. A process that was never started has a null
  // handle, whose wait fails, and so counts as not running.
  return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> RunnerProcess::CloseAndWait(DWORD timeoutMs) {
  PostClose();
  // On a timeout the process is left running, and the destructor ends it later.
  if (WaitForSingleObject(process_.hProcess, timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process_.hProcess, &code);
  return code;
}

bool TakeScreenshot(const std::string& unixPath) {
  std::string commandLine =
      "start.exe /wait /unix /usr/bin/import -window root \"" + unixPath + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &process)) {
    return false;
  }
  WaitForSingleObject(process.hProcess, 30000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // The Unix side may finish writing after start.exe returns.
  const std::string windowsPath = "Z:" + unixPath;
  return WaitFor(
      [&] {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        return GetFileAttributesExA(windowsPath.c_str(), GetFileExInfoStandard, &data) &&
               data.nFileSizeLow > 0;
      },
      20000);
}

int FirstRowOfColour(HWND window, COLORREF colour) {
  RECT client{};
  if (!GetClientRect(window, &client)) return -1;
  // The copy is taken from the whole screen, so the client area's corner is needed in screen
  // coordinates.
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  const int width = client.right;
  const int height = client.bottom;
  if (width <= 0 || height <= 0) return -1;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // Top-down rows make row 0 the top one, and at 32 bits per pixel rows have no padding, so a
  // pixel sits at row * width + column.
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  int found = -1;
  if (bitmap != nullptr && bits != nullptr) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    // GDI may batch its drawing; the copy must be finished before the bitmap's memory is read
    // directly.
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    // A 32-bit DIB holds blue, green, red from the low byte up.
    const std::uint32_t wanted = (static_cast<std::uint32_t>(GetRValue(colour)) << 16) |
                                 (static_cast<std::uint32_t>(GetGValue(colour)) << 8) |
                                 GetBValue(colour);
    for (int row = 0; row < height && found < 0; ++row) {
      for (int column = 0; column < width; ++column) {
        // The top byte holds no colour and is masked off. COLORREF keeps red in its low byte, so
        // RGB(255, 128, 0) is 0x0080FF there but 0xFF8000 in `wanted`.
        if ((pixels[row * width + column] & 0xFFFFFFu) == wanted) {
          found = row;
          break;
        }
      }
    }
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, old);
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return found;
}

}  // namespace driver
