// What the library's progress reports cost a caller with real windows: prints figures,
// asserts nothing. A host window like the runner's (a progress bar and a static label
// under a top-level window) receives
//   1. each of the calls a report is made of, alone and together, N times over (wall and
//      processor microseconds per call): PBM_SETPOS to the position the bar has and to a
//      new one, WM_SETTEXT of the text the label has and of a new one, draining an empty
//      queue, and draining after a new text (the label's repaint);
//   2. _CompressPbo of FOLDER into DEST and _DecompressPbo of the result, with the bar, the
//      label and the window given to the exports: each call's wall and processor seconds,
//      how many PBM_SETPOS and WM_SETTEXT the controls received, how many WM_PAINT, and the
//      processor time spent inside the controls' own procedures for them.
//
//   report_cost_bench.exe FOLDER DEST [shown|hidden] [hook] [N]
//     shown (the default) maps the window as the runner's dialog is; "hook" adds a
//     WH_CALLWNDPROC hook on the thread, as the runner's status spy is in the stage
//     benchmark (every sent message then passes through it); N calls each (2000).
//
// mirtal.dll is loaded by name from beside the program, as the runner loads it.

#include <windows.h>
// commctrl.h needs the types of windows.h first.
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using WorkingExport = BOOL(WINAPI*)(HWND, const char*, const char*, HWND, HWND);

double CpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto seconds = [](const FILETIME& t) {
    return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
           1e7;
  };
  return seconds(kernel) + seconds(user);
}

// The calling thread's processor time: the controls' own share, whatever else the machine
// runs meanwhile.
double ThreadCpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  auto seconds = [](const FILETIME& t) {
    return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
           1e7;
  };
  return seconds(kernel) + seconds(user);
}

double WallSeconds() {
  LARGE_INTEGER count{}, frequency{};
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Messages the controls received and the wall time their own procedures took for them,
// each to the message that was outermost (a bar paints inside its PBM_SETPOS).
struct ControlCounts {
  long setPos = 0;
  long setText = 0;
  long paints = 0;
  double setPosSeconds = 0;
  double setTextSeconds = 0;
  double paintSeconds = 0;
  double setPosCpu = 0;
  double setTextCpu = 0;
  double paintCpu = 0;
  void Clear() { *this = ControlCounts{}; }
};

class Host {
 public:
  explicit Host(bool shown) {
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "ReportCostHost";
    RegisterClassExA(&wc);
    window_ = CreateWindowExA(0, wc.lpszClassName, "report cost", WS_OVERLAPPEDWINDOW, 10, 10, 420,
                              160, nullptr, nullptr, instance, nullptr);
    bar_ = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 10, 10, 380, 20, window_,
                           nullptr, instance, nullptr);
    label_ = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 40, 380, 20, window_,
                             nullptr, instance, nullptr);
    SendMessageA(bar_, PBM_SETRANGE, 0, MAKELPARAM(0, 1000));
    current_ = this;
    barProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(bar_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Counted)));
    labelProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(label_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Counted)));
    if (shown) {
      ShowWindow(window_, SW_SHOWNORMAL);
      UpdateWindow(window_);
    }
    Drain();
  }
  ~Host() {
    SetWindowLongPtrA(bar_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(barProc_));
    SetWindowLongPtrA(label_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(labelProc_));
    DestroyWindow(window_);
    current_ = nullptr;
  }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  HWND window() const { return window_; }
  HWND bar() const { return bar_; }
  HWND label() const { return label_; }
  ControlCounts counts;

  static void Drain() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
      if (message.message == WM_QUIT) return;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }

 private:
  static LRESULT CALLBACK Counted(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Host& self = *current_;
    const WNDPROC original = hwnd == self.bar_ ? self.barProc_ : self.labelProc_;
    if (message != PBM_SETPOS && message != WM_SETTEXT && message != WM_PAINT) {
      return CallWindowProcA(original, hwnd, message, wParam, lParam);
    }
    long* count = &self.counts.paints;
    double* seconds = &self.counts.paintSeconds;
    double* cpu = &self.counts.paintCpu;
    if (message == PBM_SETPOS) {
      count = &self.counts.setPos;
      seconds = &self.counts.setPosSeconds;
      cpu = &self.counts.setPosCpu;
    }
    if (message == WM_SETTEXT) {
      count = &self.counts.setText;
      seconds = &self.counts.setTextSeconds;
      cpu = &self.counts.setTextCpu;
    }
    ++*count;
    const bool outermost = ++self.depth_ == 1;
    const double start = WallSeconds();
    const double cpuStart = ThreadCpuSeconds();
    const LRESULT result = CallWindowProcA(original, hwnd, message, wParam, lParam);
    if (outermost) {
      *seconds += WallSeconds() - start;
      *cpu += ThreadCpuSeconds() - cpuStart;
    }
    --self.depth_;
    return result;
  }

  static inline Host* current_ = nullptr;
  int depth_ = 0;
  HWND window_ = nullptr;
  HWND bar_ = nullptr;
  HWND label_ = nullptr;
  WNDPROC barProc_ = nullptr;
  WNDPROC labelProc_ = nullptr;
};

LRESULT CALLBACK PassingHook(int code, WPARAM wParam, LPARAM lParam) {
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void TimeCalls(const char* what, int calls, const std::function<void(int)>& call) {
  const double wall = WallSeconds();
  const double cpu = CpuSeconds();
  for (int i = 0; i < calls; ++i) call(i);
  const double wallPer = (WallSeconds() - wall) / calls * 1e6;
  const double cpuPer = (CpuSeconds() - cpu) / calls * 1e6;
  std::printf("  %-44s wall %8.1f us  cpu %8.1f us\n", what, wallPer, cpuPer);
}

void TimeEachCall(Host& host, int calls) {
  std::printf("per call (%d calls each):\n", calls);
  const char* kTexts[] = {"41 %", "42 %"};
  SendMessageA(host.bar(), PBM_SETPOS, 500, 0);
  TimeCalls("PBM_SETPOS, same position", calls,
            [&](int) { SendMessageA(host.bar(), PBM_SETPOS, 500, 0); });
  TimeCalls("PBM_SETPOS, new position", calls / 10 + 1, [&](int i) {
    SendMessageA(host.bar(), PBM_SETPOS, static_cast<WPARAM>(400 + i % 2), 0);
  });
  Host::Drain();
  SendMessageA(host.label(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kTexts[0]));
  TimeCalls("WM_SETTEXT, same text", calls, [&](int) {
    SendMessageA(host.label(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kTexts[0]));
  });
  TimeCalls("WM_SETTEXT, new text", calls, [&](int i) {
    SendMessageA(host.label(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kTexts[i % 2]));
  });
  Host::Drain();
  TimeCalls("drain, empty queue", calls, [&](int) { Host::Drain(); });
  TimeCalls("WM_SETTEXT same + drain", calls, [&](int) {
    SendMessageA(host.label(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kTexts[0]));
    Host::Drain();
  });
  TimeCalls("report: SETPOS same + SETTEXT same + drain", calls, [&](int) {
    SendMessageA(host.bar(), PBM_SETPOS, 500, 0);
    SendMessageA(host.label(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kTexts[0]));
    Host::Drain();
  });
  TimeCalls("report without drain", calls, [&](int) {
    SendMessageA(host.bar(), PBM_SETPOS, 500, 0);
    SendMessageA(host.label(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kTexts[0]));
  });
  Host::Drain();
  TimeCalls("GetTickCount", calls, [&](int) { (void)GetTickCount(); });
  TimeCalls("QueryPerformanceCounter", calls, [&](int) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
  });
}

bool TimeExport(Host& host, const char* what, WorkingExport work, const std::string& source,
                const std::string& destination) {
  host.counts.Clear();
  const double wall = WallSeconds();
  const double cpu = CpuSeconds();
  const bool ok =
      (work(host.window(), source.c_str(), destination.c_str(), host.bar(), host.label()) & 0xFF) !=
      0;
  const ControlCounts& c = host.counts;
  std::printf(
      "%-14s wall %6.2f s cpu %6.2f s%s\n"
      "  inside the bar:   PBM_SETPOS %6ld, wall %6.2f s, cpu %6.2f s\n"
      "  inside the label: WM_SETTEXT %6ld, wall %6.2f s, cpu %6.2f s\n"
      "  WM_PAINT %5ld (outside the above: wall %6.2f s, cpu %6.2f s)\n",
      what, WallSeconds() - wall, CpuSeconds() - cpu, ok ? "" : " (FAILED)", c.setPos,
      c.setPosSeconds, c.setPosCpu, c.setText, c.setTextSeconds, c.setTextCpu, c.paints,
      c.paintSeconds, c.paintCpu);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: report_cost_bench.exe FOLDER DEST [shown|hidden] [hook] [N]\n");
    return 2;
  }
  const fs::path folder = argv[1];
  const fs::path destination = argv[2];
  bool shown = true;
  bool hooked = false;
  int calls = 2000;
  for (int i = 3; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "hidden") shown = false;
    if (word == "hook") hooked = true;
    if (std::atoi(argv[i]) > 0) calls = std::atoi(argv[i]);
  }
  std::printf("window %s, %s\n", shown ? "shown" : "hidden",
              hooked ? "a WH_CALLWNDPROC hook on the thread" : "no hook");
  HHOOK hook = hooked
                   ? SetWindowsHookExA(WH_CALLWNDPROC, &PassingHook, nullptr, GetCurrentThreadId())
                   : nullptr;
  Host host(shown);
  TimeEachCall(host, calls);

  HMODULE library = LoadLibraryA("mirtal.dll");
  const auto compress = library != nullptr
                            ? reinterpret_cast<WorkingExport>(
                                  reinterpret_cast<void*>(GetProcAddress(library, "_CompressPbo")))
                            : nullptr;
  const auto decompress =
      library != nullptr ? reinterpret_cast<WorkingExport>(
                               reinterpret_cast<void*>(GetProcAddress(library, "_DecompressPbo")))
                         : nullptr;
  if (compress == nullptr || decompress == nullptr) {
    std::fprintf(stderr, "mirtal.dll or its exports not found beside the program\n");
    return 1;
  }
  std::error_code ignored;
  fs::path archive = destination / folder.filename();
  archive += ".pbo";
  fs::remove(archive, ignored);
  fs::remove(fs::path(archive.string() + ".bak"), ignored);
  int result = 0;
  if (!TimeExport(host, "_CompressPbo", compress, folder.string(), destination.string()) ||
      !TimeExport(host, "_DecompressPbo", decompress, archive.string(),
                  (destination / "unpacked").string())) {
    result = 1;
  }
  FreeLibrary(library);
  if (hook != nullptr) UnhookWindowsHookEx(hook);
  return result;
}
