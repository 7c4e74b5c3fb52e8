#include <signal.h>

#include "stop_signal.hpp"

namespace pbo::tool {

namespace {

extern "C" void OnStopSignal(int signal) {
  RequestStop(signal == SIGTERM ? StopKind::kTerminate : StopKind::kInterrupt);
}

void Install(int signal) noexcept {
  struct sigaction previous {};
  if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  // Reads and writes under way go on instead of failing with EINTR; both signals are held
  // off while one is recorded.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  (void)::sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallStopHandlers() noexcept {
  Install(SIGINT);
  Install(SIGTERM);
}

}  // namespace pbo::tool
