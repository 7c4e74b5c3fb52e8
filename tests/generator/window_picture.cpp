/*
 * Copies the pixels the screen shows under a window's rectangle into memory and writes them out as
 * an uncompressed 24-bit BMP file. Small owner types release the device contexts and the bitmap on
 * every way out of the function, in the reverse of the order they were made. The folder for the
 * pictures comes from an environment variable and is not joined to the path here.
 */
#include "window_picture.hpp"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace generator_test {
namespace {

struct ScreenDc {
  HDC dc = GetDC(nullptr);
  ~ScreenDc() {
    if (dc != nullptr) ReleaseDC(nullptr, dc);
  }
};

struct MemoryDc {
  HDC dc;
  explicit MemoryDc(HDC like) : dc(CreateCompatibleDC(like)) {}
  ~MemoryDc() {
    if (dc != nullptr) DeleteDC(dc);
  }
};

struct Bitmap {
  HBITMAP handle;
  ~Bitmap() {
    if (handle != nullptr) DeleteObject(handle);
  }
};

}  // namespace

bool SaveWindowPicture(HWND window, const std::string& path) {
  RECT area{};
  if (!GetWindowRect(window, &area)) return false;
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return false;

  ScreenDc screen;
  if (screen.dc == nullptr) return false;
  MemoryDc memory(screen.dc);
  Bitmap bitmap{CreateCompatibleBitmap(screen.dc, width, height)};
  if (memory.dc == nullptr || bitmap.handle == nullptr) return false;
  const HGDIOBJ previous = SelectObject(memory.dc, bitmap.handle);
  const bool copied =
      BitBlt(memory.dc, 0, 0, width, height, screen.dc, area.left, area.top, SRCCOPY) != 0;
  // GetDIBits wants the bitmap selected into no device context, and DeleteObject fails on one that
  // still is. `bitmap` is destroyed before `memory`, so the old object goes back first, whether or
  // not the copy worked.
  SelectObject(memory.dc, previous);
  if (!copied) return false;

  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = width;
  header.biHeight = height;  // bottom-up, as the file keeps its rows
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes of colour and a
  // stride of 16.
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  std::vector<char> pixels(stride * static_cast<std::size_t>(height));
  if (GetDIBits(memory.dc, bitmap.handle, 0, static_cast<UINT>(height), pixels.data(),
                reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS) != height) {
    return false;
  }

  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof(file) + sizeof(header);
  file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size());
  header.biSizeImage = static_cast<DWORD>(pixels.size());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(&file), sizeof(file));
  out.write(reinterpret_cast<const char*>(&header), sizeof(header));
  out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  return static_cast<bool>(out);
}

std::string PictureFolder() {
  const char* folder = std::getenv("PBO_GENERATOR_PICTURES");
  return folder != nullptr ? folder : "";
}

}  // namespace generator_test
