// runner_demo: the README's demonstration of the main job, run by scripts/demo.sh.
//
//   runner_demo make-sample   packs the sample addon archive with the project's library
//                             and prints its entries
//   runner_demo show-result   prints the archive after the patch and the kept ".bak" and
//                             checks that the payload's file is inside the new archive
//   runner_demo whole-run     make-sample, then drives patch.exe from "Apply patch" to
//                             "Status: Done" on that archive, then show-result
//   runner_demo drive RUNNER ARCHIVE...
//                             drives any runner (a made one) from "Apply patch" to
//                             "Status: Done", choosing the archives in its targets' order,
//                             and prints how long the run took (for the benchmarks)
//
// Headless, the script runs whole-run; with a display it runs make-sample, lets the person
// use the window, then show-result. The demo folder is PBO_DEMO_DIR (a Windows path) or
// "demo" in the tests' work folder. Exit codes: 0 every step worked, 1 a step failed (the
// reason on standard error), 2 bad usage.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive_tools.hpp"
#include "demo_output.hpp"
#include "resource_ids.h"
#include "runner_driver.hpp"
#include "test_settings.hpp"

namespace driver {
namespace {

constexpr int kStepFailed = 1;
constexpr int kBadUsage = 2;
constexpr char kDone[] = "Status: Done";

std::string DemoFolder() {
  char value[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableA("PBO_DEMO_DIR", value, sizeof(value));
  if (length > 0 && length < sizeof(value)) return value;
  return std::string(kWorkRoot) + "\\demo";
}

std::string DemoArchive() {
  return DemoFolder() + "\\addons\\" + kTarget;
}

bool MakeSample() {
  RemoveTree(DemoFolder());
  MakeFolders(DemoFolder() + "\\addons");
  const std::string source = DemoFolder() + "\\source\\" + kTargetBase;
  WriteTree(source, SampleAddon());
  if (!CompressFolder(source, DemoFolder() + "\\addons") || !FileExists(DemoArchive())) {
    return Fail("make-sample: the library could not pack the sample addon " + source + " into " +
                DemoArchive());
  }
  std::printf("Sample addon archive made by the project's library: %s\n", DemoArchive().c_str());
  PrintEntries("Before the patch", DemoArchive());
  return true;
}

void PrintArchives() {
  PrintEntries("After the patch", DemoArchive());
  PrintEntries("The previous archive, kept", DemoArchive() + ".bak");
}

// The run kept the previous archive and put the payload's file into the new one.
bool CheckResult() {
  if (!FileExists(DemoArchive() + ".bak")) {
    return Fail("show-result: the previous archive was not kept as " + DemoArchive() +
                ".bak; the patch did not run to its end");
  }
  const auto payload = ReadWholeFile(kPayloadFile);
  if (!payload) {
    return Fail(std::string("show-result: cannot read the payload's file ") + kPayloadFile);
  }
  const std::string check = DemoFolder() + "\\check";
  RemoveTree(check);
  MakeFolders(check);
  if (!DecompressArchive(DemoArchive(), check)) {
    return Fail("show-result: the library could not unpack the patched archive " + DemoArchive());
  }
  const auto entry = ReadWholeFile(check + "\\" + kTargetBase + "\\" + kPayloadEntry);
  const bool patched = entry == payload;
  std::printf("\n%s inside the new archive %s the payload's file (%zu bytes).\n", kPayloadEntry,
              patched ? "is" : "is NOT", payload->size());
  std::fflush(stdout);
  if (!patched) {
    return Fail(std::string("show-result: ") + kPayloadEntry + " in " + DemoArchive() +
                " is not the payload's file");
  }
  return true;
}

bool ShowResult() {
  PrintArchives();
  return CheckResult();
}

void Screenshot(const char* name) {
  const std::string path = std::string(kShotFolder) + "/" + name;
  if (!TakeScreenshot(path))
    std::fprintf(stderr, "runner_demo: no screenshot saved to %s\n", path.c_str());
}

// Drives the window as a person would; the caller prints the archives afterwards.
bool DriveRunner() {
  RunnerOptions options;
  options.logPath = DemoFolder() + "\\status.log";
  RunnerProcess runner(options);
  if (!runner.Started()) {
    return Fail("whole-run: patch.exe did not start, or its window did not come up");
  }
  std::printf("\npatch.exe started: \"%s\", %s\n", runner.Caption().c_str(),
              runner.Text(IDC_STATUS).c_str());
  Screenshot("demo-idle.png");
  std::printf("Pressing \"Apply patch\" and choosing %s\n", DemoArchive().c_str());
  std::fflush(stdout);
  runner.Press(IDC_APPLY);
  if (!runner.ChooseFile(DemoArchive())) {
    return Fail("whole-run: the open-file dialog did not come up or did not take " + DemoArchive());
  }
  if (!runner.WaitForStatus(kDone)) {
    return Fail(std::string("whole-run: the runner did not reach \"") + kDone +
                "\"; its status reads \"" + runner.Text(IDC_STATUS) + "\"");
  }
  std::printf("Status texts of the run:\n");
  for (const std::string& line : runner.StatusLog()) std::printf("  %s\n", line.c_str());
  std::printf("Percent label: %s\n", runner.Text(IDC_PERCENT).c_str());
  if (const auto box = runner.WaitForBox(500)) {
    std::printf("Box \"%s\": %s\n", box->caption.c_str(), box->text.c_str());
    runner.Dismiss(*box);
  }
  Screenshot("demo-after-run.png");
  const auto code = runner.CloseAndWait();
  if (!code) return Fail("whole-run: patch.exe did not end after its window was closed");
  std::printf("Window closed, exit code %lu\n", static_cast<unsigned long>(*code));
  if (*code != 0) return Fail("whole-run: patch.exe ended with code " + std::to_string(*code));
  return true;
}

bool WholeRun() {
  if (!MakeSample()) return false;
  if (!DriveRunner()) {
    // The archives show how far the run got.
    PrintArchives();
    return false;
  }
  return ShowResult();
}

// The run's wall time from "Apply patch" to "Status: Done", and from the last archive
// chosen to "Status: Done" (the unpacking and packing without the dialogs).
bool DriveAny(const std::string& program, const std::vector<std::string>& archives) {
  RunnerOptions options;
  options.program = program;
  options.logPath = DemoFolder() + "\\drive-status.log";
  MakeFolders(DemoFolder());
  RunnerProcess runner(options);
  if (!runner.Started()) return Fail("drive: " + program + " did not start");
  const ULONGLONG start = GetTickCount64();
  runner.Press(IDC_APPLY);
  for (const std::string& archive : archives) {
    if (!runner.ChooseFile(archive, 600000)) {
      return Fail("drive: the open-file dialog did not come up or did not take " + archive);
    }
  }
  const ULONGLONG chosen = GetTickCount64();
  if (!runner.WaitForStatus(kDone, 3600000)) {
    return Fail(std::string("drive: the runner did not reach \"") + kDone + "\"");
  }
  const ULONGLONG done = GetTickCount64();
  if (const auto box = runner.WaitForBox(500)) {
    runner.Dismiss(*box);
    return Fail("drive: the runner showed a box \"" + box->caption + "\": " + box->text);
  }
  const auto code = runner.CloseAndWait();
  if (!code || *code != 0) return Fail("drive: the runner did not end with code 0");
  std::printf("apply-to-done %.2f s, last-choice-to-done %.2f s\n",
              static_cast<double>(done - start) / 1000.0,
              static_cast<double>(done - chosen) / 1000.0);
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: runner_demo make-sample | show-result | whole-run\n"
               "       runner_demo drive RUNNER.exe ARCHIVE...\n"
               "  the demo folder is PBO_DEMO_DIR (a Windows path), by default %s\\demo\n",
               kWorkRoot);
  return kBadUsage;
}

}  // namespace
}  // namespace driver

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "drive") == 0) {
    const bool worked = driver::DriveAny(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    std::fflush(stdout);
    return worked ? 0 : driver::kStepFailed;
  }
  if (argc != 2) return driver::Usage();
  const char* command = argv[1];
  bool worked = false;
  if (std::strcmp(command, "make-sample") == 0) {
    worked = driver::MakeSample();
  } else if (std::strcmp(command, "show-result") == 0) {
    worked = driver::ShowResult();
  } else if (std::strcmp(command, "whole-run") == 0) {
    worked = driver::WholeRun();
  } else {
    return driver::Usage();
  }
  std::fflush(stdout);
  return worked ? 0 : driver::kStepFailed;
}
