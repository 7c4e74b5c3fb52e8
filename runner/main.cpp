// Start-up of the patch runner: ask the system for the two folders, show the main window
// as a modal dialog without owner, end with code 0 when its loop ends.

#include <windows.h>

#include <commctrl.h>

#include "folders.hpp"
#include "main_window.hpp"
#include "window_classes.hpp"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  const runner::WindowClasses classes;
  // Asked before the window exists and kept unchanged for the program's life: every run
  // of this process works in the same folders.
  const runner::RunnerFolders folders = runner::AskSystemFolders();
  DialogBoxParamA(instance, "MAIN_WINDOW", nullptr, runner::MainWindowProc,
                  reinterpret_cast<LPARAM>(&folders));
  return 0;
}
