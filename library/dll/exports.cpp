// The export frame: each export converts its arguments and calls one operation.

#include "exports.hpp"

#include "frame.hpp"
#include "info_text.hpp"
#include "ops/operations.hpp"

#if defined(__i386__)
static_assert(sizeof(HWND) == 4 && sizeof(const char*) == 4,
              "the working exports take five 32-bit arguments");
#endif

extern "C" {

bool WINAPI PackPbo(HWND owner, const char* source, const char* destination, HWND progressBar,
                    HWND percentLabel) noexcept {
  return pbo::dll::RunOperation(&pbo::PackStored, owner, source, destination, progressBar,
                                percentLabel);
}

bool WINAPI CompressPbo(HWND owner, const char* source, const char* destination, HWND progressBar,
                        HWND percentLabel) noexcept {
  return pbo::dll::RunOperation(&pbo::PackCompressed, owner, source, destination, progressBar,
                                percentLabel);
}

bool WINAPI DecompressPbo(HWND owner, const char* source, const char* destination, HWND progressBar,
                          HWND percentLabel) noexcept {
  return pbo::dll::RunOperation(static_cast<pbo::dll::Operation>(&pbo::UnpackArchive), owner,
                                source, destination, progressBar, percentLabel);
}

const char* WINAPI GetInfoDll() noexcept {
  return pbo::dll::kInfoText;
}
}
