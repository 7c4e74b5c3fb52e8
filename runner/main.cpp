// Start-up of the patch runner: record the two folders, show the main window as a
// modal dialog without owner, end with code 0 when its loop ends.

#include <windows.h>

#include <commctrl.h>

#include "folders.hpp"
#include "main_window.hpp"
#include "window_classes.hpp"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  const runner::WindowClasses classes;
  runner::RecordFolders();
  DialogBoxParamA(instance, "MAIN_WINDOW", nullptr, runner::MainWindowProc, 0);
  return 0;
}
