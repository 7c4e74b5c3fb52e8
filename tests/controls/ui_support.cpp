/*
 * Runs the message loop, creates the host window and takes the measurements that the control tests
 * assert on. Waiting goes through PumpUntil, which drains the thread's queue, checks a condition
 * and then sleeps briefly, so windows of this thread keep answering meanwhile. CaptureClient
 * copies a window's pixels into a Capture, whose queries and BMP writer work on that copy and see
 * nothing painted later. The handle and GDI counts ask a direct query first and fall back to
 * walking a system table, giving -1 when that fails too.
 */
#include "ui_support.hpp"

#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace ctl {
namespace {

constexpr char kHostClass[] = "ControlsTestHost";

// The flag is set only by a successful registration, so later hosts skip the call, while a failed
// one is tried again by the next host.
void RegisterHostClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXA info{};
  info.cbSize = sizeof(info);
  info.lpfnWndProc = DefWindowProcA;
  info.hInstance = GetModuleHandleA(nullptr);
  info.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  // A system colour index stands in for a brush here only with 1 added, which keeps index 0
  // distinct from a null brush.
  info.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  info.lpszClassName = kHostClass;
  registered = RegisterClassExA(&info) != 0;
}

void PumpOnce() {
  MSG message;
  // PeekMessageA also delivers messages sent from other threads before it looks at the queue, so a
  // worker blocked in SendMessage is released here even when nothing is posted.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace

void PumpFor(DWORD ms) {
  // The condition never holds, so the call runs to its deadline and the false result means
  // nothing.
  PumpUntil([] { return false; }, ms);
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms) {
  const ULONGLONG end = GetTickCount64() + timeout_ms;
  for (;;) {
    // Pumping and checking come before the deadline test, so a timeout of 0 still handles what is
    // pending and checks the condition once.
    PumpOnce();
    if (done()) return true;
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return false;
    // The wait is capped at 10 ms because a condition such as a falling thread count brings no
    // message to wake this thread. With 3000 ms left it waits up to 10, with 4 left up to 4; the
    // return above keeps the subtraction from wrapping.
    MsgWaitForMultipleObjects(0, nullptr, FALSE,
                              static_cast<DWORD>(std::min<ULONGLONG>(end - now, 10)), QS_ALLINPUT);
  }
}

HostWindow::HostWindow(int x, int y, int width, int height) {
  RegisterHostClass();
  window_ = CreateWindowExA(0, kHostClass, "controls test", WS_POPUP | WS_VISIBLE, x, y, width,
                            height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (window_ != nullptr) UpdateWindow(window_);
}

HostWindow::~HostWindow() {
  Destroy();
}

// Clearing the handle lets a test destroy the host early and the destructor call this again
// without effect.
void HostWindow::Destroy() {
  if (window_ != nullptr) DestroyWindow(window_);
  window_ = nullptr;
}

// A capture without pixels equals every colour, so a caller that needs real content must check the
// size as well.
bool Capture::AllEqual(COLORREF colour) const {
  return std::all_of(pixels.begin(), pixels.end(), [colour](COLORREF p) { return p == colour; });
}

std::pair<int, int> Capture::RowsDifferentFrom(COLORREF background) const {
  int first = -1;
  int last = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (At(x, y) != background) {
        if (first < 0) first = y;
        last = y;
        // One differing pixel settles the row. Blank rows between the first and last hit are not
        // reported: hits in rows 3 and 9 alone give {3, 9}.
        break;
      }
    }
  }
  return {first, last};
}

std::pair<int, int> Capture::ColumnsWhere(const std::function<bool(COLORREF)>& is_ink) const {
  int first = -1;
  int last = -1;
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      if (is_ink(At(x, y))) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  return {first, last};
}

int Capture::LongestRunWhere(const std::function<bool(COLORREF)>& is_ink) const {
  int longest = 0;
  for (int y = 0; y < height; ++y) {
    // The run restarts with each row, so ink at the right edge never joins ink at the left edge of
    // the next row.
    int run = 0;
    for (int x = 0; x < width; ++x) {
      run = is_ink(At(x, y)) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

bool Capture::AnyWhere(const std::function<bool(COLORREF)>& is_ink) const {
  return std::any_of(pixels.begin(), pixels.end(), is_ink);
}

bool Capture::SaveBmp(const std::string& path) const {
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes (15 + 3) &
  // ~3 = 16. The zero-filled buffer supplies the padding.
  const int row_bytes = (width * 3 + 3) & ~3;
  const auto image_bytes = static_cast<DWORD>(row_bytes * height);
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + image_bytes;
  info.biSize = sizeof(info);
  info.biWidth = width;
  info.biHeight = height;  // bottom-up
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biSizeImage = image_bytes;
  std::vector<unsigned char> rows(image_bytes);
  for (int y = 0; y < height; ++y) {
    // The file stores its bottom row first, so row 0 of the capture goes to the last slot.
    unsigned char* row = &rows[static_cast<size_t>((height - 1 - y) * row_bytes)];
    for (int x = 0; x < width; ++x) {
      const COLORREF p = At(x, y);
      row[x * 3 + 0] = GetBValue(p);
      row[x * 3 + 1] = GetGValue(p);
      row[x * 3 + 2] = GetRValue(p);
    }
  }
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  bool ok = std::fwrite(&file, sizeof(file), 1, out) == 1 &&
            std::fwrite(&info, sizeof(info), 1, out) == 1 &&
            std::fwrite(rows.data(), 1, rows.size(), out) == rows.size();
  // fclose stands first so that the file is closed even after a failed write, and a failure while
  // flushing still turns the result false.
  ok = std::fclose(out) == 0 && ok;
  return ok;
}

// Copies what the window shows at this moment without asking it to paint, so callers update the
// window first if they need a fresh frame.
Capture CaptureClient(HWND window) {
  Capture capture;
  RECT client{};
  GetClientRect(window, &client);
  capture.width = client.right;
  capture.height = client.bottom;
  if (capture.width <= 0 || capture.height <= 0) return capture;

  HDC window_dc = GetDC(window);
  HDC memory = CreateCompatibleDC(window_dc);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = capture.width;
  // The negative height makes the first row in memory the top one, matching the order that
  // Capture::At expects.
  info.bmiHeader.biHeight = -capture.height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, section);
  BitBlt(memory, 0, 0, capture.width, capture.height, window_dc, 0, 0, SRCCOPY);
  // GDI may batch drawing calls; the flush completes the copy before the bits are read directly.
  GdiFlush();
  const auto* bgra = static_cast<const unsigned char*>(bits);
  capture.pixels.resize(static_cast<size_t>(capture.width * capture.height));
  for (size_t i = 0; i < capture.pixels.size(); ++i) {
    capture.pixels[i] = RGB(bgra[i * 4 + 2], bgra[i * 4 + 1], bgra[i * 4 + 0]);
  }
  // A bitmap has to be selected out of its device context before it can be deleted, hence this
  // order.
  SelectObject(memory, previous);
  DeleteObject(section);
  DeleteDC(memory);
  ReleaseDC(window, window_dc);
  return capture;
}

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  // Adding 1 keeps the trailing separator; with none in the path, npos + 1 wraps to 0 and the
  // folder is empty.
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

std::string ShotFolder() {
  const std::string folder = ProgramFolder() + "controls_shots\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

size_t CountProcessThreads() {
  // A thread snapshot covers the whole system whatever process id is passed, so the loop filters
  // by owner.
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  const DWORD process = GetCurrentProcessId();
  size_t count = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == process) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

long CountKernelHandles() {
  DWORD count = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0) {
    return static_cast<long>(count);
  }
  // Where the process query reports nothing, count this process's entries in the
  // system's handle list.
  std::vector<unsigned char> buffer(1 << 16);
  for (;;) {
    ULONG needed = 0;
    const NTSTATUS status = NtQuerySystemInformation(SystemHandleInformation, buffer.data(),
                                                     static_cast<ULONG>(buffer.size()), &needed);
    if (status == static_cast<NTSTATUS>(0xC0000004L)) {  // STATUS_INFO_LENGTH_MISMATCH
      // The handle list can grow between calls, so the buffer at least doubles and leaves 4096
      // bytes beyond the reported need: 65536 becomes 131072, or needed + 4096 if that is larger.
      buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
      continue;
    }
    if (status != 0) return -1;
    break;
  }
  SYSTEM_HANDLE_INFORMATION info{};
  std::memcpy(&info, buffer.data(), sizeof(info.Count));
  const DWORD process = GetCurrentProcessId();
  const size_t first = offsetof(SYSTEM_HANDLE_INFORMATION, Handle);
  long handles = 0;
  for (ULONG i = 0; i < info.Count; ++i) {
    SYSTEM_HANDLE_ENTRY entry{};
    // The buffer is plain bytes, so each entry is copied out rather than read through a cast
    // pointer.
    std::memcpy(&entry, buffer.data() + first + i * sizeof(entry), sizeof(entry));
    if (entry.OwnerPid == process) ++handles;
  }
  return handles;
}

namespace {

// One entry of the process's GDI handle table, as the system keeps it for user mode:
// 24 bytes in a 64-bit process; a live entry has a non-zero type. Wine gives a 32-bit
// process no table (the address is null), so that layout is unknown there; the probe in
// CountGdiObjects refuses a count whose layout does not hold.
struct GdiTableEntry {
  UINT64 object;
  USHORT processId;
  USHORT count;
  USHORT unique;
  UCHAR type;
  UCHAR flags;
  UINT64 userPointer;
};
// The table is walked as an array of this struct, so a different size would misplace every entry
// after the first.
static_assert(sizeof(GdiTableEntry) == 24);
constexpr size_t kGdiTableEntries = 0x10000;
// Where the process environment block keeps the table's address.
constexpr size_t kPebGdiTableOffset = sizeof(void*) == 8 ? 0xF8 : 0x94;

long CountGdiTableEntries() {
  PROCESS_BASIC_INFORMATION basic{};
  if (NtQueryInformationProcess(GetCurrentProcess(), ProcessBasicInformation, &basic, sizeof(basic),
                                nullptr) != 0) {
    return -1;
  }
  const auto* peb = reinterpret_cast<const unsigned char*>(basic.PebBaseAddress);
  const void* table = nullptr;
  std::memcpy(&table, peb + kPebGdiTableOffset, sizeof(table));
  if (table == nullptr) return -1;
  const auto* entries = static_cast<const GdiTableEntry*>(table);
  long live = 0;
  for (size_t i = 0; i < kGdiTableEntries; ++i) {
    if (entries[i].type != 0) ++live;
  }
  return live;
}

}  // namespace

long CountGdiObjects() {
  SetLastError(ERROR_SUCCESS);
  const DWORD count = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (count != 0) return static_cast<long>(count);
  // Where that query is not answered, count the live entries of the handle table, after
  // checking that one brush made and deleted shows in the count as it should.
  const long before = CountGdiTableEntries();
  if (before < 0) return -1;
  HBRUSH probe = CreateSolidBrush(RGB(1, 2, 3));
  const long with_probe = CountGdiTableEntries();
  DeleteObject(probe);
  // The probe must add exactly one entry and its deletion must take it away again: 30, 31, 30 is
  // accepted, while 30, 30, 30 gives -1.
  if (with_probe != before + 1 || CountGdiTableEntries() != before) return -1;
  return before;
}

}  // namespace ctl
