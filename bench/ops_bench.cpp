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

#include "operations.hpp"
#include "posix_file_system.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr double kMegabyte = 1024.0 * 1024.0;

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint32_t Below(std::uint32_t bound) { return static_cast<std::uint32_t>(Next() % bound); }

 private:
  std::uint64_t state_;
};

class NullReporter final : public pbo::Reporter {
 public:
  void SetProgressRange(std::int32_t, std::int32_t) override {}
  void SetProgressPos(std::int32_t) override {}
  void SetLabelText(const std::string&) override {}
  void PumpMessages() override {}
  void ShowError(const std::string& text) override {
    std::fprintf(stderr, "error box: %s\n", text.c_str());
  }
};

// Class configuration text: nested class blocks with repeated names and values.
Bytes ConfigText(std::size_t size, Rng& rng) {
  static const char* const kWords[] = {"scope",    "model",     "displayName", "armor",
                                       "maxSpeed", "weapons",   "magazines",   "hiddenSelections",
                                       "textures", "animations"};
  std::string text;
  int depth = 0;
  while (text.size() < size) {
    const std::string indent(static_cast<std::size_t>(depth), '\t');
    switch (rng.Below(6)) {
      case 0:
        if (depth < 4) {
          text += indent + "class Unit" + std::to_string(rng.Below(60)) + " : Base" +
                  std::to_string(rng.Below(8)) + "\r\n" + indent + "{\r\n";
          ++depth;
        }
        break;
      case 1:
        if (depth > 0) {
          --depth;
          text += std::string(static_cast<std::size_t>(depth), '\t') + "};\r\n";
        }
        break;
      default:
        text +=
            indent + kWords[rng.Below(10)] + " = " +
            (rng.Below(2) ? std::to_string(rng.Below(5000))
                          : "\"\\addon\\data\\item" + std::to_string(rng.Below(300)) + ".p3d\"") +
            ";\r\n";
    }
  }
  text.resize(size);
  return Bytes(text.begin(), text.end());
}

// Model-like binary: a slowly varying mesh of floats, small indices, padded names.
Bytes ModelBinary(std::size_t size, Rng& rng) {
  Bytes out;
  out.reserve(size + 64);
  float x = 0, y = 0, z = 0;
  while (out.size() < size) {
    const std::uint32_t kind = rng.Below(10);
    if (kind < 7) {
      x += static_cast<float>(rng.Below(200)) / 1000.0f - 0.1f;
      y += static_cast<float>(rng.Below(200)) / 1000.0f - 0.1f;
      z += static_cast<float>(rng.Below(200)) / 1000.0f - 0.1f;
      for (float v : {x, y, z}) {
        std::uint8_t b[4];
        std::memcpy(b, &v, 4);
        out.insert(out.end(), b, b + 4);
      }
    } else if (kind < 9) {
      const std::uint32_t index = rng.Below(4096);
      out.insert(out.end(),
                 {static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8), 0, 0});
    } else {
      const std::string name = "selection" + std::to_string(rng.Below(40));
      out.insert(out.end(), name.begin(), name.end());
      out.insert(out.end(), 32 - name.size(), 0);
    }
  }
  out.resize(size);
  return out;
}

// Already-compressed texture data: as good as random.
Bytes Texture(std::size_t size, Rng& rng) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; i += 8) {
    const std::uint64_t v = rng.Next();
    for (std::size_t k = 0; k < 8 && i + k < size; ++k)
      out[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
  }
  return out;
}

struct Tree {
  std::uint64_t bytes = 0;
  std::uint64_t largest = 0;
  std::size_t files = 0;
  std::vector<std::string> paths;
};

Tree Generate(const fs::path& root, std::uint64_t target) {
  Rng rng(20050707);
  Tree tree;
  const char* const kFolders[] = {"",
                                  "config",
                                  "data",
                                  "data/models",
                                  "data/models/vehicles",
                                  "data/textures",
                                  "data/textures/ui",
                                  "sounds",
                                  "scripts"};
  auto put = [&](const std::string& name, const Bytes& content) {
    const fs::path path = root / kFolders[rng.Below(9)] / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()),
               static_cast<std::streamsize>(content.size()));
    tree.bytes += content.size();
    tree.largest = std::max<std::uint64_t>(tree.largest, content.size());
    tree.paths.push_back(path.string());
    ++tree.files;
  };
  for (int i = 0; tree.bytes < target; ++i) {
    switch (i % 10) {
      case 0:
      case 1:
      case 2:
      case 3:
        put("config" + std::to_string(i) + ".cpp", ConfigText(8000 + rng.Below(120000), rng));
        break;
      case 4:
      case 5:
      case 6:
        put("model" + std::to_string(i) + ".p3d", ModelBinary(40000 + rng.Below(400000), rng));
        break;
      case 7:
      case 8:
        put("texture" + std::to_string(i) + ".paa", Texture(20000 + rng.Below(500000), rng));
        break;
      default:
        put("empty" + std::to_string(i) + ".txt", {});
    }
  }
  return tree;
}

struct Measured {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of the child and what it waited for
  long peakKilobytes = 0;
  bool ok = false;
};

// Runs `work` in a child process: wall time around it, the child's own peak memory.
Measured InChild(const std::function<bool()>& work) {
  const auto start = Clock::now();
  const pid_t child = ::fork();
  if (child == 0) std::_Exit(work() ? 0 : 1);
  int status = 0;
  struct rusage usage {};
  ::wait4(child, &status, 0, &usage);
  Measured m;
  m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  m.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  m.peakKilobytes = usage.ru_maxrss;
  m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return m;
}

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
  const fs::path work = base / ("pbo-ops-bench-" + std::to_string(::getpid()));
  const fs::path source = work / "addon";
  fs::create_directories(work / "packed");
  fs::create_directories(work / "unpacked");

  const Tree tree = Generate(source, megabytes * 1024 * 1024);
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
    NullReporter reporter;
    return pbo::PackCompressed(files, reporter, src, packed);
  });
  const std::uint64_t archiveBytes = fs::file_size(archive);
  const Measured unpack = InChild([&] {
    pbo::PosixFileSystem files;
    NullReporter reporter;
    return pbo::UnpackArchive(files, reporter, archive, unpacked);
  });
  fs::rename(archive, work / "packed" / "compressed.pbo");
  const Measured store = InChild([&] {
    pbo::PosixFileSystem files;
    NullReporter reporter;
    return pbo::PackStored(files, reporter, src, packed);
  });
  const Measured unpackStored = InChild([&] {
    pbo::PosixFileSystem files;
    NullReporter reporter;
    return pbo::UnpackArchive(files, reporter, archive, unpacked);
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
