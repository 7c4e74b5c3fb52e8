// The README's demonstration of the main job, run by scripts/demo.sh (disabled in the
// regular test run). Headless, WholeRun makes a sample addon archive, drives patch.exe
// from "Apply patch" to "Status: Done" and prints what changed; with a display the
// script instead runs MakeSample, lets the person use the window, then ShowResult.
// The demo folder is PBO_DEMO_DIR (a Windows path) or "demo" in the tests' work folder.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "archive_tools.hpp"
#include "layout.hpp"
#include "resource_ids.h"
#include "runner_driver.hpp"
#include "test_settings.hpp"

namespace driver {
namespace {

std::string DemoFolder() {
  char value[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableA("PBO_DEMO_DIR", value, sizeof(value));
  if (length > 0 && length < sizeof(value)) return value;
  return std::string(kWorkRoot) + "\\demo";
}

std::string DemoArchive() {
  return DemoFolder() + "\\addons\\" + kTarget;
}

// The entries of an archive's header, as its own table records them.
void PrintEntries(const std::string& title, const std::string& path) {
  const auto bytes = ReadWholeFile(path);
  std::printf("\n%s: %s\n", title.c_str(), path.c_str());
  if (!bytes) {
    std::printf("  (no such file)\n");
    return;
  }
  pbo::EntryTable table;
  const auto info =
      pbo::ReadHeader(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), table);
  std::printf("  %zu bytes, %zu entries%s\n", bytes->size(), table.size(),
              info.status == pbo::HeaderStatus::kOk ? "" : " (header damaged)");
  std::printf("  %-28s %-10s %10s %10s\n", "entry", "packing", "unpacked", "stored");
  for (const pbo::PboEntry& entry : table) {
    std::printf("  %-28s %-10s %10d %10d\n", entry.Name.c_str(),
                entry.IsCompressed() ? "compressed" : "stored", entry.UnpackedSize, entry.DataSize);
  }
  std::fflush(stdout);
}

void MakeSample() {
  RemoveTree(DemoFolder());
  MakeFolders(DemoFolder() + "\\addons");
  const std::string source = DemoFolder() + "\\source\\" + kTargetBase;
  WriteTree(source, SampleAddon());
  ASSERT_TRUE(CompressFolder(source, DemoFolder() + "\\addons"));
  std::printf("Sample addon archive made by the project's library: %s\n", DemoArchive().c_str());
  PrintEntries("Before the patch", DemoArchive());
}

void ShowResult() {
  PrintEntries("After the patch", DemoArchive());
  PrintEntries("The previous archive, kept", DemoArchive() + ".bak");
  const auto before = ReadWholeFile(DemoArchive() + ".bak");
  const auto patched = ReadWholeFile(std::string(kPayloadFile));
  const std::string check = DemoFolder() + "\\check";
  RemoveTree(check);
  MakeFolders(check);
  if (DecompressArchive(DemoArchive(), check)) {
    const auto entry = ReadWholeFile(check + "\\" + kTargetBase + "\\" + kPayloadEntry);
    std::printf("\n%s inside the new archive %s the payload's file (%zu bytes).\n", kPayloadEntry,
                entry && entry == patched ? "is" : "is NOT", patched ? patched->size() : 0u);
  }
  std::fflush(stdout);
  EXPECT_TRUE(before.has_value());
}

TEST(RunnerDemo, DISABLED_MakeSample) {
  MakeSample();
}

TEST(RunnerDemo, DISABLED_ShowResult) {
  ShowResult();
}

TEST(RunnerDemo, DISABLED_WholeRun) {
  MakeSample();
  RunnerOptions options;
  options.logPath = DemoFolder() + "\\status.log";
  RunnerProcess runner(options);
  ASSERT_TRUE(runner.Started());
  std::printf("\npatch.exe started: \"%s\", %s\n", runner.Caption().c_str(),
              runner.Text(IDC_STATUS).c_str());
  TakeScreenshot(std::string(kShotFolder) + "/demo-idle.png");
  std::printf("Pressing \"Apply patch\" and choosing %s\n", DemoArchive().c_str());
  std::fflush(stdout);
  runner.Press(IDC_APPLY);
  ASSERT_TRUE(runner.ChooseFile(DemoArchive()));
  ASSERT_TRUE(runner.WaitForStatus("Status: Done"));
  std::printf("Status texts of the run:\n");
  for (const std::string& line : runner.StatusLog()) std::printf("  %s\n", line.c_str());
  std::printf("Percent label: %s\n", runner.Text(IDC_PERCENT).c_str());
  if (const auto box = runner.WaitForBox(500)) {
    std::printf("Box \"%s\": %s\n", box->caption.c_str(), box->text.c_str());
    runner.Dismiss(*box);
  }
  TakeScreenshot(std::string(kShotFolder) + "/demo-after-run.png");
  const auto code = runner.CloseAndWait();
  std::printf("Window closed, exit code %lu\n", code ? static_cast<unsigned long>(*code) : 999ul);
  ShowResult();
}

}  // namespace
}  // namespace driver
