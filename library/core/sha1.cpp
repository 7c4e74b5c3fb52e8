/*
 * Computes SHA-1 digests and prints them as hex. Update sends whole 64-byte blocks straight to
 * Compress, which folds them into the five words of state_, and leaves the remainder in buffer_
 * for the next call. Finish pads by calling Update itself, so the padding ends up in the same
 * state and one object serves one message.
 */
#include "sha1.hpp"

#include <algorithm>
#include <cstring>

namespace pbo {

namespace {

constexpr std::size_t kBlockSize = 64;
constexpr std::size_t kLengthFieldSize = 8;

std::uint32_t RotateLeft(std::uint32_t value, int bits) noexcept {
  // bits must lie in 1 to 31: at 0 the right shift would be by 32, which is undefined for a 32-bit
  // value. The callers here pass 1, 5 and 30.
  return (value << bits) | (value >> (32 - bits));
}

std::uint32_t ReadBe32(const std::uint8_t* p) noexcept {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

}  // namespace

Sha1::Sha1() noexcept : state_{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u} {}

void Sha1::Compress(const std::uint8_t* block) noexcept {
  std::uint32_t w[80];
  for (int i = 0; i < 16; ++i) w[i] = ReadBe32(block + 4 * i);
  for (int i = 16; i < 80; ++i) w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
  for (int i = 0; i < 80; ++i) {
    std::uint32_t f = 0;
    std::uint32_t k = 0;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999u;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1u;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDCu;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6u;
    }
    // The sums rely on unsigned wrap modulo 2^32. next is computed before the shuffle below
    // because it needs the old a to e.
    const std::uint32_t next = RotateLeft(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = RotateLeft(b, 30);
    b = a;
    a = next;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
}

void Sha1::Update(const std::uint8_t* data, std::size_t size) noexcept {
  length_ += size;
  if (buffered_ > 0) {
    // With 60 bytes buffered and 10 arriving, take is 4: the block is completed and compressed,
    // and the other 6 bytes go on to the code below.
    const std::size_t take = std::min(size, kBlockSize - buffered_);
    std::memcpy(buffer_.data() + buffered_, data, take);
    buffered_ += take;
    data += take;
    size -= take;
    if (buffered_ < kBlockSize) return;
    Compress(buffer_.data());
    buffered_ = 0;
  }
  for (; size >= kBlockSize; data += kBlockSize, size -= kBlockSize) Compress(data);
  if (size > 0) std::memcpy(buffer_.data(), data, size);
  // size is below 64 here, so buffered_ stays under a full block between calls.
  buffered_ = size;
}

Sha1Digest Sha1::Finish() noexcept {
  // Taken before any padding, because Update adds the padding bytes to length_ too.
  const std::uint64_t bitLength = length_ * 8;
  // One 0x80 byte, zeros up to 8 bytes before a block end, then the bit length big-endian.
  const std::uint8_t marker = 0x80;
  Update(&marker, 1);
  // A 3-byte message has 4 bytes after the marker and takes 52 zeros to reach 56. A 60-byte one
  // has 61, so three zeros finish that block and 56 more start another.
  const std::uint8_t zero = 0;
  while (buffered_ != kBlockSize - kLengthFieldSize) Update(&zero, 1);
  std::uint8_t lengthField[kLengthFieldSize];
  for (std::size_t i = 0; i < kLengthFieldSize; ++i) {
    lengthField[i] = static_cast<std::uint8_t>(bitLength >> (56 - 8 * i));
  }
  // These 8 bytes fill the block to 64, so Update compresses it and state_ is final before it is
  // read below.
  Update(lengthField, kLengthFieldSize);
  Sha1Digest digest{};
  for (std::size_t i = 0; i < 5; ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      digest[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * j));
    }
  }
  return digest;
}

Sha1Digest ComputeSha1(const std::uint8_t* data, std::size_t size) noexcept {
  Sha1 sha;
  sha.Update(data, size);
  return sha.Finish();
}

std::string ToHex(const Sha1Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * digest.size());
  for (const std::uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

}  // namespace pbo
