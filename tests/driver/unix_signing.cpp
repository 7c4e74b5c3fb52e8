#include "unix_signing.hpp"

#include <windows.h>

#include <algorithm>

#include "archive_tools.hpp"
#include "test_settings.hpp"

namespace driver {
namespace {

// The Unix path of a path on drive Z:; "" for any other (or one with a space).
std::string UnixPath(const std::string& path) {
  if (path.size() < 3 || (path[0] != 'Z' && path[0] != 'z') || path[1] != ':' ||
      path.find(' ') != std::string::npos) {
    return {};
  }
  std::string unix = path.substr(2);
  std::replace(unix.begin(), unix.end(), '\\', '/');
  return unix;
}

}  // namespace

std::string SignRunner(const std::string& in, const std::string& out, const std::string& work) {
  const std::string status = work + "\\status.txt";
  const std::string unixIn = UnixPath(in);
  const std::string unixOut = UnixPath(out);
  const std::string unixWork = UnixPath(work);
  const std::string unixStatus = UnixPath(status);
  if (unixIn.empty() || unixOut.empty() || unixWork.empty()) {
    return "not paths on drive Z: without spaces: " + in + ", " + out + ", " + work;
  }
  DeleteFileA(status.c_str());
  // start.exe hands a Unix program to the host but cannot wait for it: the script writes
  // its status file once it has ended.
  std::string commandLine = "start.exe /unix /bin/sh " + std::string(kSignScript) + " " + unixIn +
                            " " + unixOut + " " + unixWork + " " + unixStatus;
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &process)) {
    return "cannot start " + commandLine;
  }
  WaitForSingleObject(process.hProcess, 30000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  const ULONGLONG end = GetTickCount64() + 120000;
  while (!FileExists(status) && GetTickCount64() < end) Sleep(100);
  const std::optional<std::string> said = ReadWholeFile(status);
  if (!said) return "the signing did not end within two minutes: " + commandLine;
  if (said->rfind("0", 0) == 0 && FileExists(out)) return {};
  return "the signing failed (" + *said +
         "): " + ReadWholeFile(work + "\\sign.log").value_or("no log");
}

}  // namespace driver
