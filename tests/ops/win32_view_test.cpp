// The Win32 file system's whole-file views, run under Wine in both word sizes: a file of a
// mappable size is mapped (its bytes lie in a mapped region, not in the heap), a smaller
// one read; while a view lives nobody may write, cut short, rename or delete the file; and
// an archive is unpacked through such a view.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ops/operations.hpp"
#include "platform/win32/system_error.hpp"
#include "platform/win32/win32_file_system.hpp"

namespace {

namespace fs = std::filesystem;
using pbo::FileView;
using pbo::IoResult;
using pbo::win32::Win32FileSystem;

constexpr std::size_t kMapped = pbo::win32::kSmallestMappedFile;

class Folder {
 public:
  Folder() {
    char name[MAX_PATH];
    const fs::path base = fs::temp_directory_path();
    GetTempFileNameA(base.string().c_str(), "vw", 0, name);
    DeleteFileA(name);
    path_ = name;
    fs::create_directories(path_);
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::string& path() const noexcept { return path_; }
  std::string operator/(const std::string& name) const { return path_ + '\\' + name; }

 private:
  std::string path_;
};

// Bytes no compressor shrinks, so an archive holding them is as large as they are.
std::vector<std::uint8_t> Noise(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::uint8_t& byte : bytes) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(seed >> 24);
  }
  return bytes;
}

void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool InMappedRegion(const void* address) {
  MEMORY_BASIC_INFORMATION region{};
  return address != nullptr && VirtualQuery(address, &region, sizeof region) == sizeof region &&
         region.Type == MEM_MAPPED;
}

// The error another program meets opening the file for writing (and truncating it).
DWORD WriterOpenError(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(file);
  return ERROR_SUCCESS;
}

TEST(Win32View, GivesTheFileBytesMappedFromItsSizeOn) {
  struct Case {
    std::size_t size;
    bool mapped;
  };
  const Case cases[] = {{0, false},
                        {1, false},
                        {kMapped - 1, false},
                        {kMapped, true},
                        {kMapped + 4097, true},
                        {5 * kMapped + 3, true}};
  Folder folder;
  Win32FileSystem system;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string path = folder / ("file" + std::to_string(c.size));
    const std::vector<std::uint8_t> bytes = Noise(c.size, static_cast<std::uint32_t>(c.size));
    Write(path, bytes);
    std::unique_ptr<FileView> view;
    const IoResult result = system.ViewFile(path, view);
    ASSERT_TRUE(result.ok) << result.reason;
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->size(), c.size);
    if (c.size > 0) {
      EXPECT_EQ(std::vector<std::uint8_t>(view->data(), view->data() + view->size()), bytes);
    }
    EXPECT_EQ(InMappedRegion(view->data()), c.mapped);
  }
}

TEST(Win32View, KeepsWritersOutWhileItLivesAndNotAfter) {
  Folder folder;
  const std::string path = folder / "archive.pbo";
  const std::string moved = folder / "moved.pbo";
  const std::vector<std::uint8_t> bytes = Noise(2 * kMapped, 7);
  Write(path, bytes);
  Win32FileSystem system;
  std::unique_ptr<FileView> view;
  ASSERT_TRUE(system.ViewFile(path, view).ok);

  // Readers are welcome; writing, cutting, renaming and deleting all meet the sharing.
  HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
  EXPECT_EQ(WriterOpenError(path), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(MoveFileA(path.c_str(), moved.c_str()));
  EXPECT_FALSE(DeleteFileA(path.c_str()));
  EXPECT_EQ(std::vector<std::uint8_t>(view->data(), view->data() + view->size()), bytes);

  view.reset();
  EXPECT_EQ(WriterOpenError(path), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(DeleteFileA(path.c_str()));
}

// A bounded view takes kind and size from the opened file before reading a byte: a pipe
// of the test's own (its server never writes) is refused, not read, and so is a file one
// byte over the bound, whether it would be read or mapped.
TEST(Win32View, ABoundedViewRefusesAPipeAndAFileOverItsBound) {
  Folder folder;
  const std::string pipeName =
      "\\\\.\\pipe\\pbo-view-test-" + std::to_string(GetCurrentProcessId());
  HANDLE server = CreateNamedPipeA(pipeName.c_str(), PIPE_ACCESS_OUTBOUND,
                                   PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  const std::string small = folder / "small.txt";
  Write(small, Noise(100, 5));
  const std::string large = folder / "large.pbo";
  Write(large, Noise(kMapped + 1, 6));
  struct Case {
    std::string path;
    std::uint64_t most;
    pbo::ReadRefusal refusal;
  };
  const Case cases[] = {{pipeName, kMapped, pbo::ReadRefusal::kNotRegular},
                        {small, 99, pbo::ReadRefusal::kTooLarge},
                        {small, 100, pbo::ReadRefusal::kNone},
                        {large, kMapped, pbo::ReadRefusal::kTooLarge},
                        {large, kMapped + 1, pbo::ReadRefusal::kNone}};
  Win32FileSystem system;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " within " + std::to_string(c.most));
    std::unique_ptr<FileView> view;
    pbo::ReadRefusal refusal = pbo::ReadRefusal::kNone;
    const IoResult result = system.ViewBoundedFile(c.path, c.most, view, refusal);
    EXPECT_EQ(refusal, c.refusal);
    EXPECT_EQ(result.ok, c.refusal == pbo::ReadRefusal::kNone) << result.reason;
    EXPECT_EQ(view != nullptr, result.ok);
    if (view != nullptr) {
      EXPECT_EQ(view->size(), c.most);
    }
  }
  // The unbounded view refuses the pipe too.
  std::unique_ptr<FileView> view;
  EXPECT_FALSE(system.ViewFile(pipeName, view).ok);
  CloseHandle(server);
}

TEST(Win32View, FailsWithTheSystemsReason) {
  Folder folder;
  const std::string held = folder / "held.pbo";
  Write(held, Noise(kMapped, 3));
  // A writer that is already there keeps the viewer out, so the size it would map holds.
  HANDLE writer = CreateFileA(held.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  CreateDirectoryA((folder / "folder.pbo").c_str(), nullptr);
  struct Case {
    std::string path;
    DWORD error;
  };
  const Case cases[] = {{folder / "missing.pbo", ERROR_FILE_NOT_FOUND},
                        {folder / "folder.pbo", ERROR_ACCESS_DENIED},
                        {held, ERROR_SHARING_VIOLATION}};
  Win32FileSystem system;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::unique_ptr<FileView> view;
    const IoResult result = system.ViewFile(c.path, view);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, pbo::win32::SystemErrorText(c.error));
    EXPECT_EQ(view, nullptr);
  }
  CloseHandle(writer);
}

// Watches an unpacking: once its entries are written the archive must still be held by the
// view they are read from (a copy read into memory would have let the file go).
class HoldWatcher final : public pbo::OperationObserver {
 public:
  explicit HoldWatcher(std::string archive) : archive_(std::move(archive)) {}
  void OnStage(pbo::Stage stage) override {
    if (stage == pbo::Stage::kWriting) errorWhileWriting = WriterOpenError(archive_);
  }
  DWORD errorWhileWriting = ERROR_SUCCESS;

 private:
  std::string archive_;
};

TEST(Win32View, ArchivesUnpackThroughTheMappedView) {
  using Packer = pbo::Status (*)(pbo::FileSystem&, const std::string&, const std::string&,
                                 pbo::OperationObserver&);
  struct Case {
    const char* name;
    Packer pack;
  };
  const Case cases[] = {{"stored", &pbo::PackStored}, {"compressed", &pbo::PackCompressed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    CreateDirectoryA((folder / "addon").c_str(), nullptr);
    CreateDirectoryA((folder / "addon\\data").c_str(), nullptr);
    const std::vector<std::uint8_t> large = Noise(kMapped + kMapped / 4, 11);
    const std::vector<std::uint8_t> small(300, 'x');
    Write(folder / "addon\\data\\large.bin", large);
    Write(folder / "addon\\config.cpp", small);
    Win32FileSystem system;
    pbo::OperationObserver quiet;
    const pbo::Status packed = c.pack(system, folder / "addon", folder.path(), quiet);
    ASSERT_TRUE(packed.ok()) << static_cast<int>(packed.code) << " " << packed.path;
    const std::string archive = folder / "addon.pbo";
    ASSERT_GE(fs::file_size(archive), kMapped);

    const std::string out = folder / "out";
    CreateDirectoryA(out.c_str(), nullptr);
    HoldWatcher watcher(archive);
    const pbo::Status unpacked = pbo::UnpackArchive(system, archive, out, watcher);
    ASSERT_TRUE(unpacked.ok()) << static_cast<int>(unpacked.code) << " " << unpacked.path;
    EXPECT_EQ(watcher.errorWhileWriting, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(Read(out + "\\addon\\data\\large.bin"), large);
    EXPECT_EQ(Read(out + "\\addon\\config.cpp"), small);
    EXPECT_EQ(WriterOpenError(archive), static_cast<DWORD>(ERROR_SUCCESS));
  }
}

}  // namespace
