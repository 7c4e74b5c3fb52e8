#pragma once
// mirtal.dll as a caller sees it: loaded by name with LoadLibraryA and its exports looked
// up with GetProcAddress. Results are read as one byte, the only part callers may use.

#include <windows.h>

namespace mirtal_test {

using WorkingExport = unsigned char(WINAPI*)(HWND owner, const char* source,
                                             const char* destination, HWND progressBar,
                                             HWND percentLabel);
using InfoExport = const char*(WINAPI*)();

// What one call of a working export gave: its result byte, and how many bytes the stack
// pointer moved across the call. A stdcall export removes its own five arguments, so the
// caller's stack pointer is back where it was (0); an export of another convention leaves
// them behind (20), which a real caller does not correct for: its frame is then shifted.
// Measured in the i686 build, where the conventions differ; 0 in the x86-64 build, which
// has one convention.
struct CheckedCall {
  unsigned char result;
  long stackDrift;
};
CheckedCall CallChecked(WorkingExport function, HWND owner, const char* source,
                        const char* destination, HWND progressBar, HWND percentLabel);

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
