/*
 * Builds byte buffers from a size and, for the random ones, a seed. Each seeded generator makes
 * its own Rng and draws from it in a fixed order, so calls share no state. The text and model
 * generators append whole random pieces until the requested size is reached, then cut the buffer
 * to that length. Adding, dropping or moving a single draw can change everything generated after
 * it for the same seed.
 */
#include "test_data.hpp"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace pbo::testdata {
namespace {

void Append(Bytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

void AppendLe32(Bytes& out, std::uint32_t v) {
  // Low byte first whatever the host's byte order: 0x01020304 is written as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

constexpr std::string_view kClassNames[] = {
    "CfgVehicles", "CfgWeapons", "CfgAmmo",   "CfgMagazines", "Man",
    "SoldierWB",   "SoldierEB",  "Tank",      "Car",          "Helicopter",
    "Plane",       "Default",    "RifleCore", "MGunCore",     "BulletCore"};
constexpr std::string_view kProperties[] = {
    "scope",   "displayName", "model",   "armor", "maxSpeed",         "cost",       "side",
    "weapons", "magazines",   "picture", "icon",  "hiddenSelections", "reloadTime", "initSpeed"};

std::string_view Pick(Rng& rng, const std::string_view* list, std::size_t count) {
  return list[rng.Below(static_cast<std::uint32_t>(count))];
}

// Writes one block and, one time in three, a single child block inside it. Starting from depth 0,
// the depth test stops the recursion at three nested levels.
void AppendClassBlock(Bytes& out, Rng& rng, int depth) {
  const std::string indent(static_cast<std::size_t>(depth), '\t');
  const std::string inner = indent + '\t';
  Append(out, indent);
  Append(out, "class ");
  Append(out, Pick(rng, kClassNames, std::size(kClassNames)));
  Append(out, std::to_string(rng.Below(40)));
  if (rng.Below(3) != 0) {
    Append(out, " : ");
    Append(out, Pick(rng, kClassNames, std::size(kClassNames)));
  }
  Append(out, "\r\n");
  Append(out, indent);
  Append(out, "{\r\n");
  // Gives 2 to 9 assignment lines, so a block is never empty.
  const std::uint32_t lines = 2 + rng.Below(8);
  for (std::uint32_t i = 0; i < lines; ++i) {
    Append(out, inner);
    const std::string_view property = Pick(rng, kProperties, std::size(kProperties));
    Append(out, property);
    switch (rng.Below(4)) {
      case 0:
        Append(out, " = " + std::to_string(rng.Below(1000)) + ";\r\n");
        break;
      case 1:
        Append(out, " = \"\\data\\" + std::string(property) + std::to_string(rng.Below(20)) +
                        ".paa\";\r\n");
        break;
      case 2:
        Append(out, "[] = {\"" + std::string(Pick(rng, kClassNames, std::size(kClassNames))) +
                        "\", \"Throw\", \"Put\"};\r\n");
        break;
      default: {
        // One draw per statement: the operands of + are evaluated in no fixed order, and
        // the same seed must give the same text whichever compiler built the tests.
        const std::uint32_t whole = rng.Below(100);
        const std::uint32_t fraction = rng.Below(100);
        Append(out, " = " + std::to_string(whole) + "." + std::to_string(fraction) + ";\r\n");
        break;
      }
    }
  }
  if (depth < 2 && rng.Below(3) == 0) AppendClassBlock(out, rng, depth + 1);
  Append(out, indent);
  Append(out, "};\r\n");
}

}  // namespace

std::uint64_t Rng::Next() noexcept {
  // The state only ever advances by a fixed odd step; the lines below scramble a copy of it. The
  // scrambled value is never fed back, so the sequence depends on the seed alone.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::uint32_t Rng::Below(std::uint32_t bound) noexcept {
  // Takes the upper 32 bits of a draw and reduces them by remainder, so a bound of 0 would divide
  // by zero. Each call uses exactly one draw, whatever the bound.
  return static_cast<std::uint32_t>((Next() >> 32) % bound);
}

std::uint64_t TestSeed() {
  const char* text = std::getenv("PBO_TEST_SEED");
  // An empty variable counts as unset. Base 0 below lets the text's prefix choose the number base,
  // and text that starts with no number gives seed 0.
  if (text == nullptr || *text == '\0') return 20261215;
  return std::strtoull(text, nullptr, 0);
}

Bytes RandomBytes(std::size_t size, std::uint64_t seed) {
  Rng rng(seed);
  Bytes out(size);
  for (std::uint8_t& b : out) b = static_cast<std::uint8_t>(rng.Next() >> 56);
  return out;
}

Bytes RandomFromAlphabet(std::size_t size, std::string_view alphabet, std::uint64_t seed) {
  Rng rng(seed);
  Bytes out(size);
  const auto count = static_cast<std::uint32_t>(alphabet.size());
  // Each position of the alphabet is equally likely, so a repeated character comes up more often.
  // The alphabet must not be empty unless size is 0, because Below needs a positive bound.
  for (std::uint8_t& b : out) b = static_cast<std::uint8_t>(alphabet[rng.Below(count)]);
  return out;
}

Bytes Run(std::size_t size, std::uint8_t byte) {
  return Bytes(size, byte);
}

Bytes Padded(const Bytes& body, std::size_t leading, std::size_t trailing) {
  Bytes out(leading, ' ');
  out.insert(out.end(), body.begin(), body.end());
  out.insert(out.end(), trailing, ' ');
  return out;
}

Bytes ClassConfigText(std::size_t size, std::uint64_t seed) {
  Rng rng(seed);
  Bytes out;
  // The extra room is for the last block running past size; a longer one merely makes the vector
  // grow.
  out.reserve(size + 1024);
  while (out.size() < size) {
    if (rng.Below(6) == 0) {
      Append(out, "#define ");
      Append(out, Pick(rng, kProperties, std::size(kProperties)));
      // Suffix and value are drawn in separate statements to keep their order fixed, as in
      // AppendClassBlock.
      const std::uint32_t suffix = rng.Below(30);
      const std::uint32_t value = rng.Below(10);
      Append(out, "_" + std::to_string(suffix) + " " + std::to_string(value) + "\r\n");
    }
    AppendClassBlock(out, rng, 0);
  }
  // The cut can fall anywhere, so the text may end in the middle of a line or block.
  out.resize(size);
  return out;
}

Bytes ModelLikeBinary(std::size_t size, std::uint64_t seed) {
  Rng rng(seed);
  Bytes out;
  out.reserve(size + 256);
  // These live outside the loop so that x and z carry on from one strip to the next, even when
  // indices or names come between them.
  float x = 0.0f, y = 0.0f, z = 0.0f;
  while (out.size() < size) {
    switch (rng.Below(4)) {
      case 0:
      case 1: {  // a strip of vertices: neighbouring floats differ in their low bytes
        const std::uint32_t count = 4 + rng.Below(28);
        for (std::uint32_t i = 0; i < count; ++i) {
          // x moves up by 0 to 0.15 and z moves down by as much, while y jumps among 0, 0.5, 1 and
          // 1.5.
          x += 0.01f * static_cast<float>(rng.Below(16));
          y = static_cast<float>(rng.Below(4)) * 0.5f;
          z -= 0.01f * static_cast<float>(rng.Below(16));
          for (float f : {x, y, z}) AppendLe32(out, std::bit_cast<std::uint32_t>(f));
        }
        break;
      }
      case 2: {  // face indices and flags: small integers
        const std::uint32_t count = 8 + rng.Below(40);
        for (std::uint32_t i = 0; i < count; ++i) {
          // The second draw happens only when the first is not 0, so an index takes one or two
          // draws. Zero is therefore by far the commonest value.
          AppendLe32(out, rng.Below(3) == 0 ? 0u : rng.Below(300));
        }
        break;
      }
      default: {  // a texture name, zero-padded to 32 bytes
        Bytes name(32, 0);
        const std::string text = "data\\tex" + std::to_string(rng.Below(12)) + ".paa";
        // The longest text, with a two-digit number, has 14 characters, so it fits and zeros
        // always follow it.
        std::memcpy(name.data(), text.data(), text.size());
        out.insert(out.end(), name.begin(), name.end());
        break;
      }
    }
  }
  out.resize(size);
  return out;
}

Bytes NoRepeatedTriples(std::size_t size) {
  // Pairs (high, low) of a counter, high from one byte range and low from another: a
  // triple starting on a high byte names its pair, one starting on a low byte names the
  // following pair, and the two kinds cannot be equal because their first bytes differ.
  constexpr std::size_t kLowCount = 50, kHighCount = 30;
  // There are 50 * 30 = 1500 distinct pairs, or 3000 bytes. High bytes then run from 65 to 94 and
  // low bytes from 97 to 146; more pairs would soon push the high bytes into the low range.
  if (size > 2 * kLowCount * kHighCount) throw std::invalid_argument("NoRepeatedTriples: too long");
  Bytes out;
  out.reserve(size + 1);
  for (std::size_t j = 0; out.size() < size; ++j) {
    // For example, j = 51 gives 'A' + 1 and 0x61 + 1, the pair "Bb".
    out.push_back(static_cast<std::uint8_t>('A' + j / kLowCount));
    out.push_back(static_cast<std::uint8_t>(0x61 + j % kLowCount));
  }
  // Bytes are added in pairs, so an odd size overshoots by one and is trimmed here.
  out.resize(size);
  return out;
}

}  // namespace pbo::testdata
