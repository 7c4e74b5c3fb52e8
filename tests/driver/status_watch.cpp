#include "status_watch.hpp"

#include <utility>

namespace driver {
namespace {

double CpuMilliseconds(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return -1;
  auto milliseconds = [](const FILETIME& t) {
    return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
           1e4;
  };
  return milliseconds(kernel) + milliseconds(user);
}

std::string WindowText(HWND window) {
  char text[1024] = {};
  const int length = GetWindowTextA(window, text, sizeof(text));
  return std::string(text, static_cast<std::size_t>(length > 0 ? length : 0));
}

}  // namespace

double NowMilliseconds() {
  LARGE_INTEGER count{}, frequency{};
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

StatusWatch::StatusWatch(HWND label, HANDLE process) : label_(label), process_(process) {
  // The label's text as the watch starts is not a change: only what is set afterwards.
  last_ = WindowText(label_);
  thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
  // The watch must see the runner's texts as they come, not after the driver's own work.
  if (thread_ != nullptr) SetThreadPriority(thread_, THREAD_PRIORITY_ABOVE_NORMAL);
}

StatusWatch::~StatusWatch() {
  Finish();
}

void StatusWatch::NoteWhenGone(HWND window, std::string what) {
  AcquireSRWLockExclusive(&goneLock_);
  goneWindow_ = window;
  goneWhat_ = std::move(what);
  ReleaseSRWLockExclusive(&goneLock_);
}

std::vector<Moment> StatusWatch::Finish() {
  if (thread_ != nullptr) {
    stop_.store(true);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  return moments_;
}

DWORD WINAPI StatusWatch::Run(void* self) {
  auto* watch = static_cast<StatusWatch*>(self);
  while (!watch->stop_.load()) {
    watch->Look();
    Sleep(1);
  }
  watch->Look();  // a last text set just before the end
  return 0;
}

void StatusWatch::Look() {
  AcquireSRWLockExclusive(&goneLock_);
  if (goneWindow_ != nullptr && !IsWindow(goneWindow_)) {
    moments_.push_back({NowMilliseconds(), -1, goneWhat_});
    goneWindow_ = nullptr;
  }
  ReleaseSRWLockExclusive(&goneLock_);
  std::string text = WindowText(label_);
  if (text == last_) return;
  // The moment first: reading the processor time is the watch's time, not the runner's.
  const double now = NowMilliseconds();
  moments_.push_back({now, CpuMilliseconds(process_), text});
  last_ = std::move(text);
}

}  // namespace driver
