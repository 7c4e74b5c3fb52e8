#include "library_binding.hpp"

#include "resource_ids.h"
#include "win_handle.hpp"

namespace runner {
namespace {

// The library's working exports: owner window, source, destination, progress bar,
// percent label; stdcall; a one-byte boolean of which only the low byte is defined.
using WorkingExport = unsigned char(WINAPI*)(HWND owner, const char* source,
                                             const char* destination, HWND progressBar,
                                             HWND percentLabel);

constexpr char kLibraryFileName[] = "mirtal.dll";

void ShowBindingBox(HWND owner, const std::string& text) {
  MessageBoxA(owner, text.c_str(), "Error", MB_OK);
}

bool CallLibraryExport(const char* exportName, HWND owner, const RunnerFolders& folders,
                       const std::string& source, const std::string& destination) {
  const std::string libraryPath = folders.systemDir + "\\" + kLibraryFileName;
  const UniqueLibrary library(LoadLibraryA(libraryPath.c_str()));
  if (!library) {
    ShowBindingBox(owner, std::string("DLL not found : ") + kLibraryFileName);
    return false;
  }
  const FARPROC address = GetProcAddress(library.get(), exportName);
  if (address == nullptr) {
    ShowBindingBox(owner, std::string("Function not found : ") + exportName);
    return false;
  }
  // FARPROC is the generic export type; the detour through void(*)() is the documented
  // way to convert between unrelated function pointer types without a warning.
  const auto call = reinterpret_cast<WorkingExport>(reinterpret_cast<void (*)()>(address));
  const unsigned char result =
      call(owner, source.c_str(), destination.c_str(), GetDlgItem(owner, IDC_PROGRESS),
           GetDlgItem(owner, IDC_PERCENT));
  return result != 0;
}

}  // namespace

bool CallDecompressPbo(HWND owner, const RunnerFolders& folders, const std::string& source,
                       const std::string& destination) {
  return CallLibraryExport("_DecompressPbo", owner, folders, source, destination);
}

bool CallCompressPbo(HWND owner, const RunnerFolders& folders, const std::string& source,
                     const std::string& destination) {
  return CallLibraryExport("_CompressPbo", owner, folders, source, destination);
}

}  // namespace runner
