#pragma once
// Drives patchgen.exe as a separate process the way a person would: types into its fields,
// picks its menu commands and buttons, fills in the open and save dialogs, answers its
// message boxes.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace generator_test {

class GeneratorProcess {
 public:
  // Starts the patchgen.exe beside the test and waits for its window.
  GeneratorProcess();
  // Starts the program file `program` (a copy elsewhere) instead.
  explicit GeneratorProcess(const std::string& program);
  // Starts `program` with `arguments` after its quoted name on its command line, in the
  // current folder `folder` (empty: the test's).
  GeneratorProcess(const std::string& program, const std::wstring& arguments,
                   const std::string& folder);
  ~GeneratorProcess();
  GeneratorProcess(const GeneratorProcess&) = delete;
  GeneratorProcess& operator=(const GeneratorProcess&) = delete;

  bool Started() const noexcept { return main_ != nullptr; }
  std::wstring Caption() const;
  std::wstring Text(int controlId) const;
  bool Enabled(int controlId) const;
  bool Visible(int controlId) const;
  // The window as a whole takes input (it does not while a build reads).
  bool WindowEnabled() const;
  // The build's progress bar, 0 to 1000.
  int ProgressPosition() const;
  // The picture a static picture control shows, and the size of its client area.
  bool ShowsPicture(int controlId) const;
  SIZE ClientSize(int controlId) const;
  // Types `text` into the edit `controlId`, replacing its text as the edit reports a
  // person's change (WM_SETTEXT; in a multi-line edit, a paste over all of it).
  void Type(int controlId, const std::wstring& text) const;
  // A menu command or a button, posted as the window would receive it.
  void Command(int id) const;
  // Selects line `index` of the target list as a click does.
  void SelectTarget(int index) const;
  int TargetCount() const;
  std::wstring TargetLine(int index) const;

  // The open or save dialog: waits for it, types `path` into its file-name box and
  // confirms. False when no dialog came up or it did not take the name.
  // `replace`: the save dialog asks whether to replace an existing file; yes.
  bool ChooseFile(const std::wstring& path, DWORD timeoutMs = 20000, bool replace = false) const;

  // The folder chooser: waits for it and confirms the folder it opened at.
  bool ConfirmFolder(DWORD timeoutMs = 20000) const;

  // The next message box: its window and text; nothing when none comes up in time.
  struct Box {
    HWND window = nullptr;
    std::wstring text;
  };
  std::optional<Box> WaitForBox(DWORD timeoutMs = 20000) const;
  // A dialog or box of the generator's other than its window is up.
  bool OtherDialogShown() const { return OtherDialog() != nullptr; }
  // Answers a box with the button `id` (IDYES, IDNO, IDCANCEL, IDOK) and waits until it is gone.
  void Answer(const Box& box, int id) const;

  // Waits until the control's text starts with `prefix`.
  bool WaitForText(int controlId, const std::wstring& prefix, DWORD timeoutMs = 60000) const;

  // With PBO_GENERATOR_PICTURES set, saves the window as it looks now to `<folder>\\name.bmp`
  // (for the README); does nothing otherwise. False only when a picture asked for failed.
  bool Picture(const char* name) const;

  // The caption of the dialog or box of the generator's other than its window, once one is
  // up; empty when none comes up in time.
  std::wstring OtherDialogCaption(DWORD timeoutMs = 20000) const;
  // Closes that dialog as its Cancel button does.
  void CancelOtherDialog() const;

  // Drops `paths` on the window as the shell does: a WM_DROPFILES message carrying a
  // DROPFILES block in the window's process (see the definition for how it gets there).
  bool DropFiles(const std::vector<std::wstring>& paths) const;

  HWND Window() const noexcept { return main_; }

  void PostClose() const;
  DWORD ProcessId() const noexcept { return process_.dwProcessId; }
  // True when the process ended within `timeoutMs`; its exit code in `code`.
  bool WaitForExit(DWORD timeoutMs, DWORD& code) const;

 private:
  HWND OtherDialog() const;

  PROCESS_INFORMATION process_{};
  HWND main_ = nullptr;
};

// A top-level window of another program captioned `caption`, once it is up; nullptr when
// none comes up in time.
HWND WaitForProgramWindow(const std::wstring& caption, DWORD timeoutMs = 60000);

}  // namespace generator_test
