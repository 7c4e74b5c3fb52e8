// Under the system (Wine in the Windows builds): a program we wrote carries the checksum the
// system computes, and the loader runs it and finds both its own and our added resources.
#include <windows.h>
// After windows.h, which it needs.
#include <imagehlp.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pe/image.hpp"

namespace pbo::pe {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The folder comes from the running module's own path, not the current directory, so the test
// finds its companion program wherever it is started from. The returned length leaves out the
// terminator, which is why the string is built from exactly that many characters.
fs::path BesideThisProgram(const wchar_t* name) {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  EXPECT_GT(length, 0u);
  return fs::path(std::wstring(self, length)).parent_path() / name;
}

Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good());
}

// Repeats the probe's arithmetic, and the two must change together. The bytes 9, 8, 7 start from
// their size 3 and give 102, 3170, then 98277; the remainder by 250 is 27, so the code is 28.
// Larger data wraps around in unsigned arithmetic on both sides alike. Results stay within 1 to
// 250, clear of the probe's 254 and of the -1 from RunProbe.
int ExpectedCode(const Bytes& data) {
  auto code = static_cast<unsigned>(data.size());
  for (const std::uint8_t b : data) code = code * 31 + b;
  return static_cast<int>(code % 250 + 1);
}

// Starts the program, waits for it to end and hands back its exit code. The program's path is
// quoted because it may hold spaces; the argument is not, so it must be a single word to reach the
// probe as its one argument.
int RunProbe(const fs::path& program, const std::wstring& argument) {
  std::wstring line = L"\"" + program.wstring() + L"\" " + argument;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets the string's own mutable buffer
  // instead of a constant.
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    ADD_FAILURE() << "CreateProcess failed: " << GetLastError();
    return -1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  // Both handles belong to the caller once the process is created, and the process handle has to
  // stay open until the exit code is read.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

class WrittenProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    probe_ = BesideThisProgram(L"pe_probe.exe");
    // The process id in the name keeps test programs running at the same time from overwriting
    // each other's file.
    written_ = fs::temp_directory_path() /
               (L"pe_probe_written_" + std::to_wstring(GetCurrentProcessId()) + L".exe");
  }
  void TearDown() override {
    // With an error code, remove does not throw when the file is still in use, and a test that
    // stopped before writing it is no error either.
    std::error_code ignored;
    fs::remove(written_, ignored);
  }
  fs::path probe_;
  fs::path written_;
};

TEST_F(WrittenProbe, TheSystemAgreesOnTheChecksumAndLoadsTheResources) {
  const Bytes original = ReadAll(probe_);
  ASSERT_FALSE(original.empty());
  std::string error;
  auto image = Image::Read(original, error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->is64(), sizeof(void*) == 8);
  const Resource* kept =
      image->resources().Find(ResourceId::Number(10), ResourceId::Name("ORIGINAL"));
  ASSERT_NE(kept, nullptr);
  // Copied before the Set calls below change the table, so the expected bytes do not depend on
  // where the table keeps its entries.
  const Bytes keptData = kept->data;

  // Large enough to move the relocation section by several pages.
  Bytes added(70000);
  for (std::size_t i = 0; i < added.size(); ++i) added[i] = static_cast<std::uint8_t>(i * 13 + 5);
  const Bytes numbered = {9, 8, 7};
  image->resources().Set(ResourceId::Number(10), ResourceId::Name("ADDED"), 0x409, added);
  image->resources().Set(ResourceId::Number(10), ResourceId::Number(77), 0, numbered);
  const Bytes out = image->Write(error);
  ASSERT_FALSE(out.empty()) << error;
  WriteAll(written_, out);

  // The system reports two sums: the one stored in the header and the one it works out from the
  // file. Ruling out zero keeps two empty values from passing as agreement.
  DWORD inHeader = 0;
  DWORD computed = 0;
  ASSERT_EQ(MapFileAndCheckSumW(written_.c_str(), &inHeader, &computed), CHECKSUM_SUCCESS);
  EXPECT_NE(computed, 0u);
  EXPECT_EQ(inHeader, computed);

  EXPECT_EQ(RunProbe(written_, L"ADDED"), ExpectedCode(added));
  EXPECT_EQ(RunProbe(written_, L"added"), ExpectedCode(added));
  EXPECT_EQ(RunProbe(written_, L"#77"), ExpectedCode(numbered));
  EXPECT_EQ(RunProbe(written_, L"ORIGINAL"), ExpectedCode(keptData));
  // The probe really looks: the original program has no such resource.
  EXPECT_EQ(RunProbe(probe_, L"ADDED"), 254);
  EXPECT_EQ(RunProbe(probe_, L"ORIGINAL"), ExpectedCode(keptData));
}

}  // namespace
}  // namespace pbo::pe
