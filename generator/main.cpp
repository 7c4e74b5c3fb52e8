// Start-up of the patch generator: one modeless window holding the whole patch (the project
// file its command line names, if any), with its keyboard shortcuts, until it is closed.

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include "file_commands.hpp"
#include "main_window.hpp"
#include "session.hpp"

namespace {

// The folder chooser's newer form is built from COM objects of the calling thread.
class ComApartment {
 public:
  ComApartment() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (ok_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool ok_;
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  const ComApartment com;
  generator::Session session;
  const HWND window =
      CreateDialogParamW(instance, L"GENERATOR_WINDOW", nullptr, generator::MainWindowProc,
                         reinterpret_cast<LPARAM>(&session));
  if (window == nullptr) return 1;
  // A project file given as the first argument (a double click on it, "Open with") opens
  // as File > Open opens it; the shell quotes a path holding spaces.
  int count = 0;
  if (LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count)) {
    if (count >= 2 && arguments[1][0] != L'\0')
      generator::OpenGivenProject(window, session, arguments[1]);
    LocalFree(arguments);
  }
  const HACCEL keys = LoadAcceleratorsW(instance, L"GENERATOR_KEYS");
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (TranslateAcceleratorW(window, keys, &message)) continue;
    if (IsDialogMessageW(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
