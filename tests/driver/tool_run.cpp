/*
 * Starts a command line as a child process, gathers its standard output and error in one file,
 * waits up to a limit, and returns the exit code with the file's text. A child that cannot start
 * or outlives the limit gives no exit code; what it wrote before being stopped is still returned.
 */
#include "tool_run.hpp"

#include "archive_tools.hpp"

namespace driver {

std::string Quote(const std::string& path) {
  return "\"" + path + "\"";
}

ToolRun RunTool(const std::string& commandLine, const std::string& outputPath, DWORD timeoutMs) {
  ToolRun run;
  // Inherited by the program as both of its output handles; a file, not a pipe, so that
  // nothing it prints can block it while we wait.
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE output = CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (output == INVALID_HANDLE_VALUE) return run;
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process{};
  std::string line = commandLine;
  const BOOL created = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
  // Closed whether or not the start succeeded: a started child writes through its own inherited
  // handle.
  CloseHandle(output);
  if (created) {
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
      DWORD code = 0;
      if (GetExitCodeProcess(process.hProcess, &code)) run.exitCode = code;
    } else {
      // This 99 is never reported: exitCode stays empty, which tells a timeout from a program's
      // own ending.
      TerminateProcess(process.hProcess, 99);
      WaitForSingleObject(process.hProcess, 5000);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  run.output = ReadWholeFile(outputPath).value_or("");
  return run;
}

}  // namespace driver
