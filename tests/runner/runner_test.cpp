// patch.exe used as a person uses it, under Wine on the virtual display: every test
// starts the program as its own process, works its window, dialogs and boxes, and
// checks the files on disk and the exit code.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Quarn_AboutScrollerMessages.h"
#include "archive_tools.hpp"
#include "made_run.hpp"
#include "payload/manifest.hpp"
#include "pe/image.hpp"
#include "resource_ids.h"
#include "runner_driver.hpp"
#include "test_settings.hpp"

namespace driver {
namespace {

constexpr int kProgress = IDC_PROGRESS;
constexpr int kStatus = IDC_STATUS;
constexpr int kPercent = IDC_PERCENT;
constexpr int kInformation = IDC_INFORMATION;
constexpr int kApply = IDC_APPLY;

const std::string kExtracting = "Status: Extracting resources";
const std::string kUnpacking = std::string("Status: Unpacking ") + kTarget;
const std::string kCopying = "Status: Copying files";
const std::string kCompressing = std::string("Status: Compressing ") + kTarget;
const std::string kPatched = std::string("Status: Successfully patched: ") + kTarget;
const std::string kDeleting = "Status: Deleting temporary files";
const std::string kDone = "Status: Done";

std::string ErrorText(int code) {
  std::string text = "Error occured during patching. Errorcode=" + std::to_string(code);
  if (code > 1) text += std::string("\r\nFile not patched: ") + kTarget;
  return text;
}

// The box at the end of a run that left the target unpatched, naming its outcome.
const std::string kSummaryCaption = "Patch not complete";
std::string SummaryText(const std::string& outcome) {
  return std::string("Not every archive was patched:\r\n") + kTarget + ": " + outcome;
}

// Every test works in a fresh folder: the sample addon's source, its archive in
// "addons", and a copy of the archive's bytes from before the run.
class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Parameterised tests have a "/" in their names.
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    work_ = std::string(kWorkRoot) + "\\" + name;
    RemoveTree(work_);
    MakeFolders(work_ + "\\addons");
    RemoveTree(TempFolder() + "extract");
    RemoveTree(TempFolder() + "unpack");
    sample_ = SampleAddon();
    WriteTree(work_ + "\\source\\" + kTargetBase, sample_);
    ASSERT_TRUE(CompressFolder(work_ + "\\source\\" + kTargetBase, work_ + "\\addons"))
        << "the library could not pack the sample addon";
    original_ = ReadWholeFile(Archive()).value_or("");
    ASSERT_FALSE(original_.empty());
  }

  std::string Archive() const { return work_ + "\\addons\\" + kTarget; }
  std::string Backup() const { return Archive() + ".bak"; }

  RunnerOptions Options(const std::string& pauseAt = "") const {
    static int serial = 0;
    RunnerOptions options;
    options.logPath = work_ + "\\status-" + std::to_string(++serial) + ".log";
    options.pauseAt = pauseAt;
    return options;
  }

  // What the archive holds now, read back through the library.
  FileTree ArchiveContent(const std::string& archive) {
    const std::string folder = work_ + "\\check";
    RemoveTree(folder);
    MakeFolders(folder);
    EXPECT_TRUE(DecompressArchive(archive, folder));
    return ReadTree(folder + "\\" + kTargetBase);
  }

  // The sample with the payload's file laid over it.
  FileTree PatchedSample() const {
    FileTree expected = sample_;
    expected[kPayloadEntry] = ReadWholeFile(kPayloadFile).value_or("<payload missing>");
    return expected;
  }

  void ExpectTemporaryFoldersGone() const {
    EXPECT_FALSE(FolderExists(TempFolder() + "extract"));
    EXPECT_FALSE(FolderExists(TempFolder() + "unpack"));
  }

  // Apply patch, choose the archive, wait for the end of the run.
  void RunWholePatch(RunnerProcess& runner, const std::string& archive) const {
    runner.Press(kApply);
    ASSERT_TRUE(runner.ChooseFile(archive));
    ASSERT_TRUE(runner.WaitForStatus(kDone));
  }

  std::string work_;
  FileTree sample_;
  std::string original_;
};

TEST_F(RunnerTest, StartsIdleAndEscapeDoesNothing) {
  RunnerProcess runner(Options());
  ASSERT_TRUE(runner.Started());
  EXPECT_EQ(runner.Caption(), kTitle);
  EXPECT_EQ(runner.Text(kStatus), "Status: Idle");
  EXPECT_FALSE(runner.Enabled(kStatus));
  EXPECT_EQ(runner.Text(kPercent), "0 %");
  EXPECT_FALSE(runner.Enabled(kPercent));
  EXPECT_TRUE(runner.Enabled(kInformation));
  EXPECT_TRUE(runner.Enabled(kApply));
  EXPECT_EQ(runner.Text(kInformation), "Information");
  EXPECT_EQ(runner.Text(kApply), "Apply patch");
  EXPECT_NE(GetDlgItem(runner.Main(), kProgress), nullptr);
  TakeScreenshot(std::string(kShotFolder) + "/main-window-idle.png");

  runner.PressEscape();
  // Both keys handled, and whatever they would have set off: nothing may have.
  EXPECT_TRUE(Settle(runner.Main(), 2));
  EXPECT_TRUE(runner.Running());
  EXPECT_TRUE(IsWindowVisible(runner.Main()));
  EXPECT_FALSE(runner.FileDialogOpen());
  EXPECT_EQ(runner.Text(kStatus), "Status: Idle");
  ExpectClosesWithZero(runner);
}

TEST_F(RunnerTest, WholeRunPatchesTheArchiveAndKeepsTheOldOne) {
  DeleteFileA(SystemLibraryPath().c_str());
  RunnerProcess runner(Options());
  ASSERT_TRUE(runner.Started());
  RunWholePatch(runner, Archive());
  ExpectNoBox(runner);

  EXPECT_EQ(runner.StatusLog(),
            (std::vector<std::string>{kExtracting, kUnpacking, kCopying, kCompressing, kPatched,
                                      kDeleting, kDone}));
  EXPECT_FALSE(runner.Enabled(kStatus));
  EXPECT_FALSE(runner.Enabled(kPercent));
  EXPECT_EQ(runner.Text(kPercent), "100 %");
  TakeScreenshot(std::string(kShotFolder) + "/main-window-after-run.png");

  EXPECT_EQ(ArchiveContent(Archive()), PatchedSample());
  EXPECT_EQ(ReadWholeFile(Backup()), original_);
  ExpectTemporaryFoldersGone();
  EXPECT_EQ(ReadWholeFile(SystemLibraryPath()), ReadWholeFile(ProgramFolder() + "mirtal.dll"));
  ExpectClosesWithZero(runner);
}

// The second run finds the payload's file in the archive already: it packs nothing, so the
// archive stays the first run's result and the backup the original.
TEST_F(RunnerTest, SecondRunOverThePatchedArchiveSaysAlreadyPatched) {
  RunnerProcess runner(Options());
  ASSERT_TRUE(runner.Started());
  RunWholePatch(runner, Archive());
  const auto firstResult = ReadWholeFile(Archive());
  const std::size_t firstRun = runner.StatusLog().size();
  RunWholePatch(runner, Archive());
  ExpectNoBox(runner);
  ASSERT_TRUE(runner.WaitForStatusCount(firstRun + 5, kDone));
  const std::vector<std::string> log = runner.StatusLog();
  EXPECT_EQ(
      std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(firstRun), log.end()),
      (std::vector<std::string>{kExtracting, kUnpacking,
                                std::string("Status: Already patched: ") + kTarget, kDeleting,
                                kDone}));
  EXPECT_EQ(ReadWholeFile(Archive()), firstResult);
  EXPECT_EQ(ArchiveContent(Archive()), PatchedSample());
  EXPECT_EQ(ReadWholeFile(Backup()), original_);
  ExpectTemporaryFoldersGone();
  ExpectClosesWithZero(runner);
}

// A run that was killed leaves its temporary folders; nothing left there may reach the
// archive of the next run.
TEST_F(RunnerTest, LeftoversOfAKilledRunNeverReachTheArchive) {
  WriteTree(TempFolder() + "extract\\" + kTargetBase, {{"stale\\extracted.txt", "left"}});
  WriteTree(TempFolder() + "unpack\\" + kTargetBase, {{"stale\\unpacked.txt", "left"}});
  RunnerProcess runner(Options());
  ASSERT_TRUE(runner.Started());
  RunWholePatch(runner, Archive());
  ExpectNoBox(runner);
  EXPECT_EQ(ArchiveContent(Archive()), PatchedSample());
  ExpectTemporaryFoldersGone();
  ExpectClosesWithZero(runner);
}

TEST_F(RunnerTest, CancelledChoiceChangesNothing) {
  RunnerProcess runner(Options());
  ASSERT_TRUE(runner.Started());
  runner.Press(kApply);
  ASSERT_TRUE(runner.CancelFileDialog());
  ExpectBox(runner, kSummaryCaption, SummaryText("skipped (its file was not chosen)"));
  ASSERT_TRUE(runner.WaitForStatus(kDone));
  ExpectNoBox(runner);

  EXPECT_EQ(runner.StatusLog(), (std::vector<std::string>{kExtracting, kDeleting, kDone}));
  EXPECT_EQ(ReadWholeFile(Archive()), original_);
  EXPECT_FALSE(FileExists(Backup()));
  ExpectTemporaryFoldersGone();
  ExpectClosesWithZero(runner);
}

TEST_F(RunnerTest, ArchiveOfAnotherNameIsRefused) {
  const std::string other = work_ + "\\addons\\Other.pbo";
  ASSERT_TRUE(WriteWholeFile(other, original_));
  RunnerProcess runner(Options());
  ASSERT_TRUE(runner.Started());
  runner.Press(kApply);
  ASSERT_TRUE(runner.ChooseFile(other));
  ExpectBox(runner, "Error", std::string("The chosen file is not ") + kTarget, true);
  ExpectBox(runner, "Error", ErrorText(2));
  ExpectBox(runner, kSummaryCaption, SummaryText("failed (error code 2)"));
  ASSERT_TRUE(runner.WaitForStatus(kDone));

  EXPECT_EQ(runner.StatusLog(), (std::vector<std::string>{kExtracting, kDeleting, kDone}));
  EXPECT_EQ(ReadWholeFile(other), original_);
  EXPECT_EQ(ReadWholeFile(Archive()), original_);
  EXPECT_FALSE(FileExists(Backup()));
  EXPECT_FALSE(FileExists(other + ".bak"));
  ExpectTemporaryFoldersGone();
  ExpectClosesWithZero(runner);
}

TEST_F(RunnerTest, LibraryFileHeldOpenStopsTheRunWithCodeOne) {
  const std::string library = SystemLibraryPath();
  if (!FileExists(library)) {
    ASSERT_TRUE(CopyFileA((ProgramFolder() + "mirtal.dll").c_str(), library.c_str(), FALSE));
  }
  HANDLE held = CreateFileA(library.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  RunnerProcess runner(Options());
  ASSERT_TRUE(runner.Started());
  runner.Press(kApply);
  ExpectBox(runner, "Error", ErrorText(1));
  ASSERT_TRUE(runner.WaitForStatus(kDone));
  CloseHandle(held);

  EXPECT_FALSE(runner.FileDialogOpen());
  EXPECT_EQ(runner.StatusLog(), (std::vector<std::string>{kExtracting, kDone}));
  // The patch file was written before the library failed; the run takes it away again, or
  // the next runner to find it would lay it over its own archive.
  ExpectTemporaryFoldersGone();
  EXPECT_EQ(ReadWholeFile(Archive()), original_);
  ExpectClosesWithZero(runner);
}

TEST_F(RunnerTest, OutputArchiveHeldOpenLosesNothing) {
  RunnerProcess runner(Options(kCompressing));
  ASSERT_TRUE(runner.Started());
  runner.Press(kApply);
  ASSERT_TRUE(runner.ChooseFile(Archive()));
  ASSERT_TRUE(runner.WaitUntilHeld());
  HANDLE held = CreateFileA(Archive().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  runner.Resume();
  ExpectBox(runner, "Error has occured", "", true);
  ExpectBox(runner, "Error", ErrorText(4));
  ExpectBox(runner, kSummaryCaption, SummaryText("failed (error code 4)"));
  ASSERT_TRUE(runner.WaitForStatus(kDone));
  CloseHandle(held);

  EXPECT_EQ(runner.StatusLog(), (std::vector<std::string>{kExtracting, kUnpacking, kCopying,
                                                          kCompressing, kDeleting, kDone}));
  EXPECT_EQ(ReadWholeFile(Archive()), original_);
  ExpectTemporaryFoldersGone();
  ExpectClosesWithZero(runner);
}

TEST_F(RunnerTest, ClosingDuringLibraryWorkIsLostAndTheRunFinishes) {
  RunnerProcess runner(Options(kCompressing));
  ASSERT_TRUE(runner.Started());
  runner.Press(kApply);
  ASSERT_TRUE(runner.ChooseFile(Archive()));
  ASSERT_TRUE(runner.WaitUntilHeld());
  runner.PostClose();  // waits in the queue until the library drains it
  runner.Resume();
  ASSERT_TRUE(runner.WaitForStatus(kDone));
  // A close still queued would be taken now.
  EXPECT_TRUE(Settle(runner.Main(), 1));
  EXPECT_TRUE(runner.Running());
  EXPECT_TRUE(IsWindowVisible(runner.Main()));
  EXPECT_EQ(ArchiveContent(Archive()), PatchedSample());
  EXPECT_EQ(ReadWholeFile(Backup()), original_);
  ExpectClosesWithZero(runner);
}

TEST_F(RunnerTest, SecondRunnerProcessWaitsForTheFirst) {
  RunnerProcess first(Options(kUnpacking));
  ASSERT_TRUE(first.Started());
  first.Press(kApply);
  ASSERT_TRUE(first.ChooseFile(Archive()));
  ASSERT_TRUE(first.WaitUntilHeld());

  RunnerProcess second(Options());
  ASSERT_TRUE(second.Started());
  second.Press(kApply);
  ExpectBox(second, "Error", "Another patch runner is patching right now", true);
  EXPECT_FALSE(second.FileDialogOpen());
  EXPECT_EQ(second.Text(kStatus), "Status: Idle");
  EXPECT_TRUE(second.StatusLog().empty());

  first.Resume();
  ASSERT_TRUE(first.WaitForStatus(kDone));
  EXPECT_EQ(ArchiveContent(Archive()), PatchedSample());
  ExpectClosesWithZero(second);
  ExpectClosesWithZero(first);
}

TEST_F(RunnerTest, ApplyPressedDuringLibraryWorkFailsAtTheLoadedLibrary) {
  RunnerProcess runner(Options(kUnpacking));
  ASSERT_TRUE(runner.Started());
  runner.Press(kApply);
  ASSERT_TRUE(runner.ChooseFile(Archive()));
  ASSERT_TRUE(runner.WaitUntilHeld());
  runner.Press(kApply);  // handled inside the library's message draining
  runner.Resume();
  ExpectBox(runner, "Error", ErrorText(1));
  // The nested run ends with "Status: Done" first; the outer one ends after it.
  const std::vector<std::string> expected{kExtracting,  kUnpacking, kExtracting, kDone, kCopying,
                                          kCompressing, kPatched,   kDeleting,   kDone};
  ASSERT_TRUE(runner.WaitForStatusCount(expected.size(), kDone));
  EXPECT_EQ(runner.StatusLog(), expected);
  EXPECT_EQ(ArchiveContent(Archive()), PatchedSample());
  ExpectClosesWithZero(runner);
}

TEST_F(RunnerTest, InformationOpenedDuringUnpackLetsTheRunFinish) {
  RunnerProcess runner(Options(kUnpacking));
  ASSERT_TRUE(runner.Started());
  runner.Press(kApply);
  ASSERT_TRUE(runner.ChooseFile(Archive()));
  ASSERT_TRUE(runner.WaitUntilHeld());
  runner.Press(kInformation);  // handled inside the library's message draining
  runner.Resume();
  HWND info = runner.WaitForDialog("Information");
  ASSERT_NE(info, nullptr);
  HWND scroller = GetDlgItem(info, IDC_INFO_SCROLLER);
  ASSERT_NE(scroller, nullptr);
  DWORD_PTR colour = 0;
  SendMessageTimeoutA(scroller, ASM_GETTEXTCOLOR, 0, 0, SMTO_ABORTIFHUNG, 5000, &colour);
  EXPECT_EQ(colour, RGB(0, 255, 0));
  SendMessageTimeoutA(scroller, ASM_GETBKCOLOR, 0, 0, SMTO_ABORTIFHUNG, 5000, &colour);
  EXPECT_EQ(colour, RGB(0, 0, 0));
  char text[8192] = {};
  SendMessageTimeoutA(scroller, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text),
                      SMTO_ABORTIFHUNG, 5000, nullptr);
  EXPECT_EQ(std::string(text), ReadWholeFile(kDescriptionFile).value_or("<missing>"));
  char link[256] = {};
  GetWindowTextA(GetDlgItem(info, IDC_INFO_LINK), link, sizeof(link));
  EXPECT_STRNE(link, "");
  // The address comes from the payload manifest and stays alive while the window is open.
  EXPECT_EQ(runner.LinkAddress(GetDlgItem(info, IDC_INFO_LINK)), std::string(kLinkAddress));
  char credit[256] = {};
  GetWindowTextA(GetDlgItem(info, IDC_INFO_CREDIT), credit, sizeof(credit));
  EXPECT_STREQ(credit, kCreditLine);
  // The description is painted green on black and rises: two moments, two pictures, and
  // the text's top row higher in the second.
  int firstRow = -1;
  for (int tries = 0; tries < 200 && firstRow <= 0; ++tries) {
    Sleep(100);
    firstRow = FirstRowOfColour(scroller, RGB(0, 255, 0));
  }
  ASSERT_GT(firstRow, 0) << "no green text appeared in the scrolling panel";
  TakeScreenshot(std::string(kShotFolder) + "/information-window-1.png");
  int secondRow = firstRow;
  WaitFor([&] { return (secondRow = FirstRowOfColour(scroller, RGB(0, 255, 0))) != firstRow; },
          10000);
  TakeScreenshot(std::string(kShotFolder) + "/information-window-2.png");
  EXPECT_NE(secondRow, firstRow) << "the text did not move";

  // Escape leaves it open; OK closes it, and the held run goes on.
  PostMessageA(GetDlgItem(info, IDC_INFO_OK), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  EXPECT_TRUE(Settle(info, 1));
  EXPECT_TRUE(IsWindow(info));
  EXPECT_EQ(runner.Text(kStatus), kUnpacking);
  PostMessageA(GetDlgItem(info, IDC_INFO_OK), BM_CLICK, 0, 0);
  ASSERT_TRUE(runner.WaitForStatus(kDone));
  EXPECT_FALSE(IsWindow(info));
  EXPECT_EQ(ArchiveContent(Archive()), PatchedSample());
  ExpectClosesWithZero(runner);
}

// Failures of the unpack step, each made while the runner is held just before it: the
// binding's or the library's box, then the box with code 2; nothing changes on disk.
struct UnpackFailure {
  const char* name;
  void (*breakStep)(const std::string& archive);
  const char* firstCaption;
  const char* firstTextStart;
};

class UnpackStepFails : public RunnerTest, public ::testing::WithParamInterface<UnpackFailure> {};

TEST_P(UnpackStepFails, WithTheBoxOfCodeTwo) {
  const UnpackFailure& failure = GetParam();
  RunnerProcess runner(Options(kUnpacking));
  ASSERT_TRUE(runner.Started());
  runner.Press(kApply);
  ASSERT_TRUE(runner.ChooseFile(Archive()));
  ASSERT_TRUE(runner.WaitUntilHeld());
  failure.breakStep(Archive());
  runner.Resume();
  ExpectBox(runner, failure.firstCaption, failure.firstTextStart, true);
  ExpectBox(runner, "Error", ErrorText(2));
  ExpectBox(runner, kSummaryCaption, SummaryText("failed (error code 2)"));
  ASSERT_TRUE(runner.WaitForStatus(kDone));

  EXPECT_EQ(runner.StatusLog(),
            (std::vector<std::string>{kExtracting, kUnpacking, kDeleting, kDone}));
  EXPECT_FALSE(FileExists(Backup()));
  ExpectTemporaryFoldersGone();
  ExpectClosesWithZero(runner);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnpackStepFails,
    ::testing::Values(
        UnpackFailure{"LibraryFileMissing",
                      [](const std::string&) { DeleteFileA(SystemLibraryPath().c_str()); }, "Error",
                      "DLL not found : mirtal.dll"},
        // A library without the export: the spy, which is a library of ours too.
        UnpackFailure{"ExportMissing",
                      [](const std::string&) {
                        CopyFileA((ProgramFolder() + "runner_status_spy.dll").c_str(),
                                  SystemLibraryPath().c_str(), FALSE);
                      },
                      "Error", "Function not found : _DecompressPbo"},
        UnpackFailure{"ArchiveGone",
                      [](const std::string& archive) { DeleteFileA(archive.c_str()); },
                      "Error has occured", "File does not exists: "}),
    [](const ::testing::TestParamInfo<UnpackFailure>& param) { return param.param.name; });

// Copies that fail, each made while the runner is held at "Copying files": the shell
// finding nothing to copy, and a copy that brings other bytes than the payload's (the
// extracted patch file changed under the run). The box with code 3; the archive is not
// packed, and the unpacked tree does not outlive the run.
struct CopyFailure {
  const char* name;
  void (*breakCopy)();
};

class FailedCopyShowsCodeThreeAndClearsThePackSource
    : public RunnerTest,
      public ::testing::WithParamInterface<CopyFailure> {};

TEST_P(FailedCopyShowsCodeThreeAndClearsThePackSource, LeavingTheArchiveAsItWas) {
  RunnerProcess runner(Options(kCopying));
  ASSERT_TRUE(runner.Started());
  runner.Press(kApply);
  ASSERT_TRUE(runner.ChooseFile(Archive()));
  ASSERT_TRUE(runner.WaitUntilHeld());
  ASSERT_TRUE(FolderExists(TempFolder() + "unpack\\" + kTargetBase));
  GetParam().breakCopy();
  runner.Resume();
  ExpectBox(runner, "Error", ErrorText(3));
  ExpectBox(runner, kSummaryCaption, SummaryText("failed (error code 3)"));
  ASSERT_TRUE(runner.WaitForStatus(kDone));

  EXPECT_EQ(runner.StatusLog(),
            (std::vector<std::string>{kExtracting, kUnpacking, kCopying, kDeleting, kDone}));
  EXPECT_EQ(ReadWholeFile(Archive()), original_);
  EXPECT_FALSE(FileExists(Backup()));
  ExpectTemporaryFoldersGone();
  ExpectClosesWithZero(runner);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedCopyShowsCodeThreeAndClearsThePackSource,
    ::testing::Values(CopyFailure{"NothingToCopy",
                                  [] { RemoveTree(TempFolder() + "extract\\" + kTargetBase); }},
                      // One byte changed, the length kept: only reading it back tells.
                      CopyFailure{"OtherBytesCopied",
                                  [] {
                                    const std::string extracted = TempFolder() + "extract\\" +
                                                                  kTargetBase + "\\" +
                                                                  kPayloadEntry;
                                    std::string bytes = ReadWholeFile(extracted).value_or("");
                                    ASSERT_FALSE(bytes.empty());
                                    bytes[bytes.size() / 2] ^= 0x20;
                                    ASSERT_TRUE(WriteWholeFile(extracted, bytes));
                                  }}),
    [](const ::testing::TestParamInfo<CopyFailure>& param) { return param.param.name; });

TEST_F(RunnerTest, UnknownTemporaryFolderRefusesTheRun) {
  RunnerOptions options = Options();
  // Longer than a path may be: the system cannot name the temporary folder.
  options.environment = {{"TMP", "C:\\" + std::string(300, 't')}, {"TEMP", ""}};
  RunnerProcess runner(options);
  ASSERT_TRUE(runner.Started());
  runner.Press(kApply);
  ExpectBox(runner, "Error", ErrorText(1));
  ASSERT_TRUE(runner.WaitForStatus(kDone));
  EXPECT_FALSE(runner.FileDialogOpen());
  EXPECT_EQ(runner.StatusLog(), (std::vector<std::string>{kExtracting, kDone}));
  EXPECT_EQ(ReadWholeFile(Archive()), original_);
  ExpectClosesWithZero(runner);
}

// The build's patch.exe, read with the program-file editor; nothing, with the reason as a
// test failure, when it cannot be read.
std::optional<pbo::pe::Image> ShippedRunner() {
  const std::optional<std::string> shipped = ReadWholeFile(ProgramFolder() + "patch.exe");
  if (!shipped) {
    ADD_FAILURE() << "patch.exe cannot be read";
    return std::nullopt;
  }
  std::string error;
  std::optional<pbo::pe::Image> image =
      pbo::pe::Image::Read(std::vector<std::uint8_t>(shipped->begin(), shipped->end()), error);
  if (!image) ADD_FAILURE() << "patch.exe: " << error;
  return image;
}

// A language other than `language`, for a second copy of a resource.
std::uint16_t OtherLanguage(std::uint16_t language) {
  constexpr std::uint16_t kGerman = 0x0407;
  constexpr std::uint16_t kFrench = 0x040C;
  return language == kGerman ? kFrench : kGerman;
}

// Damages of patch.exe's payload, each made on its image with the program-file editor;
// every other resource is the shipped runner's, so a refusal seen is the payload's. Each
// returns false, with the reason as a test failure, when it cannot be made.

// The manifest's last line end cut off: our own reader refuses it.
bool CutManifestLineEnd(pbo::pe::Image& image) {
  const auto type = pbo::pe::ResourceId::Name(pbo::payload::kManifestType);
  const auto name = pbo::pe::ResourceId::Name(pbo::payload::kManifestName);
  const pbo::pe::Resource* manifest = image.resources().Find(type, name);
  if (manifest == nullptr || manifest->data.empty() || manifest->data.back() != '\n') {
    ADD_FAILURE() << "patch.exe has no payload manifest ending in a line end";
    return false;
  }
  std::vector<std::uint8_t> cut(manifest->data.begin(), manifest->data.end() - 1);
  std::string error;
  if (pbo::payload::ReadManifest(std::string(cut.begin(), cut.end()), error).has_value()) {
    ADD_FAILURE() << "the cut manifest still reads as a manifest";
    return false;
  }
  image.resources().Set(type, name, manifest->language, std::move(cut));
  return true;
}

// Adds a second language of (type, name) holding `bytes`, each language sound on its own:
// which one the system hands out follows the user's language.
bool AddSecondLanguage(pbo::pe::Image& image, const char* type, const char* name,
                       std::vector<std::uint8_t> bytes) {
  const auto typeId = pbo::pe::ResourceId::Name(type);
  const auto nameId = pbo::pe::ResourceId::Name(name);
  const pbo::pe::Resource* first = image.resources().Find(typeId, nameId);
  if (first == nullptr) {
    ADD_FAILURE() << "patch.exe has no resource " << type << "/" << name;
    return false;
  }
  image.resources().Set(typeId, nameId, OtherLanguage(first->language), std::move(bytes));
  return true;
}

// The manifest again in another language, with another link: a sound manifest either way.
bool ManifestInTwoLanguages(pbo::pe::Image& image) {
  const pbo::pe::Resource* manifest =
      image.resources().Find(pbo::pe::ResourceId::Name(pbo::payload::kManifestType),
                             pbo::pe::ResourceId::Name(pbo::payload::kManifestName));
  if (manifest == nullptr) {
    ADD_FAILURE() << "patch.exe has no payload manifest";
    return false;
  }
  std::string error;
  auto read =
      pbo::payload::ReadManifest(std::string(manifest->data.begin(), manifest->data.end()), error);
  if (!read) {
    ADD_FAILURE() << "patch.exe's manifest: " << error;
    return false;
  }
  read->linkAddress = "http://www.example.org/another-language/";
  const std::string other = pbo::payload::WriteManifest(*read);
  return AddSecondLanguage(image, pbo::payload::kManifestType, pbo::payload::kManifestName,
                           std::vector<std::uint8_t>(other.begin(), other.end()));
}

// The first patch file again in another language, with other bytes.
bool PatchFileInTwoLanguages(pbo::pe::Image& image) {
  const std::string other = "class CfgPatches { class Other {}; };\r\n";
  return AddSecondLanguage(image, pbo::payload::kPatchFileType, "PATCH1",
                           std::vector<std::uint8_t>(other.begin(), other.end()));
}

struct PayloadDamage {
  const char* name;
  bool (*damage)(pbo::pe::Image& image);
};

// A runner whose payload is not one sound payload fails the run at extraction with code
// 1, as a faulty payload: no file dialog, nothing extracted, the library not installed.
class DamagedPayloadStopsTheRunWithCodeOne : public RunnerTest,
                                             public ::testing::WithParamInterface<PayloadDamage> {};

TEST_P(DamagedPayloadStopsTheRunWithCodeOne, BeforeAnythingIsWritten) {
  std::optional<pbo::pe::Image> image = ShippedRunner();
  ASSERT_TRUE(image.has_value());
  ASSERT_TRUE(GetParam().damage(*image));
  std::string error;
  const std::vector<std::uint8_t> damaged = image->Write(error);
  ASSERT_FALSE(damaged.empty()) << "the damaged runner cannot be written: " << error;
  const std::string program = work_ + "\\damaged\\runner_damaged_payload.exe";
  MakeFolders(work_ + "\\damaged");
  ASSERT_TRUE(WriteWholeFile(program, std::string(damaged.begin(), damaged.end())));

  DeleteFileA(SystemLibraryPath().c_str());
  RunnerOptions options = Options();
  options.program = program;
  RunnerProcess runner(options);
  ASSERT_TRUE(runner.Started());
  runner.Press(kApply);
  ExpectBox(runner, "Error", ErrorText(1));
  ASSERT_TRUE(runner.WaitForStatus(kDone));

  EXPECT_FALSE(runner.FileDialogOpen());
  EXPECT_EQ(runner.StatusLog(), (std::vector<std::string>{kExtracting, kDone}));
  EXPECT_FALSE(FolderExists(TempFolder() + "extract"));
  EXPECT_FALSE(FileExists(SystemLibraryPath()));
  EXPECT_EQ(ReadWholeFile(Archive()), original_);
  EXPECT_FALSE(FileExists(Backup()));

  // The information window still opens; its link has no address to open.
  runner.Press(kInformation);
  HWND info = runner.WaitForDialog("Information");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(runner.LinkAddress(GetDlgItem(info, IDC_INFO_LINK)), std::nullopt);
  PostMessageA(GetDlgItem(info, IDC_INFO_OK), BM_CLICK, 0, 0);
  for (int tries = 0; tries < 100 && IsWindow(info); ++tries) Sleep(50);
  EXPECT_FALSE(IsWindow(info));
  ExpectClosesWithZero(runner);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedPayloadStopsTheRunWithCodeOne,
    ::testing::Values(PayloadDamage{"ManifestLineEndCut", CutManifestLineEnd},
                      PayloadDamage{"ManifestInTwoLanguages", ManifestInTwoLanguages},
                      PayloadDamage{"PatchFileInTwoLanguages", PatchFileInTwoLanguages}),
    [](const ::testing::TestParamInfo<PayloadDamage>& param) { return param.param.name; });

// A user name outside the code page puts the temporary folder out of reach of every 8-bit
// path call: "山田" (written here in UTF-8) has no form in code page 1252, which the
// tests' locale gives (LC_ALL=C.UTF-8).
const std::string kNameOutsideCodePage = "\xE5\xB1\xB1\xE7\x94\xB0";

bool InCodePage(const std::string& utf8) {
  const std::wstring wide = Wide(utf8);
  BOOL usedDefault = FALSE;
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0, nullptr,
                      &usedDefault);
  return !usedDefault;
}

bool WideExists(const std::string& utf8Path) {
  return GetFileAttributesW(Wide(utf8Path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST_F(RunnerTest, TemporaryFolderOutsideTheCodePageIsReachedByItsShortName) {
  ASSERT_FALSE(InCodePage(kNameOutsideCodePage)) << "code page " << GetACP();
  const std::string temp = work_ + "\\" + kNameOutsideCodePage + "\\Temp";
  ASSERT_TRUE(CreateDirectoryW(Wide(work_ + "\\" + kNameOutsideCodePage).c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(Wide(temp).c_str(), nullptr));
  RunnerOptions options = Options(kCopying);
  options.environment = {{"TEMP", temp}, {"TMP", temp}};
  RunnerProcess runner(options);
  ASSERT_TRUE(runner.Started());
  runner.Press(kApply);
  ASSERT_TRUE(runner.ChooseFile(Archive()));
  ASSERT_TRUE(runner.WaitUntilHeld());
  // Mid-run, the payload and the unpacked tree stand in that very folder.
  EXPECT_TRUE(WideExists(temp + "\\extract\\" + kTargetBase + "\\" + kPayloadEntry));
  EXPECT_TRUE(WideExists(temp + "\\unpack\\" + kTargetBase));
  runner.Resume();
  ASSERT_TRUE(runner.WaitForStatus(kDone));
  ExpectNoBox(runner);

  EXPECT_EQ(runner.StatusLog(),
            (std::vector<std::string>{kExtracting, kUnpacking, kCopying, kCompressing, kPatched,
                                      kDeleting, kDone}));
  EXPECT_EQ(ArchiveContent(Archive()), PatchedSample());
  EXPECT_EQ(ReadWholeFile(Backup()), original_);
  EXPECT_TRUE(WideExists(temp));
  EXPECT_FALSE(WideExists(temp + "\\extract"));
  EXPECT_FALSE(WideExists(temp + "\\unpack"));
  ExpectTemporaryFoldersGone();  // nothing went to the driver's own temporary folder
  ExpectClosesWithZero(runner);
}

// Wine, like Windows, gives no short name for a folder that does not exist, as a volume
// without 8.3 names gives none for any: no 8-bit path reaches the folder, and the run
// says which folder and why.
TEST_F(RunnerTest, TemporaryFolderOutsideTheCodePageWithoutShortNameIsNamedInTheBox) {
  ASSERT_FALSE(InCodePage(kNameOutsideCodePage)) << "code page " << GetACP();
  const std::string parent = work_ + "\\" + kNameOutsideCodePage;
  const std::string temp = parent + "\\Temp";
  RunnerOptions options = Options();
  options.environment = {{"TEMP", temp}, {"TMP", temp}};
  RunnerProcess runner(options);
  ASSERT_TRUE(runner.Started());
  runner.Press(kApply);
  const auto box = runner.WaitForBox();
  ASSERT_TRUE(box.has_value()) << "no box came up";
  EXPECT_EQ(box->caption, "Error");
  EXPECT_EQ(box->wideText,
            L"The temporary folder cannot be used by this program:\r\n" + Wide(temp) +
                L"\\\r\nIts name has characters outside the system's code page, and Windows "
                L"gives no short name for it without them.\r\nNothing was changed. Set TEMP and "
                L"TMP to a folder with a plain name, such as C:\\Temp, and start the program "
                L"again.")
      << box->text;
  runner.Dismiss(*box);
  ASSERT_TRUE(runner.WaitForStatus(kDone));

  EXPECT_FALSE(runner.FileDialogOpen());
  EXPECT_EQ(runner.StatusLog(), (std::vector<std::string>{kExtracting, kDone}));
  EXPECT_FALSE(runner.Enabled(kStatus));
  EXPECT_FALSE(WideExists(parent));
  EXPECT_EQ(ReadWholeFile(Archive()), original_);
  ExpectClosesWithZero(runner);
}

}  // namespace
}  // namespace driver
