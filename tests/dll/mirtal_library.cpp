#include "mirtal_library.hpp"

#include <cstddef>
#include <cstdint>

namespace mirtal_test {
namespace {

// GetProcAddress gives a generic function pointer; the export's real type is restored
// through void (*)(), the type meant for such round trips.
template <typename Function>
Function As(FARPROC address) noexcept {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

}  // namespace

#if defined(__i386__)
CheckedCall CallChecked(WorkingExport function, HWND owner, const char* source,
                        const char* destination, HWND progressBar, HWND percentLabel) {
  // The call is made by hand so the stack pointer can be read right before the arguments
  // are pushed and right after the return; afterwards it is put back whatever the callee
  // did, so a wrong convention is reported instead of corrupting this frame.
  struct Frame {
    std::uintptr_t arguments[5];  // pushed last to first, as stdcall wants
    std::uintptr_t function;
    std::uintptr_t before;
    std::uintptr_t after;
    std::uintptr_t result;
  } frame{
      {reinterpret_cast<std::uintptr_t>(owner), reinterpret_cast<std::uintptr_t>(source),
       reinterpret_cast<std::uintptr_t>(destination), reinterpret_cast<std::uintptr_t>(progressBar),
       reinterpret_cast<std::uintptr_t>(percentLabel)},
      reinterpret_cast<std::uintptr_t>(function),
      0,
      0,
      0};
  static_assert(offsetof(Frame, function) == 20 && offsetof(Frame, before) == 24 &&
                offsetof(Frame, after) == 28 && offsetof(Frame, result) == 32);
  // ebx holds the frame's address: the callee must preserve it, and it is free in a
  // Windows program (no position-independent code register).
  asm volatile(
      "movl %%esp, 24(%%ebx)\n\t"
      "pushl 16(%%ebx)\n\t"
      "pushl 12(%%ebx)\n\t"
      "pushl 8(%%ebx)\n\t"
      "pushl 4(%%ebx)\n\t"
      "pushl (%%ebx)\n\t"
      "call *20(%%ebx)\n\t"
      "movl %%esp, 28(%%ebx)\n\t"
      "movl %%eax, 32(%%ebx)\n\t"
      "movl 24(%%ebx), %%esp\n\t"
      :
      : "b"(&frame)
      : "eax", "ecx", "edx", "memory", "cc");
  return {static_cast<unsigned char>(frame.result & 0xFF),
          static_cast<long>(frame.before - frame.after)};
}
#else
CheckedCall CallChecked(WorkingExport function, HWND owner, const char* source,
                        const char* destination, HWND progressBar, HWND percentLabel) {
  return {function(owner, source, destination, progressBar, percentLabel), 0};
}
#endif

MirtalLibrary::MirtalLibrary() : module_(LoadLibraryA("mirtal.dll")) {
  pack = As<WorkingExport>(Find("_PackPbo"));
  compress = As<WorkingExport>(Find("_CompressPbo"));
  decompress = As<WorkingExport>(Find("_DecompressPbo"));
  info = As<InfoExport>(Find("_GetInfoDll"));
}

MirtalLibrary::~MirtalLibrary() {
  if (module_ != nullptr) FreeLibrary(module_);
}

FARPROC MirtalLibrary::Find(const char* name) const noexcept {
  return module_ != nullptr ? GetProcAddress(module_, name) : nullptr;
}

}  // namespace mirtal_test
