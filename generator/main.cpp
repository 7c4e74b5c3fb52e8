// Start-up of the patch generator: one modeless window holding the whole patch, with its
// keyboard shortcuts, until it is closed.

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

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
