#pragma once
// The built tool as a process of its own that a test can watch, signal and wait for, as
// a user's Ctrl-C or a service manager would reach it. POSIX only.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pbo::tooltest {

class ToolProcess {
 public:
  // Starts the tool with `args` inside `dir`, its temporary folder pointed at `tmp`,
  // standard output and error into files inside `logs`.
  ToolProcess(const std::filesystem::path& dir, const std::filesystem::path& tmp,
              const std::filesystem::path& logs, const std::vector<std::string>& args);
  // A process still running is killed and reaped, so no test leaves one behind.
  ~ToolProcess();
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  // False once the process has ended (it is reaped then).
  bool Running();
  // True once the tool has set handlers of its own for SIGINT and SIGTERM.
  bool CatchesStopSignals() const;
  void Signal(int signal) const;

  // Polls `ready` until it holds or the process ends (within a bound that only guards
  // against a test hanging: nothing here depends on how long anything takes). True when
  // `ready` held while the process was still running.
  bool WaitUntil(const std::function<bool()>& ready);

  struct Ended {
    bool exited = false;  // false: ended by a signal (a crash, or a signal not handled)
    int code = -1;        // exit code, when exited
    int signal = 0;       // the signal, when not exited
    std::string err;
    long maxResidentKb = 0;  // the most memory the process held at once
  };
  Ended Wait();

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  long maxResidentKb_ = 0;
  bool reaped_ = false;
  std::filesystem::path err_;
};

}  // namespace pbo::tooltest
