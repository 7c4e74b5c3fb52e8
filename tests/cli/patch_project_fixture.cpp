/*
 * Makes the bytes of a sample patch project and puts them on disk. The picture builders append
 * little-endian fields one after another to a byte vector, so the order of the calls is the file
 * layout. The project text is built afresh from the current fields at each write, so a test
 * changes the fields first and writes afterwards; an empty description, banner or icon name drops
 * both its line and its file.
 */
#include "patch_project_fixture.hpp"

#include "project_text.hpp"

namespace pbo::tooltest {
namespace {

using testdata::TomlString;

void Put16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(Bytes& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

}  // namespace

Bytes BitmapFile(int width, int height, int bitsPerPixel, bool topDown) {
  // Rows are padded to whole 4-byte units: 353 pixels at 24 bits are 8472 bits or 1059 bytes,
  // which round up to 1060.
  const std::uint32_t rowSize = ((static_cast<std::uint32_t>(width * bitsPerPixel) + 31) / 32) * 4;
  const std::uint32_t pixels = rowSize * static_cast<std::uint32_t>(height);
  Bytes out = {'B', 'M'};
  Put32(out, 14 + 40 + pixels);
  Put32(out, 0);
  Put32(out, 14 + 40);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width));
  // A height of -129 wraps to 0xFFFFFF7F, the two's complement form that a signed reader takes
  // back as -129.
  Put32(out, static_cast<std::uint32_t>(topDown ? -height : height));
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(bitsPerPixel));
  Put32(out, 0);  // BI_RGB
  Put32(out, pixels);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (std::uint32_t i = 0; i < pixels; ++i) out.push_back(static_cast<std::uint8_t>(i * 7));
  return out;
}

Bytes IconFile() {
  // One 16x16 32-bit picture: its bitmap header (height doubled for the mask), the colour
  // pixels and the 1-bit mask.
  Bytes image;
  Put32(image, 40);
  Put32(image, 16);
  Put32(image, 32);
  Put16(image, 1);
  Put16(image, 32);
  for (int i = 0; i < 6; ++i) Put32(image, 0);
  for (int i = 0; i < 16 * 16; ++i) Put32(image, 0xFF2080C0u + static_cast<std::uint32_t>(i));
  // Each mask row's 16 bits fill 2 bytes and are padded to 4, so 16 rows take 64 bytes and the
  // image comes to 40 + 1024 + 64 = 1128.
  image.insert(image.end(), 16 * 4, 0);
  Bytes out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, 1);
  out.push_back(16);
  out.push_back(16);
  out.push_back(0);
  out.push_back(0);
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, static_cast<std::uint32_t>(image.size()));
  Put32(out, 6 + 16);
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

std::string PatchProjectFiles::ProjectText() const {
  std::string text;
  const std::pair<const char*, const std::string*> fields[] = {
      {"title", &title},   {"description", &description},
      {"banner", &banner}, {"icon", &icon},
      {"link", &link},     {"credit", &credit}};
  for (const auto& [key, value] : fields) {
    if (!value->empty()) text += std::string(key) + " = " + TomlString(*value) + "\n";
  }
  // These lines must come before the first [[target]], since TOML assigns a key after that header
  // to the target's table.
  text += extra;
  for (const ProjectTargetFiles& target : targets) {
    text += "\n[[target]]\n";
    if (!target.archive.empty()) text += "archive = " + TomlString(target.archive) + "\n";
    if (!target.folder.empty()) text += "files = " + TomlString(target.folder) + "\n";
    if (!target.from.empty()) text += "from = " + TomlString(target.from) + "\n";
    if (!target.to.empty()) text += "to = " + TomlString(target.to) + "\n";
    if (!target.remove.empty()) {
      text += "remove = [";
      for (std::size_t i = 0; i < target.remove.size(); ++i) {
        text += (i == 0 ? "" : ", ") + TomlString(target.remove[i]);
      }
      text += "]\n";
    }
  }
  return text;
}

void PatchProjectFiles::WriteTo(const fs::path& folder, const std::string& name) const {
  fs::create_directories(folder);
  WriteBytes(folder / name, BytesOf(ProjectText()));
  if (!description.empty()) WriteBytes(folder / description, descriptionText);
  if (!banner.empty()) WriteBytes(folder / banner, bannerFile);
  if (!icon.empty()) WriteBytes(folder / icon, iconFile);
  for (const ProjectTargetFiles& target : targets) {
    if (target.folder.empty()) continue;
    // Made even when the target lists no files, so the folder the project names exists.
    fs::create_directories(folder / target.folder);
    for (const auto& [path, content] : target.files)
      WriteBytes(folder / target.folder / path, content);
  }
}

}  // namespace pbo::tooltest
