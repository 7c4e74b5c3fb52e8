// The resource formats of the patch maker over any bytes: the first byte picks the format
// (dialog template, bitmap file, icon file), the rest is read. Nothing may crash or read
// out of bounds; what is accepted is written back, read again and must be the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "pe/bitmap_file.hpp"
#include "pe/byte_reader.hpp"
#include "pe/dialog_template.hpp"
#include "pe/icon_file.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using pbo::pe::PutBytes;
using pbo::pe::PutU16;
using pbo::pe::PutU32;
using pbo::pe::PutU8;

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

void SameDialogs(const pbo::pe::DialogTemplate& a, const pbo::pe::DialogTemplate& b) {
  Check(a.caption() == b.caption());
  Check(a.controlCount() == b.controlCount());
  for (std::size_t i = 0; i < a.controlCount(); ++i) {
    Check(a.controlId(i) == b.controlId(i));
    Check(a.controlText(i) == b.controlText(i));
  }
}

void Dialog(std::span<const std::uint8_t> bytes) {
  std::string error;
  auto dialog = pbo::pe::DialogTemplate::Read(bytes, error);
  if (!dialog) {
    Check(!error.empty());
    return;
  }
  // Unchanged, a template is written as it was read.
  const Bytes written = dialog->Write();
  Check(written == Bytes(bytes.begin(), bytes.end()));
  // Changed texts move everything after them; the result must read back with them.
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size() && text.size() < 40; i += 2) {
    text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  dialog->SetCaption(text);
  if (dialog->controlCount() > 0) {
    Check(dialog->SetControlText(dialog->controlId(dialog->controlCount() - 1),
                                 text.substr(text.empty() ? 0 : 1)));
  }
  const auto reread = pbo::pe::DialogTemplate::Read(dialog->Write(), error);
  Check(reread.has_value());
  SameDialogs(*dialog, *reread);
  Check(reread->Write() == dialog->Write());
}

void Bitmap(std::span<const std::uint8_t> bytes) {
  std::string error;
  const auto bitmap = pbo::pe::ReadBitmapFile(bytes, error);
  if (!bitmap) {
    Check(!error.empty());
    return;
  }
  // The resource with a file header in front, its rows right after the table, is a bitmap
  // file that gives the same resource. The rows are the resource's last bytes.
  const std::uint64_t width = static_cast<std::uint32_t>(bitmap->info.width);
  const std::int64_t height = bitmap->info.height;
  const std::uint64_t rowSize = (width * bitmap->info.bitsPerPixel + 31) / 32 * 4;
  const std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
  Check(rows <= bitmap->data.size() / rowSize);
  const std::size_t pixelOffset =
      14 + bitmap->data.size() - static_cast<std::size_t>(rows * rowSize);
  Bytes file;
  PutU16(file, 0x4D42);
  PutU32(file, static_cast<std::uint32_t>(14 + bitmap->data.size()));
  PutU32(file, 0);
  PutU32(file, static_cast<std::uint32_t>(pixelOffset));
  PutBytes(file, bitmap->data);
  const auto again = pbo::pe::ReadBitmapFile(file, error);
  Check(again.has_value() && again->data == bitmap->data);
  Check(again->info.width == bitmap->info.width && again->info.height == bitmap->info.height &&
        again->info.bitsPerPixel == bitmap->info.bitsPerPixel &&
        again->info.compression == bitmap->info.compression);
}

void Icon(std::span<const std::uint8_t> bytes) {
  std::string error;
  const auto images = pbo::pe::ReadIconFile(bytes, error);
  if (!images) {
    Check(!error.empty());
    return;
  }
  const auto again = pbo::pe::ReadIconFile(pbo::pe::WriteIconFile(*images), error);
  Check(again.has_value() && again->size() == images->size());
  for (std::size_t i = 0; i < images->size(); ++i) {
    const auto& a = (*images)[i];
    const auto& b = (*again)[i];
    Check(a.width == b.width && a.height == b.height && a.colorCount == b.colorCount &&
          a.data == b.data);
    // A depth still zero after the first reading is taken from the picture again.
    Check((a.planes == b.planes || a.planes == 0) && (a.bitCount == b.bitCount || a.bitCount == 0));
  }
  pbo::pe::ResourceTable table;
  const auto group = pbo::pe::ResourceId::Name("MAINICON");
  Check(pbo::pe::ReplaceIconGroup(table, group, 0x409, *images));
  Check(pbo::pe::ReplaceIconGroup(table, group, 0x409, *images));
  Check(table.all().size() == images->size() + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      Dialog(bytes);
      break;
    case 1:
      Bitmap(bytes);
      break;
    default:
      Icon(bytes);
      break;
  }
  return 0;
}
