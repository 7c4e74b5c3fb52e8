#include "mirtal_library.hpp"

namespace mirtal_test {
namespace {

// GetProcAddress gives a generic function pointer; the export's real type is restored
// through void (*)(), the type meant for such round trips.
template <typename Function>
Function As(FARPROC address) noexcept {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

}  // namespace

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
