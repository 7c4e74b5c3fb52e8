/*
 * Builds a reproducible folder of synthetic files by drawing every size, content and folder choice
 * from one generator with a fixed seed. Generate cycles through the kinds of file, has a content
 * function fill a buffer in memory, and hands it to a lambda that writes it and updates the
 * returned totals. Because all draws share one sequence, adding, removing or reordering a single
 * draw changes everything generated after it.
 */
#include "addon_tree.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace bench {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Uses only unsigned 64-bit arithmetic, which wraps by definition, so a seed yields the same
// sequence with every compiler. The state just advances by a constant; the shifts and
// multiplications scramble a copy of it.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to bound - 1; bound must not be zero. Callers that index a table pass its length as a
  // literal, which has to change with the table.
  std::uint32_t Below(std::uint32_t bound) { return static_cast<std::uint32_t>(Next() % bound); }

 private:
  std::uint64_t state_;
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
        // At depth 4 this draw adds no text and the loop simply draws again.
        if (depth < 4) {
          // Drawn one by one: the operands of + are evaluated in no fixed order.
          const std::uint32_t unit = rng.Below(60);
          const std::uint32_t base = rng.Below(8);
          text += indent + "class Unit" + std::to_string(unit) + " : Base" + std::to_string(base) +
                  "\r\n" + indent + "{\r\n";
          ++depth;
        }
        break;
      case 1:
        if (depth > 0) {
          // Lowered first so the closing brace lines up with its opening line; `indent` still
          // holds the deeper level.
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
  // Cuts off the overshoot, possibly mid-line and with blocks still open.
  text.resize(size);
  return Bytes(text.begin(), text.end());
}

// Model-like binary: a slowly varying mesh of floats, small indices, padded names.
Bytes ModelBinary(std::size_t size, Rng& rng) {
  Bytes out;
  // The longest record is 32 bytes, so the overshoot stays below 64 and the buffer never
  // reallocates.
  out.reserve(size + 64);
  float x = 0, y = 0, z = 0;
  while (out.size() < size) {
    const std::uint32_t kind = rng.Below(10);
    if (kind < 7) {
      // Each step lies between -0.1 and 0.099, so neighbouring vertices stay close.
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
      // Names take at most 11 bytes ("selection39"), leaving 21 zeros; one longer than 32 would
      // wrap this unsigned count.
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
    // The second condition trims the last word: with 20003 bytes, the final pass stores only
    // three.
    for (std::size_t k = 0; k < 8 && i + k < size; ++k)
      out[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
  }
  return out;
}

}  // namespace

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
  // Tested before each file, so the total can pass the target by most of one file, and a target of
  // 0 writes nothing. The counter is part of each name, so no two files collide even in the same
  // folder.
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

}  // namespace bench
