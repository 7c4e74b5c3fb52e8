#include "choose_file.hpp"

#include <commdlg.h>

#include <cstddef>
#include <cstring>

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

// Shared by all calls; the filter index keeps what the dialog wrote back last time.
OPENFILENAMEA g_dialog{};
char g_fileName[kFileNameRoom];

}  // namespace

std::string ChooseArchiveFile(HWND owner, const std::string& filter) {
  // Every call starts with an empty file-name box, and a cancel never returns an
  // earlier choice.
  std::memset(g_fileName, 0, sizeof(g_fileName));
  g_dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  g_dialog.hwndOwner = owner;
  g_dialog.hInstance = GetModuleHandleA(nullptr);
  g_dialog.lpstrFilter = filter.c_str();
  g_dialog.lpstrFile = g_fileName;
  g_dialog.nMaxFile = kFileNameRoom;
  g_dialog.Flags = kDialogFlags;
  if (!GetOpenFileNameA(&g_dialog)) return {};
  return std::string(g_fileName);
}

}  // namespace runner
