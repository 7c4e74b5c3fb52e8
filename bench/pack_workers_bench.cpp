// The library's pack at one and at two workers, with the other core free and with it held
// by a competing compression, natively on the POSIX file system: wall and processor time
// (medians of alternating rounds) and whether the archives are the same bytes. Three
// cases: the addon-like folder compressed (many files, compressed ahead a file per
// worker), one large file made of the addon's files one after the other (never split:
// one thread at every worker count) and the addon stored (its files read ahead by the
// workers). Prints figures only.
//
// Usage: pack_workers_bench [work folder] [megabytes] [rounds]   ($TMPDIR or /tmp, 48, 5)
// The competitor is `gzip -6` run over and over on a file of its own, its output read into
// /dev/null; it is started before and ended after the busy rounds. The machine's load and
// the processors this process may run on are printed with the figures.

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "addon_tree.hpp"
#include "build_note.hpp"
#include "child_process.hpp"
#include "ops/operations.hpp"
#include "platform/posix/posix_file_system.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using bench::InChild;
using bench::Measured;

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A competing compression on another core for as long as the object lives: its own
// process group, ended by its id.
class Competitor {
 public:
  explicit Competitor(const std::string& input) {
    group_ = ::fork();
    if (group_ == 0) {
      ::setpgid(0, 0);
      const std::string loop = "while :; do gzip -6 < '" + input + "' > /dev/null; done";
      ::execl("/bin/sh", "sh", "-c", loop.c_str(), static_cast<char*>(nullptr));
      std::_Exit(127);
    }
    ::setpgid(group_, group_);
    ::usleep(300000);  // let it settle on a core
  }
  ~Competitor() {
    ::kill(-group_, SIGTERM);
    int status = 0;
    ::waitpid(group_, &status, 0);
  }
  Competitor(const Competitor&) = delete;
  Competitor& operator=(const Competitor&) = delete;

 private:
  pid_t group_ = -1;
};

struct Folder {
  const char* name;
  std::string source;
  pbo::PackMethod method = pbo::PackMethod::kCompressed;
};

// Packs `folder` `rounds` times at each worker count, alternating, and prints the medians.
void Measure(const Folder& folder, const char* load, const std::string& out, int rounds) {
  constexpr unsigned kWorkers[] = {1, 2};
  std::vector<double> wall[2], cpu[2], sys[2], faults[2], switches[2];
  std::string first;
  bool same = true, ok = true;
  for (int round = 0; round < rounds; ++round) {
    for (int w = 0; w < 2; ++w) {
      fs::remove_all(out);
      fs::create_directories(out);
      const Measured m = InChild([&] {
        pbo::PosixFileSystem files;
        pbo::OperationObserver quiet;
        pbo::PackOptions options;
        options.method = folder.method;
        options.entryWorkers = kWorkers[w];
        options.archivePath = out + "/packed.pbo";
        return pbo::PackFolder(files, folder.source, out, options, quiet).ok();
      });
      ok = ok && m.ok;
      wall[w].push_back(m.seconds);
      cpu[w].push_back(m.cpuSeconds);
      sys[w].push_back(m.systemSeconds);
      faults[w].push_back(static_cast<double>(m.pageFaults));
      switches[w].push_back(static_cast<double>(m.switches));
      const std::string bytes = ReadAll(out + "/packed.pbo");
      if (first.empty()) first = bytes;
      same = same && bytes == first;
    }
  }
  for (int w = 0; w < 2; ++w) {
    std::printf(
        "%-15s %-9s %u worker(s): wall %6.3f s, cpu %6.3f s (system %5.3f s), %7.0f page"
        " faults, %6.0f context switches\n",
        folder.name, load, kWorkers[w], Median(wall[w]), Median(cpu[w]), Median(sys[w]),
        Median(faults[w]), Median(switches[w]));
  }
  std::printf("%-15s %-9s 2/1: wall %.2f, cpu %.2f; same bytes: %s%s; load %s\n", folder.name, load,
              Median(wall[1]) / Median(wall[0]), Median(cpu[1]) / Median(cpu[0]),
              same ? "yes" : "NO", ok ? "" : " FAILED", LoadAverage().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const std::uint64_t megabytes = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 48;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  bench::PrintBuildNote();
  const fs::path work = base / ("pbo-pack-workers-bench-" + std::to_string(::getpid()));
  const std::string addon = (work / "addon").string();
  const pbo::testdata::AddonTree tree =
      pbo::testdata::WriteAddonTree(addon, megabytes * 1024 * 1024, 20050707);
  // The addon's files one after the other, half its size, as one file; the competitor
  // compresses a copy of it.
  const std::string single = (work / "single").string();
  fs::create_directories(single);
  {
    std::ofstream large(single + "/large.bin", std::ios::binary);
    std::uint64_t written = 0;
    for (const std::string& path : tree.paths) {
      if (written >= tree.bytes / 2) break;
      const std::string bytes = ReadAll(path);
      large.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      written += bytes.size();
    }
  }
  const std::string competitorInput = (work / "competitor.bin").string();
  fs::copy_file(single + "/large.bin", competitorInput);

  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ::sched_getaffinity(0, sizeof allowed, &allowed);
  std::printf(
      "folders: addon %zu files %.1f MB; single %.1f MB; processors allowed %d; "
      "medians of %d alternating rounds; native code\n",
      tree.files, static_cast<double>(tree.bytes) / (1024.0 * 1024.0),
      static_cast<double>(fs::file_size(single + "/large.bin")) / (1024.0 * 1024.0),
      CPU_COUNT(&allowed), rounds);
  const Folder folders[] = {{"addon (ahead)", addon},
                            {"single file", single},
                            {"addon stored", addon, pbo::PackMethod::kStored}};
  const std::string out = (work / "out").string();
  for (const Folder& folder : folders) Measure(folder, "core free", out, rounds);
  {
    const Competitor competitor(competitorInput);
    for (const Folder& folder : folders) Measure(folder, "core busy", out, rounds);
  }
  std::error_code ignored;
  fs::remove_all(work, ignored);
  return 0;
}
