#include "choose_file.hpp"

#include <commdlg.h>

#include <array>
#include <cstddef>

namespace runner {
namespace {

#if defined(__i386__)
// The structure's form without the fields added in Windows 2000: 76 bytes in the
// 32-bit build. The 64-bit build has its own size for it, which its system insists on.
// OPENFILENAME_SIZE_VERSION_400A is not a constant expression; it ends where the
// Windows 2000 fields begin.
static_assert(offsetof(OPENFILENAMEA, pvReserved) == 76);
#endif

constexpr DWORD kFileNameRoom = MAX_PATH;
constexpr DWORD kDialogFlags =
    OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_LONGNAMES;
static_assert(kDialogFlags == 0x201804);

}  // namespace

std::string ChooseArchiveFile(HWND owner, const std::string& filter) {
  // Every call starts with an empty file-name box, and a cancel never returns an
  // earlier choice.
  std::array<char, kFileNameRoom> fileName{};
  OPENFILENAMEA dialog{};
  dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  dialog.hwndOwner = owner;
  dialog.hInstance = GetModuleHandleA(nullptr);
  dialog.lpstrFilter = filter.c_str();
  // The filter list holds one pair and there is no custom filter, so the first pair is
  // the one shown.
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = fileName.data();
  dialog.nMaxFile = kFileNameRoom;
  dialog.Flags = kDialogFlags;
  if (!GetOpenFileNameA(&dialog)) return {};
  return std::string(fileName.data());
}

}  // namespace runner
