#pragma once
// mirtal.dll as a caller sees it: loaded by name with LoadLibraryA and its exports looked
// up with GetProcAddress. Results are read as one byte, the only part callers may use.

#include <windows.h>

namespace mirtal_test {

using WorkingExport = unsigned char(WINAPI*)(HWND owner, const char* source,
                                             const char* destination, HWND progressBar,
                                             HWND percentLabel);
using InfoExport = const char*(WINAPI*)();

class MirtalLibrary {
 public:
  MirtalLibrary();
  ~MirtalLibrary();
  MirtalLibrary(const MirtalLibrary&) = delete;
  MirtalLibrary& operator=(const MirtalLibrary&) = delete;

  HMODULE module() const noexcept { return module_; }
  FARPROC Find(const char* name) const noexcept;

  WorkingExport pack = nullptr;        // _PackPbo
  WorkingExport compress = nullptr;    // _CompressPbo
  WorkingExport decompress = nullptr;  // _DecompressPbo
  InfoExport info = nullptr;           // _GetInfoDll

 private:
  HMODULE module_ = nullptr;
};

}  // namespace mirtal_test
