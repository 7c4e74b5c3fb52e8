#pragma once
// The four exports of mirtal.dll. mirtal.def.in fixes their exported names and ordinals:
// _PackPbo 1, _CompressPbo 2, _DecompressPbo 3, _GetInfoDll 4.
//
// Calling contract: stdcall (the callee removes its arguments: 20 bytes for each working
// export in the 32-bit build), called synchronously on the caller's thread. The working
// exports take (owner window, source text, destination text, progress bar, percent label);
// a null text counts as empty, any window may be null. Their one-byte result is true only
// when the work is complete. No exception ever leaves an export.

#include <windows.h>

extern "C" {

bool WINAPI PackPbo(HWND owner, const char* source, const char* destination, HWND progressBar,
                    HWND percentLabel) noexcept;
bool WINAPI CompressPbo(HWND owner, const char* source, const char* destination, HWND progressBar,
                        HWND percentLabel) noexcept;
bool WINAPI DecompressPbo(HWND owner, const char* source, const char* destination, HWND progressBar,
                          HWND percentLabel) noexcept;

// A constant text about the library, valid while the library is loaded; the same
// pointer on every call.
const char* WINAPI GetInfoDll() noexcept;
}
