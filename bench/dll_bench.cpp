// The library as a caller sees it: mirtal.dll loaded by name, its compressed packer and its
// unpacker run over a generated addon-like folder of about 50 MB. Prints wall time, MB/s
// and the process's peak working set after each step; asserts nothing.
//
// Usage (under Wine): dll_bench.exe [work folder] [megabytes]
//   default work folder: the temporary folder; default size: 50
//
//   dll_bench.exe --compress FOLDER DEST [ROUNDS]
//   times _CompressPbo alone over an existing folder (one made by the caller, such as the
//   two large entries of bench/dll_compress_bench.sh), ROUNDS times (default 2): wall and
//   processor seconds of each call and the archive's size. DEST/FOLDER.pbo and its ".bak"
//   are removed before each call, so every call writes a new archive.

#include <windows.h>
// psapi.h needs the types of windows.h first.
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "addon_tree.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using WorkingExport = BOOL(WINAPI*)(HWND, const char*, const char*, HWND, HWND);

constexpr double kMegabyte = 1024.0 * 1024.0;

double CpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto seconds = [](const FILETIME& t) {
    return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) |
                               t.dwLowDateTime) /
           1e7;
  };
  return seconds(kernel) + seconds(user);
}

double PeakWorkingSetMegabytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return -1;
  return static_cast<double>(counters.PeakWorkingSetSize) / kMegabyte;
}

template <typename Export>
Export Find(HMODULE library, const char* name) {
  return reinterpret_cast<Export>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

struct Timing {
  double wall = -1;  // negative when the export failed
  double cpu = 0;
};

// Runs one export with no windows to report to.
Timing Time(WorkingExport work, const std::string& source, const std::string& destination) {
  const auto start = Clock::now();
  const double cpuStart = CpuSeconds();
  // Only the low byte of the result is defined.
  const bool ok =
      (work(nullptr, source.c_str(), destination.c_str(), nullptr, nullptr) & 0xFF) != 0;
  Timing t;
  t.cpu = CpuSeconds() - cpuStart;
  if (ok) t.wall = std::chrono::duration<double>(Clock::now() - start).count();
  return t;
}

void Print(const char* what, const Timing& t, std::uint64_t bytes) {
  const double megabytes = static_cast<double>(bytes) / kMegabyte;
  std::printf(
      "%-26s wall %7.3f s %7.1f MB/s | cpu %7.3f s %7.1f MB/s | peak working set %6.1f MB\n", what,
      t.wall, megabytes / t.wall, t.cpu, megabytes / t.cpu, PeakWorkingSetMegabytes());
}

std::uint64_t FolderBytes(const fs::path& folder) {
  std::uint64_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) bytes += entry.file_size();
  }
  return bytes;
}

int CompressExisting(const fs::path& folder, const fs::path& destination, int rounds) {
  std::error_code failed;
  if (!fs::is_directory(folder, failed)) {
    std::fprintf(stderr, "not a folder: %s\n", folder.string().c_str());
    return 2;
  }
  const std::uint64_t bytes = FolderBytes(folder);
  std::printf("folder: %s, %.1f MB\n", folder.string().c_str(),
              static_cast<double>(bytes) / kMegabyte);
  HMODULE library = LoadLibraryA("mirtal.dll");
  const auto compress =
      library != nullptr ? Find<WorkingExport>(library, "_CompressPbo") : WorkingExport{};
  if (compress == nullptr) {
    if (library != nullptr) FreeLibrary(library);
    std::fprintf(stderr, "mirtal.dll or its _CompressPbo not found beside the program\n");
    return 1;
  }
  fs::path archive = destination / folder.filename();
  archive += ".pbo";
  fs::path backup = archive;
  backup += ".bak";
  int result = 0;
  for (int round = 1; round <= rounds && result == 0; ++round) {
    fs::remove(archive, failed);
    fs::remove(backup, failed);
    const Timing t = Time(compress, folder.string(), destination.string());
    if (t.wall < 0) {
      std::fprintf(stderr, "_CompressPbo failed in round %d\n", round);
      result = 1;
      break;
    }
    char label[64];
    std::snprintf(label, sizeof(label), "_CompressPbo, round %d", round);
    Print(label, t, bytes);
    const std::uint64_t size = fs::file_size(archive, failed);
    std::printf("  archive: %llu bytes (%.1f %% of the content)\n",
                static_cast<unsigned long long>(size),
                100.0 * static_cast<double>(size) / static_cast<double>(bytes));
  }
  FreeLibrary(library);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "--compress") {
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 2;
    return CompressExisting(argv[2], argv[3], rounds > 0 ? rounds : 1);
  }
  const fs::path work = (argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path()) / "dll_bench";
  const std::uint64_t megabytes = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 50;
  std::error_code ignored;
  fs::remove_all(work, ignored);
  const fs::path source = work / "addon";
  const fs::path out = work / "out";
  fs::create_directories(out);

  // The seed of every benchmark run, so figures of different runs compare.
  const pbo::testdata::AddonTree tree =
      pbo::testdata::WriteAddonTree(source, megabytes * 1024 * 1024, 20050707);
  std::printf("folder: %zu files, %.1f MB, largest file %.2f MB\n", tree.files,
              static_cast<double>(tree.bytes) / kMegabyte,
              static_cast<double>(tree.largest) / kMegabyte);

  HMODULE library = LoadLibraryA("mirtal.dll");
  if (library == nullptr) {
    std::fprintf(stderr, "mirtal.dll not found beside the program\n");
    return 1;
  }
  const auto compress = Find<WorkingExport>(library, "_CompressPbo");
  const auto decompress = Find<WorkingExport>(library, "_DecompressPbo");
  if (compress == nullptr || decompress == nullptr) {
    std::fprintf(stderr, "mirtal.dll lacks its exports\n");
    return 1;
  }
  std::printf("after generating the folder: peak working set %.1f MB\n", PeakWorkingSetMegabytes());

  const Timing pack = Time(compress, source.string(), out.string());
  if (pack.wall < 0) return 1;
  Print("_CompressPbo (compressed)", pack, tree.bytes);
  const fs::path archive = out / "addon.pbo";
  std::printf(
      "archive: %.1f MB (%.1f %% of the content)\n",
      static_cast<double>(fs::file_size(archive)) / kMegabyte,
      100.0 * static_cast<double>(fs::file_size(archive)) / static_cast<double>(tree.bytes));

  const Timing unpack = Time(decompress, archive.string(), out.string());
  if (unpack.wall < 0) return 1;
  Print("_DecompressPbo", unpack, tree.bytes);

  FreeLibrary(library);
  fs::remove_all(work, ignored);
  return 0;
}
