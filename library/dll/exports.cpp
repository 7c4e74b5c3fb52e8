// The export frame: each export converts its arguments and calls one operation.

#include "exports.hpp"

#include <algorithm>
#include <string>

#include "frame.hpp"
#include "info_text.hpp"
#include "ops/operations.hpp"

#if defined(__i386__)
static_assert(sizeof(HWND) == 4 && sizeof(const char*) == 4,
              "the working exports take five 32-bit arguments");
#endif

namespace {

// The compressed packer compresses files ahead on every processor while the calling
// thread writes the blocks in turn, pumps the caller's messages and moves its bar: the
// archive, the progress and the points where messages are pumped are those of one thread. The
// threads are created and joined inside the call. More than eight would only add memory.
unsigned EntryWorkers() noexcept {
  constexpr unsigned kMostWorkers = 8;
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return std::clamp(static_cast<unsigned>(info.dwNumberOfProcessors), 1u, kMostWorkers);
}

pbo::Status PackCompressedOnEveryCore(pbo::FileSystem& fs, const std::string& source,
                                      const std::string& destination,
                                      pbo::OperationObserver& observer) {
  pbo::PackOptions options;
  options.method = pbo::PackMethod::kCompressed;
  options.entryWorkers = EntryWorkers();
  return pbo::PackFolder(fs, source, destination, options, observer);
}

}  // namespace

extern "C" {

bool WINAPI PackPbo(HWND owner, const char* source, const char* destination, HWND progressBar,
                    HWND percentLabel) noexcept {
  return pbo::dll::RunOperation(&pbo::PackStored, owner, source, destination, progressBar,
                                percentLabel);
}

bool WINAPI CompressPbo(HWND owner, const char* source, const char* destination, HWND progressBar,
                        HWND percentLabel) noexcept {
  return pbo::dll::RunOperation(&PackCompressedOnEveryCore, owner, source, destination, progressBar,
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
