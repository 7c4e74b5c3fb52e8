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
//                             and prints when each status text was set and how long the
//                             run took (for the benchmarks)
//
// Headless, the script runs whole-run; with a display it runs make-sample, lets the person
// use the window, then show-result. The demo folder is PBO_DEMO_DIR (a Windows path) or
// "demo" in the tests' work folder. Exit codes: 0 every step worked, 1 a step failed (the
// reason on standard error), 2 bad usage.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive_tools.hpp"
#include "demo_output.hpp"
#include "resource_ids.h"
#include "runner_driver.hpp"
#include "status_watch.hpp"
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

// Each moment from the press of "Apply patch", how long it lasted until the next one, and
// for a status text the runner's processor time until its next status text: the runner's
// stages, each named by the status text it shows while it works.
void PrintStages(std::vector<Moment> moments, double start) {
  std::stable_sort(moments.begin(), moments.end(), [](const Moment& a, const Moment& b) {
    return a.milliseconds < b.milliseconds;
  });
  std::printf("stages: from the press   lasting  runner cpu  status text (in [ ]: the driver's)\n");
  for (std::size_t i = 0; i < moments.size(); ++i) {
    const Moment& moment = moments[i];
    const double at = (moment.milliseconds - start) / 1000.0;
    if (i + 1 == moments.size()) {
      std::printf("  %9.3f s %11s %12s  %s\n", at, "", "", moment.what.c_str());
      continue;
    }
    char cpu[32] = "";
    const auto next =
        std::find_if(moments.begin() + static_cast<std::ptrdiff_t>(i) + 1, moments.end(),
                     [](const Moment& m) { return m.cpuMilliseconds >= 0; });
    if (moment.cpuMilliseconds >= 0 && next != moments.end()) {
      std::snprintf(cpu, sizeof(cpu), "%8.3f s",
                    (next->cpuMilliseconds - moment.cpuMilliseconds) / 1000.0);
    }
    std::printf("  %9.3f s %9.3f s %12s  %s\n", at,
                (moments[i + 1].milliseconds - moment.milliseconds) / 1000.0, cpu,
                moment.what.c_str());
  }
  // For scripts: each status text's wall and processor time until the next status text,
  // and each driver's moment's wall time until the next status text (a dialog taken to
  // the runner's next stage).
  for (std::size_t i = 0; i < moments.size(); ++i) {
    const Moment& moment = moments[i];
    const auto next =
        std::find_if(moments.begin() + static_cast<std::ptrdiff_t>(i) + 1, moments.end(),
                     [](const Moment& m) { return m.cpuMilliseconds >= 0; });
    if (next == moments.end()) continue;
    const double wall = (next->milliseconds - moment.milliseconds) / 1000.0;
    if (moment.cpuMilliseconds >= 0) {
      std::printf("stage\t%.4f\t%.4f\t%s\n", wall,
                  (next->cpuMilliseconds - moment.cpuMilliseconds) / 1000.0, moment.what.c_str());
    } else {
      std::printf("stage\t%.4f\t\t%s to the next status\n", wall, moment.what.c_str());
    }
  }
}

// The run's wall time from "Apply patch" to "Status: Done", and from the last archive
// chosen to "Status: Done" (the unpacking and packing without the dialogs); before that,
// the moment each status text was set, as a watch from outside the runner saw it (it looks
// about every millisecond; nothing is loaded into the runner), the moments the open-file
// dialog was seen up (the driver looks every 20 ms), taken (hidden) and destroyed, so the
// time of each stage can be read off; then the same as lines "stage<TAB>SECONDS<TAB>CPU
// <TAB>NAME" for scripts to gather, the whole run's last.
bool DriveAny(const std::string& program, const std::vector<std::string>& archives) {
  RunnerOptions options;
  options.program = program;
  options.statusSpy = false;
  MakeFolders(DemoFolder());
  RunnerProcess runner(options);
  if (!runner.Started()) return Fail("drive: " + program + " did not start");
  StatusWatch watch(GetDlgItem(runner.Main(), IDC_STATUS), runner.Process());
  std::vector<Moment> driverMoments;
  const double start = NowMilliseconds();
  runner.Press(IDC_APPLY);
  for (const std::string& archive : archives) {
    const double limit = NowMilliseconds() + 600000;
    HWND dialog = nullptr;
    while ((dialog = runner.WaitForDialog("Open", 0)) == nullptr && NowMilliseconds() < limit) {
      Sleep(20);
    }
    driverMoments.push_back({NowMilliseconds(), -1, "[open-file dialog up; the driver types]"});
    if (!runner.ChooseFile(archive, 600000)) {
      return Fail("drive: the open-file dialog did not come up or did not take " + archive);
    }
    driverMoments.push_back({NowMilliseconds(), -1, "[open-file dialog took the name, hidden]"});
    watch.NoteWhenGone(dialog, "[open-file dialog destroyed]");
  }
  const double chosen = NowMilliseconds();
  if (!runner.WaitForStatus(kDone, 3600000)) {
    return Fail(std::string("drive: the runner did not reach \"") + kDone + "\"");
  }
  const double done = NowMilliseconds();
  std::vector<Moment> moments = watch.Finish();
  if (const auto box = runner.WaitForBox(500)) {
    runner.Dismiss(*box);
    return Fail("drive: the runner showed a box \"" + box->caption + "\": " + box->text);
  }
  const auto code = runner.CloseAndWait();
  if (!code || *code != 0) return Fail("drive: the runner did not end with code 0");
  moments.insert(moments.end(), driverMoments.begin(), driverMoments.end());
  PrintStages(std::move(moments), start);
  std::printf("apply-to-done %.2f s, last-choice-to-done %.2f s\n", (done - start) / 1000.0,
              (done - chosen) / 1000.0);
  std::printf("stage\t%.4f\t\tapply-to-done\n", (done - start) / 1000.0);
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
