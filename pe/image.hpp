#pragma once
// A program file (PE, 32- and 64-bit) read for its resources and written back with the
// resource section rebuilt. Bounded: every offset, size and count is checked against the
// file before it is used, so a hostile file is refused with a message, never trusted.
//
// What is accepted: an image whose resource section is the last section, or is followed
// only by the base relocation section (which nothing refers to but the data directory, so
// it can move). Refused, each with a message saying why: a certificate table (a signature
// would be broken; sign the result afterwards instead), other sections after the resource
// section, data after the last section (a symbol table, an overlay), an image without a
// resource section. A reader that only takes resources out (ReadResources) may accept a
// signed image instead: see SignedImages.
//
// Writing keeps every byte of the other sections, lays the new resource section where the
// old one began, moves the relocation section behind it, and updates what depends on them:
// the section table, SizeOfImage, SizeOfInitializedData, the resource and relocation data
// directories, and the checksum. Nothing is appended after the last section. The same
// image and table always give the same bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "resource_table.hpp"

namespace pbo::pe {

// The largest program file read or written: far above a runner, far below the 32-bit
// fields' range.
inline constexpr std::size_t kMostImageBytes = 1u << 30;

// Where a program file goes as Image::WriteTo writes it: its bytes in order, a piece at a
// time; then, once all are given, the checksum's 4 bytes over bytes already given (the
// checksum covers the whole file, so it is known only at the end).
class ImageSink {
 public:
  virtual ~ImageSink() = default;
  virtual bool Append(std::span<const std::uint8_t> bytes) = 0;
  virtual bool Overwrite(std::size_t offset, std::span<const std::uint8_t> bytes) = 0;
};

// What a read does with a certificate table (data directory 4, a signature). Its address
// is a file offset, and the table lies outside every section: the loader never maps it.
enum class SignedImages {
  // Refused: the image is read to be edited, and any change breaks the signature.
  kRefuse,
  // Accepted when the table lies wholly after the last section's raw data, inside the
  // file, on an 8-byte boundary, with nothing between it and the sections but the padding
  // up to that boundary and nothing after it; any other table is refused. Its bytes are
  // skipped, never read: a signature found is present, not verified.
  kSkip,
};

class Image {
 public:
  // Reads `file`; on refusal returns nothing and sets `error` to one line.
  static std::optional<Image> Read(std::span<const std::uint8_t> file, std::string& error);

  // The resources of `file`, which is checked as Read checks it, without a copy of the
  // file: the resources of the type `leaveInFile` (when given) keep their bytes there
  // (Resource::inFile), valid as long as `file`'s.
  // With SignedImages::kSkip a signed image is read too; `signaturePresent`, when given,
  // tells whether it had a certificate table.
  static std::optional<ResourceTable> ReadResources(
      std::span<const std::uint8_t> file, const ResourceId* leaveInFile, std::string& error,
      SignedImages signedImages = SignedImages::kRefuse, bool* signaturePresent = nullptr);

  bool is64() const noexcept { return is64_; }
  const ResourceTable& resources() const noexcept { return resources_; }
  ResourceTable& resources() noexcept { return resources_; }

  // The program file with the resource section rebuilt from resources(); empty with
  // `error` set when the result would exceed the limits.
  std::vector<std::uint8_t> Write(std::string& error) const;
  // The same bytes handed to `sink` as they are made: the resources' bytes are never
  // copied, so a program file as large as its resources is never held in memory. False
  // when the result would exceed the limits (`error` set, nothing given to `sink`) or as
  // soon as `sink` fails.
  bool WriteTo(ImageSink& sink, std::string& error) const;

 private:
  std::vector<std::uint8_t> file_;
  ResourceTable resources_;
  bool is64_ = false;
  // Offsets and indexes the writer needs, found by Read.
  std::size_t peOffset_ = 0;
  std::size_t resourceSection_ = 0;
  std::optional<std::size_t> relocationSection_;
};

// The image checksum as the system's loader and signing tools compute it: the 16-bit
// one's-complement sum of the file's 16-bit words, the checksum field itself (4 bytes at
// `checksumOffset`) counted as zero, plus the file's length.
std::uint32_t ImageChecksum(std::span<const std::uint8_t> file, std::size_t checksumOffset);

}  // namespace pbo::pe
