// Unpacking and compressed packing of a generated addon-like folder of about 50 MB, on
// the POSIX file system: time, MB/s and peak memory of each operation, next to gzip -6
// over the same files. Prints figures only.
//
// Usage: ops_bench [work folder] [megabytes]   (default: $TMPDIR or /tmp, 50)
// Each operation runs in a child process of its own, so its peak resident memory
// (ru_maxrss of that child) is its own and not that of the generator or another step.

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "addon_tree.hpp"
#include "build_note.hpp"
#include "child_process.hpp"
#include "ops/operations.hpp"
#include "platform/posix/posix_file_system.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr double kMegabyte = 1024.0 * 1024.0;

bool Succeeded(const pbo::Status& status) {
  if (!status) {
    std::fprintf(stderr, "failed (status %d): %s\n", static_cast<int>(status.code),
                 status.path.c_str());
  }
  return status.ok();
}

using bench::InChild;
using bench::Measured;

void Print(const char* what, const Measured& m, std::uint64_t bytes) {
  const double megabytes = static_cast<double>(bytes) / kMegabyte;
  std::printf("%-26s wall %7.3f s %7.1f MB/s | cpu %7.3f s %7.1f MB/s | peak RSS %6.1f MB %s\n",
              what, m.seconds, megabytes / m.seconds, m.cpuSeconds, megabytes / m.cpuSeconds,
              static_cast<double>(m.peakKilobytes) / 1024.0, m.ok ? "" : "FAILED");
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const std::uint64_t megabytes = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 50;
  bench::PrintBuildNote();
  const fs::path work = base / ("pbo-ops-bench-" + std::to_string(::getpid()));
  const fs::path source = work / "addon";
  fs::create_directories(work / "packed");
  fs::create_directories(work / "unpacked");

  // The seed of every benchmark run, so figures of different runs compare.
  const pbo::testdata::AddonTree tree =
      pbo::testdata::WriteAddonTree(source, megabytes * 1024 * 1024, 20050707);
  std::printf("folder: %zu files, %.1f MB, largest file %.2f MB (in %s)\n", tree.files,
              static_cast<double>(tree.bytes) / kMegabyte,
              static_cast<double>(tree.largest) / kMegabyte, work.c_str());

  const std::string src = source.string();
  const std::string packed = (work / "packed").string();
  const std::string archive = (work / "packed" / "addon.pbo").string();
  const std::string unpacked = (work / "unpacked").string();

  // What a child holds before it does anything: the generator's pages it inherits.
  const Measured idle = InChild([] { return true; });
  const Measured compress = InChild([&] {
    pbo::PosixFileSystem files;
    pbo::OperationObserver quiet;
    return Succeeded(pbo::PackCompressed(files, src, packed, quiet));
  });
  const std::uint64_t archiveBytes = fs::file_size(archive);
  const Measured unpack = InChild([&] {
    pbo::PosixFileSystem files;
    pbo::OperationObserver quiet;
    return Succeeded(pbo::UnpackArchive(files, archive, unpacked, quiet));
  });
  fs::rename(archive, work / "packed" / "compressed.pbo");
  const Measured store = InChild([&] {
    pbo::PosixFileSystem files;
    pbo::OperationObserver quiet;
    return Succeeded(pbo::PackStored(files, src, packed, quiet));
  });
  const Measured unpackStored = InChild([&] {
    pbo::PosixFileSystem files;
    pbo::OperationObserver quiet;
    return Succeeded(pbo::UnpackArchive(files, archive, unpacked, quiet));
  });

  // gzip -6 over the same files, one process reading them all, output discarded.
  const std::string listFile = (work / "files.txt").string();
  {
    std::ofstream list(listFile);
    for (const std::string& path : tree.paths) list << path << '\n';
  }
  const Measured gzip = InChild([&] {
    const std::string command = "xargs -d '\\n' gzip -6 -c < '" + listFile + "' > /dev/null";
    return std::system(command.c_str()) == 0;
  });

  std::printf("compressed archive: %.1f MB (%.1f %% of the folder)\n",
              static_cast<double>(archiveBytes) / kMegabyte,
              100.0 * static_cast<double>(archiveBytes) / static_cast<double>(tree.bytes));
  std::printf("child process baseline peak RSS %.1f MB (included in the peaks below)\n",
              static_cast<double>(idle.peakKilobytes) / 1024.0);
  Print("pack compressed", compress, tree.bytes);
  Print("unpack compressed archive", unpack, tree.bytes);
  Print("pack stored", store, tree.bytes);
  Print("unpack stored archive", unpackStored, tree.bytes);
  Print("gzip -6 (same files)", gzip, tree.bytes);
  std::printf("pack compressed / gzip -6 time: wall %.2f, cpu %.2f (target at most 2)\n",
              compress.seconds / gzip.seconds, compress.cpuSeconds / gzip.cpuSeconds);
  std::printf("unpack speed: wall %.0f MB/s, cpu %.0f MB/s (target at least 300)\n",
              static_cast<double>(tree.bytes) / kMegabyte / unpack.seconds,
              static_cast<double>(tree.bytes) / kMegabyte / unpack.cpuSeconds);
  std::printf(
      "unpack peak %.1f MB against 3 x largest file + archive = %.1f MB\n",
      static_cast<double>(unpack.peakKilobytes) / 1024.0,
      (3.0 * static_cast<double>(tree.largest) + static_cast<double>(archiveBytes)) / kMegabyte);
  std::printf("pack peak %.1f MB against 3 x largest file = %.1f MB\n",
              static_cast<double>(compress.peakKilobytes) / 1024.0,
              3.0 * static_cast<double>(tree.largest) / kMegabyte);

  std::error_code ignored;
  fs::remove_all(work, ignored);
  return 0;
}
