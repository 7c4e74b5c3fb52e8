/*
 * Forks and execs the tool with its standard output and error going to files, then follows the
 * child until it is reaped. Running and Wait can be mixed freely, since whichever reaps the child
 * saves its status and peak memory and sets reaped_. That flag stops later waits and signals,
 * because the system may give a reaped pid to another process.
 */
#include "tool_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace pbo::tooltest {

namespace {

// Generous: only a tool that hangs ever reaches it.
constexpr auto kHangBound = std::chrono::minutes(3);
constexpr auto kPollInterval = std::chrono::milliseconds(2);

}  // namespace

ToolProcess::ToolProcess(const std::filesystem::path& dir, const std::filesystem::path& tmp,
                         const std::filesystem::path& logs, const std::vector<std::string>& args)
    : err_(logs / "tool.err") {
  // Everything the child needs is made before fork: after it only system calls.
  std::vector<std::string> strings{PBO_TOOL_PATH};
  strings.insert(strings.end(), args.begin(), args.end());
  // These pointers lead into `strings`, which must stay unchanged until execve; the closing null
  // ends the list.
  std::vector<char*> argv;
  for (std::string& text : strings) argv.push_back(text.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment{"TZ=UTC", "TMPDIR=" + tmp.string()};
  // Inherited TZ and TMPDIR are dropped: with two copies in the list, it would be open which one
  // the tool sees.
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string text = *variable;
    if (text.rfind("TZ=", 0) != 0 && text.rfind("TMPDIR=", 0) != 0) environment.push_back(text);
  }
  std::vector<char*> envp;
  for (std::string& text : environment) envp.push_back(text.data());
  envp.push_back(nullptr);
  const std::string dirText = dir.string();
  const std::string outText = (logs / "tool.out").string();
  const std::string errText = err_.string();

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int out = ::open(outText.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errText.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A failed step here or a failed execve ends the child with 127, which Wait reports as the
    // exit code. _exit leaves out the exit handlers and buffered output copied from the test
    // runner.
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
        ::chdir(dirText.c_str()) != 0) {
      ::_exit(127);
    }
    // The test runner may have signals blocked or ignored; the tool starts as from a shell.
    sigset_t none;
    // The signal mask and ignored signals carry over execve, so both need resetting here.
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
}

ToolProcess::~ToolProcess() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
  }
}

bool ToolProcess::Running() {
  if (reaped_) return false;
  struct rusage usage {};
  if (::wait4(pid_, &status_, WNOHANG, &usage) == pid_) {
    reaped_ = true;
    maxResidentKb_ = usage.ru_maxrss;
  }
  return !reaped_;
}

bool ToolProcess::CatchesStopSignals() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    const unsigned long long caught = std::strtoull(line.c_str() + 7, nullptr, 16);
    // Signal n is bit n - 1 of the mask: SIGINT (2) gives 0x2 and SIGTERM (15) gives 0x4000, so
    // both bits of 0x4002 must be set.
    const unsigned long long wanted = (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1));
    return (caught & wanted) == wanted;
  }
  return false;
}

void ToolProcess::Signal(int signal) const {
  if (!reaped_) ::kill(pid_, signal);
}

bool ToolProcess::WaitUntil(const std::function<bool()>& ready) {
  const auto bound = std::chrono::steady_clock::now() + kHangBound;
  while (Running() && std::chrono::steady_clock::now() < bound) {
    // The process may end while `ready` runs, so it is asked about once more.
    if (ready()) return Running();
    std::this_thread::sleep_for(kPollInterval);
  }
  return false;
}

ToolProcess::Ended ToolProcess::Wait() {
  if (!reaped_) {
    struct rusage usage {};
    ::wait4(pid_, &status_, 0, &usage);
    maxResidentKb_ = usage.ru_maxrss;
    reaped_ = true;
  }
  Ended ended;
  ended.maxResidentKb = maxResidentKb_;
  ended.exited = WIFEXITED(status_);
  // A tool ended by SIGKILL gives exited false, code -1 and signal 9.
  ended.code = ended.exited ? WEXITSTATUS(status_) : -1;
  ended.signal = WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
  std::ifstream err(err_, std::ios::binary);
  ended.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  return ended;
}

}  // namespace pbo::tooltest
