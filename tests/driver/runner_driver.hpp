#pragma once
// Drives patch.exe as a separate process the way a person would: reads its labels, presses
// its buttons, fills in or cancels the open-file dialog, reads and dismisses message
// boxes, closes the window. A status spy hooked into the runner's thread records every
// status text in order and can hold the runner at a chosen status.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace driver {

struct Box {
  HWND window = nullptr;
  std::string caption;
  std::string text;
  std::wstring wideText;  // the same text as the box shows it, characters of any code page
};

struct RunnerOptions {
  // The runner program: a name beside the driver, or a full path (a made runner in a test's
  // folder). The spy is the one beside the driver whatever the program.
  std::string program = "patch.exe";
  std::string logPath;  // where the spy records status texts
  std::string pauseAt;  // hold the runner at the first status starting so
  // False: no spy is hooked into the runner (no status log, no holding), so that the
  // runner's work is timed without an observer inside it (StatusWatch).
  bool statusSpy = true;
  // Extra variables, names and values in UTF-8: a value may hold characters outside the
  // code page (a folder named so).
  std::vector<std::pair<std::string, std::string>> environment;
};

class RunnerProcess {
 public:
  explicit RunnerProcess(const RunnerOptions& options);
  ~RunnerProcess();
  RunnerProcess(const RunnerProcess&) = delete;
  RunnerProcess& operator=(const RunnerProcess&) = delete;

  bool Started() const noexcept { return main_ != nullptr; }
  HWND Main() const noexcept { return main_; }
  HANDLE Process() const noexcept { return process_.hProcess; }
  std::string Caption() const;
  std::wstring WideCaption() const;  // as the window holds it, characters of any code page
  std::string Text(int controlId) const;
  bool Enabled(int controlId) const;
  // The address a hyperlink control of the runner opens, read from the runner's memory
  // through the pointer the control keeps; nothing when the control keeps none or the
  // text cannot be read (the pointer no longer points at live memory).
  std::optional<std::string> LinkAddress(HWND link) const;
  void Press(int controlId) const;  // posts BM_CLICK to the button
  void PressEscape() const;         // a key press of Escape in the window

  // The open-file dialog: waits for it, types `path` into its file-name box and
  // confirms, or cancels it. False when no dialog came up in time.
  bool ChooseFile(const std::string& path, DWORD timeoutMs = 20000);
  bool CancelFileDialog(DWORD timeoutMs = 20000);
  bool FileDialogOpen() const;
  // The file type the open-file dialog offers (its filter's shown name), once the dialog is
  // up; nothing when no dialog came up in time.
  std::optional<std::string> FileDialogType(DWORD timeoutMs = 20000) const;

  // A dialog of the runner other than the main window, by caption.
  HWND WaitForDialog(const char* caption, DWORD timeoutMs = 20000) const;

  // The next message box of the runner, or nothing when none comes up in time.
  std::optional<Box> WaitForBox(DWORD timeoutMs = 20000) const;
  // Presses OK and waits until the box is gone.
  void Dismiss(const Box& box) const;

  // Waits until the status label reads `text`.
  bool WaitForStatus(const std::string& text, DWORD timeoutMs = 60000) const;
  // Waits until the spy has recorded `count` status texts, the last of them `last`.
  bool WaitForStatusCount(std::size_t count, const std::string& last,
                          DWORD timeoutMs = 60000) const;
  // Every status text the runner set since the spy was hooked, in order.
  std::vector<std::string> StatusLog() const;

  // With RunnerOptions::pauseAt: waits until the runner is held, and lets it go on.
  bool WaitUntilHeld(DWORD timeoutMs = 60000) const;
  void Resume() const;

  void PostClose() const;
  bool Running() const;
  // Closes the window and returns the exit code, or nothing when the process does not end.
  std::optional<DWORD> CloseAndWait(DWORD timeoutMs = 20000);

 private:
  HWND FindOwnWindow(const char* caption, bool excludeMain) const;

  PROCESS_INFORMATION process_{};
  HWND main_ = nullptr;
  HHOOK hook_ = nullptr;
  HANDLE reached_ = nullptr;
  HANDLE resume_ = nullptr;
  std::string logPath_;
};

// How often a driver looks again at another process's windows.
inline constexpr DWORD kPollMs = 20;

// Polls `predicate` until it holds (true) or `timeoutMs` have passed (false).
template <typename Predicate>
bool WaitFor(Predicate predicate, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  while (!predicate()) {
    if (GetTickCount64() >= end) return false;
    Sleep(kPollMs);
  }
  return true;
}

// Waits until the thread of `window` has dispatched the `posted` messages a driver just
// posted to it, and one message that they posted in turn: a sent WM_NULL is answered
// when the thread next looks for a message, before it takes the next posted one, so
// `posted` + 2 round trips outlast them (an idle thread answers each at once). False when
// the thread does not answer within `timeoutMs` at some round trip; true as well when the
// window is gone.
bool Settle(HWND window, int posted, DWORD timeoutMs = 10000);

// Confirms a dialog with its OK as a person's click does: sent, so that the driver knows
// when the dialog has handled it. True when the dialog took it (it is hidden or gone).
// While its handler is still at work after `takeMs` (it asks a question of its own) the
// dialog's answer is not known yet: `busy` is then set.
bool SendOk(HWND dialog, DWORD takeMs, bool& busy);

// Looking into another process's windows, for every driver.
std::wstring WideWindowText(HWND window);
std::string ClassOf(HWND window);
// The first window of class `className` anywhere below `parent` (the file-name box of the
// open and save dialogs sits in a combo box inside an extended combo box).
HWND FindDescendant(HWND parent, const char* className);
// A visible window that `owner` owns (a dialog's own question box).
HWND OwnedBy(HWND owner);
// The file-name box of an open or save dialog; nullptr while the dialog has not made it.
HWND FileNameBox(HWND dialog);
// Types `path` into the file-name box `edit` of the open or save dialog `dialog` and
// confirms it, again until the dialog takes it; with `replace`, answers the save dialog's
// question whether to replace the file with yes (without, such a question fails it).
// True once the dialog is hidden (ended; Wine destroys it up to two seconds later).
bool EnterFileName(HWND dialog, HWND edit, const std::wstring& path, bool replace, DWORD timeoutMs);
// The static holding a message box's message: its longest text (the icon's static has
// none); nullptr while none has a text.
HWND MessageStatic(HWND box);

// UTF-8 to UTF-16 and back.
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

// The folder of the running driver, with a trailing backslash.
std::string ProgramFolder();

// Saves a picture of the whole virtual display (ImageMagick's import, started as a Unix
// program) to `unixPath`. False when no picture was written.
bool TakeScreenshot(const std::string& unixPath);

// The first row, from the top of `window`'s client area, in which the screen shows a pixel
// of exactly `colour`; -1 when there is none. Reads the screen, so it sees what a person
// sees of another process's window.
int FirstRowOfColour(HWND window, COLORREF colour);

}  // namespace driver
