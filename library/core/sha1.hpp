#pragma once
// SHA-1 (FIPS 180-4), used only to check the digest that later archives carry after their
// last data block. Not a security measure: the digest guards against damage, not forgery.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace pbo {

using Sha1Digest = std::array<std::uint8_t, 20>;

class Sha1 {
 public:
  Sha1() noexcept;
  void Update(const std::uint8_t* data, std::size_t size) noexcept;
  // Pads and returns the digest; the object must not be updated afterwards.
  Sha1Digest Finish() noexcept;

 private:
  void Compress(const std::uint8_t* block) noexcept;

  std::array<std::uint32_t, 5> state_;
  std::array<std::uint8_t, 64> buffer_{};
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;  // bytes hashed so far
};

Sha1Digest ComputeSha1(const std::uint8_t* data, std::size_t size) noexcept;
std::string ToHex(const Sha1Digest& digest);

}  // namespace pbo
