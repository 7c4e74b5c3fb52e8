#pragma once
// Generators of codec test data. Every generator is a pure function of its arguments:
// the same seed gives the same bytes on every platform, so a failure reported with its
// seed can be reproduced. Print the seed wherever it is chosen (see TestSeed).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pbo::testdata {

using Bytes = std::vector<std::uint8_t>;

// A small portable generator (splitmix64); its sequence does not depend on the
// standard library.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) noexcept : state_(seed) {}
  std::uint64_t Next() noexcept;
  // Uniform enough in [0, bound) for test data; bound > 0.
  std::uint32_t Below(std::uint32_t bound) noexcept;

 private:
  std::uint64_t state_;
};

// The seed for a test run: PBO_TEST_SEED from the environment when set (decimal or
// 0x-hex), otherwise a fixed default so runs are repeatable.
std::uint64_t TestSeed();

Bytes RandomBytes(std::size_t size, std::uint64_t seed);
// Bytes drawn uniformly from `alphabet` (e.g. "ab", "abc").
Bytes RandomFromAlphabet(std::size_t size, std::string_view alphabet, std::uint64_t seed);
Bytes Run(std::size_t size, std::uint8_t byte);
// `body` with `leading` spaces before it and `trailing` spaces after it.
Bytes Padded(const Bytes& body, std::size_t leading, std::size_t trailing);
// Text shaped like a class configuration file: tab indentation, CR LF line ends,
// `class X : Y {` blocks with repeated class names, `#define` lines, assignments of
// numbers, strings and arrays.
Bytes ClassConfigText(std::size_t size, std::uint64_t seed);
// Binary data shaped like a model file: little-endian floats of a slowly varying mesh,
// small 32-bit integers (indices, flags) and short names padded with zeros.
Bytes ModelLikeBinary(std::size_t size, std::uint64_t seed);
// Content in which no 3-byte sequence occurs twice and no space occurs, so it has no
// match at all (the encoder writes only literals). size <= 2 * 30 * 50.
Bytes NoRepeatedTriples(std::size_t size);

}  // namespace pbo::testdata
