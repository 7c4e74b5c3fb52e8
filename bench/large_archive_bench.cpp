// mirtal.dll over archives near the format's size limit, driven as the runner drives it:
// loaded by name from the program's folder, its exports called with no windows. One step
// per process, so each step's peaks are its own. Prints figures, asserts nothing.
//
//   large_archive_bench.exe make FOLDER ENTRIES MEGABYTES   writes ENTRIES files of MEGABYTES
//   large_archive_bench.exe store FOLDER DESTINATION        _PackPbo
//   large_archive_bench.exe pack FOLDER DESTINATION         _CompressPbo
//   large_archive_bench.exe unpack ARCHIVE DESTINATION      _DecompressPbo
//
// The figures after a step: wall time; the peak of the address space in use (reserved,
// committed or mapped: what runs out first in a 32-bit process), sampled every 20 ms; the
// peak private commit and the peak working set as the system counts them.

#include <windows.h>
// psapi.h needs the types of windows.h first.
#include <psapi.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using WorkingExport = BOOL(WINAPI*)(HWND, const char*, const char*, HWND, HWND);
constexpr double kMegabyte = 1024.0 * 1024.0;

struct AddressSpace {
  std::uint64_t inUse = 0;        // reserved, committed or mapped
  std::uint64_t largestFree = 0;  // the largest free piece: the largest view that can be mapped
};

AddressSpace SurveyAddressSpace() {
  AddressSpace space;
  MEMORY_BASIC_INFORMATION region{};
  for (auto* at = static_cast<const char*>(nullptr);
       VirtualQuery(at, &region, sizeof region) == sizeof region;) {
    if (region.State != MEM_FREE) {
      space.inUse += region.RegionSize;
    } else if (region.RegionSize > space.largestFree) {
      space.largestFree = region.RegionSize;
    }
    const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    if (next <= at) break;  // the top of the address space
    at = next;
  }
  return space;
}

// The bytes of the address space not free: every reserved, committed or mapped region.
std::uint64_t AddressSpaceInUse() {
  return SurveyAddressSpace().inUse;
}

// Samples AddressSpaceInUse on a thread of its own while a step runs.
class AddressSpaceSampler {
 public:
  AddressSpaceSampler() {
    peak_ = AddressSpaceInUse();
    thread_ = CreateThread(nullptr, 0, &Run, this, 0, nullptr);
  }
  ~AddressSpaceSampler() { Stop(); }
  AddressSpaceSampler(const AddressSpaceSampler&) = delete;
  AddressSpaceSampler& operator=(const AddressSpaceSampler&) = delete;

  std::uint64_t Stop() {
    if (thread_ != nullptr) {
      InterlockedExchange(&stop_, 1);
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
      thread_ = nullptr;
    }
    return peak_;
  }

 private:
  static DWORD WINAPI Run(void* self) {
    auto& sampler = *static_cast<AddressSpaceSampler*>(self);
    while (InterlockedCompareExchange(&sampler.stop_, 0, 0) == 0) {
      const std::uint64_t used = AddressSpaceInUse();
      if (used > sampler.peak_) sampler.peak_ = used;
      Sleep(20);
    }
    return 0;
  }

  HANDLE thread_ = nullptr;
  volatile LONG stop_ = 0;
  std::uint64_t peak_ = 0;  // written by the sampler only, read after it has ended
};

// Text that compresses about as a game's configuration does (to about a fifth, and quickly):
// lines of names, paths and numbers, one megabyte drawn afresh per file and repeated to the
// file's size (far beyond the compressor's window, so the repetition changes nothing but
// the time to write it).
std::string ConfigLikeMegabyte(std::uint32_t seed) {
  constexpr std::size_t kMegabyteBytes = std::size_t{1} << 20;
  std::string text;
  text.reserve(kMegabyteBytes + 160);
  char line[160];
  while (text.size() < kMegabyteBytes) {
    seed = seed * 1664525u + 1013904223u;
    const unsigned item = seed >> 16;
    seed = seed * 1664525u + 1013904223u;
    const int length = std::snprintf(
        line, sizeof line,
        "class Item%05u: Base%u { model = \"\\addon\\data\\item%05u.p3d\"; mass = %u; armor = "
        "%u; };\r\n",
        item, item % 7, item, (seed >> 20) % 5000, (seed >> 8) % 300);
    text.append(line, static_cast<std::size_t>(length));
  }
  text.resize(kMegabyteBytes);
  return text;
}

int Make(const std::string& folder, int entries, int megabytes) {
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string data = folder + "\\data";
  CreateDirectoryA(data.c_str(), nullptr);
  for (int i = 0; i < entries; ++i) {
    const std::string chunk = ConfigLikeMegabyte(static_cast<std::uint32_t>(i) * 7919u + 1);
    char name[32];
    std::snprintf(name, sizeof name, "\\part%03d.cpp", i);
    const std::string path = data + name;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "cannot create %s\n", path.c_str());
      return 1;
    }
    for (int m = 0; m < megabytes; ++m) {
      DWORD written = 0;
      if (!WriteFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr) ||
          written != chunk.size()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        CloseHandle(file);
        return 1;
      }
    }
    CloseHandle(file);
  }
  std::printf("made: %d files of %d MB\n", entries, megabytes);
  return 0;
}

// A box the library shows (a failure, with the system's reason) is printed and closed, so
// a failed step ends instead of waiting for a person.
LRESULT CALLBACK CloseBoxes(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    const auto box = reinterpret_cast<HWND>(wParam);
    char text[1024] = {};
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    std::printf("box: %s\n", text);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

int Step(const char* exportName, const std::string& source, const std::string& destination) {
  HMODULE library = LoadLibraryA("mirtal.dll");
  if (library == nullptr) {
    std::fprintf(stderr, "mirtal.dll not found beside the program\n");
    return 1;
  }
  const auto work =
      reinterpret_cast<WorkingExport>(reinterpret_cast<void*>(GetProcAddress(library, exportName)));
  if (work == nullptr) {
    std::fprintf(stderr, "mirtal.dll lacks %s\n", exportName);
    return 1;
  }
  HHOOK hook = SetWindowsHookExA(WH_CBT, &CloseBoxes, nullptr, GetCurrentThreadId());
  const AddressSpace before = SurveyAddressSpace();
  AddressSpaceSampler sampler;
  const auto start = std::chrono::steady_clock::now();
  // Only the low byte of the result is defined.
  const bool ok =
      (work(nullptr, source.c_str(), destination.c_str(), nullptr, nullptr) & 0xFF) != 0;
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::uint64_t peakInUse = sampler.Stop();
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  std::printf(
      "%-14s %s  wall %8.1f s | address space: in use before %7.1f MB (largest free piece "
      "%7.1f MB), peak %7.1f MB (+%7.1f MB) | peak private commit %7.1f MB | peak working set "
      "%7.1f MB\n",
      exportName, ok ? "ok    " : "FAILED", wall, static_cast<double>(before.inUse) / kMegabyte,
      static_cast<double>(before.largestFree) / kMegabyte,
      static_cast<double>(peakInUse) / kMegabyte,
      static_cast<double>(peakInUse - before.inUse) / kMegabyte,
      static_cast<double>(counters.PeakPagefileUsage) / kMegabyte,
      static_cast<double>(counters.PeakWorkingSetSize) / kMegabyte);
  if (hook != nullptr) UnhookWindowsHookEx(hook);
  FreeLibrary(library);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "make") {
    return Make(args[1], std::atoi(args[2].c_str()), std::atoi(args[3].c_str()));
  }
  if (args.size() == 3 && args[0] == "store") return Step("_PackPbo", args[1], args[2]);
  if (args.size() == 3 && args[0] == "pack") return Step("_CompressPbo", args[1], args[2]);
  if (args.size() == 3 && args[0] == "unpack") return Step("_DecompressPbo", args[1], args[2]);
  std::fprintf(stderr,
               "usage: large_archive_bench make FOLDER ENTRIES MEGABYTES\n"
               "       large_archive_bench store FOLDER DESTINATION\n"
               "       large_archive_bench pack FOLDER DESTINATION\n"
               "       large_archive_bench unpack ARCHIVE DESTINATION\n");
  return 2;
}
