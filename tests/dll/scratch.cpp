/*
 * Gives tests a throwaway folder under the temp path and small helpers to write, read, compare,
 * date and lock files in it. Paths are ANSI strings with backslashes, and MakeFolder and
 * RemoveTree do the work behind both PutFile and ScratchFolder. File times travel as 64-bit tick
 * counts, which UnixSeconds converts. Symbolic links are made by running the host system's own
 * tools, which works only under Wine.
 */
#include "scratch.hpp"

#include <cstring>
#include <stdexcept>

namespace mirtal_test {
namespace {

// FILETIME counts 100 ns ticks from 1601; this is the distance to 1970, equal to 11644473600
// seconds.
constexpr std::uint64_t kTicksTo1970 = 116444736000000000ULL;

// "C:\a\b" gives "C:\a"; a path without a backslash gives an empty string, which ends MakeFolder's
// recursion.
std::string Parent(const std::string& path) {
  const std::size_t separator = path.find_last_of('\\');
  return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

// Keys are relative to the starting folder, such as "sub\b.txt", so trees in different places can
// be compared. Empty folders leave no entry, and linked folders are not entered, which also avoids
// cycles.
void Snapshot(const std::string& folder, const std::string& prefix,
              std::map<std::string, std::string>& files) {
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    const std::string path = folder + '\\' + name;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        Snapshot(path, prefix + name + '\\', files);
      }
    } else {
      files[prefix + name] = GetFile(path).value_or("<unreadable>");
    }
  } while (FindNextFileA(search, &found) != FALSE);
  FindClose(search);
}

}  // namespace

ScratchFolder::ScratchFolder() {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  static int counter = 0;  // test code: one name per folder made by this process
  path_ = std::string(temp) + "mirtal_dll_" + std::to_string(GetCurrentProcessId()) + "_" +
          std::to_string(++counter);
  // Process ids are reused, so an earlier run may have left a folder of this name.
  RemoveTree(path_);
  MakeFolder(path_);
}

ScratchFolder::~ScratchFolder() {
  RemoveTree(path_);
}

void PutFile(const std::string& path, const std::string& content) {
  MakeFolder(Parent(path));
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + path);
  DWORD written = 0;
  WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(file);
  // Checked after the handle is closed, so throwing does not leak it.
  if (written != content.size()) throw std::runtime_error("cannot write " + path);
}

// An empty file gives an empty string, while one that cannot be opened gives nullopt. The wide
// sharing flags allow reading a file that another handle has open for writing, if that handle
// shares reading.
std::optional<std::string> GetFile(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string content;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) != FALSE && got > 0) {
    content.append(buffer, got);
  }
  CloseHandle(file);
  return content;
}

// Creates missing parents first, climbing until a path exists or is empty.
void MakeFolder(const std::string& path) {
  if (path.empty() || Exists(path)) return;
  MakeFolder(Parent(path));
  CreateDirectoryA(path.c_str(), nullptr);
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void RemoveTree(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // A link is removed as a link and not entered, so its target keeps its contents.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      RemoveDirectoryA(path.c_str());
    } else {
      DeleteFileA(path.c_str());
    }
    return;
  }
  // A read-only attribute would make the deletion fail.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    DeleteFileA(path.c_str());
    return;
  }
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name != "." && name != "..") RemoveTree(path + '\\' + name);
    } while (FindNextFileA(search, &found) != FALSE);
    // An open search can keep the folder from being removed, so it is closed first.
    FindClose(search);
  }
  RemoveDirectoryA(path.c_str());
}

std::map<std::string, std::string> SnapshotFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  Snapshot(folder, "", files);
  return files;
}

FILETIME UtcFileTime(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  FILETIME time{};
  SystemTimeToFileTime(&st, &time);
  return time;
}

void SetWriteTime(const std::string& path, const FILETIME& time) {
  // The backup flag lets CreateFileA open folders as well as files.
  const HANDLE file =
      CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  SetFileTime(file, nullptr, nullptr, &time);
  CloseHandle(file);
}

std::uint64_t WriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
  return Ticks(data.ftLastWriteTime);
}

std::uint64_t Ticks(const FILETIME& time) {
  // Widened before the shift, because shifting a 32-bit value by 32 is undefined.
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Rounds down to whole seconds: 1.5 seconds after the start of 1970 gives 1. The subtraction is
// signed, so earlier dates come out negative.
std::int64_t UnixSeconds(std::uint64_t ticks) {
  return static_cast<std::int64_t>(ticks / kTicksPerSecond) -
         static_cast<std::int64_t>(kTicksTo1970 / kTicksPerSecond);
}

// Keeps the file open for the object's lifetime; a share of 0 makes other attempts to read or
// write it fail meanwhile.
HeldFile::HeldFile(const std::string& path, DWORD access, DWORD share)
    : handle_(CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr)) {}

HeldFile::~HeldFile() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

namespace {

// The host path of a Windows path, through Wine's kernel32; empty elsewhere.
std::string HostPath(const std::string& path) {
  using UnixName = char*(CDECL*)(const wchar_t*);
  // Looked up at run time because Windows itself does not export this function.
  const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (unixName == nullptr) return {};
  const std::wstring wide(path.begin(), path.end());
  char* name = unixName(wide.c_str());
  std::string result = name != nullptr ? name : "";
  // Wine allocates the name on the process heap and leaves freeing it to the caller.
  if (name != nullptr) HeapFree(GetProcessHeap(), 0, name);
  return result;
}

// Runs a program of the host system and waits for it.
bool RunHost(std::string command) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessA takes a writable command line, hence the string passed by value.
  if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startup, &process) == FALSE) {
    return false;
  }
  // Waits at most ten seconds. The exit code is not read, so true means only that the program
  // started.
  WaitForSingleObject(process.hProcess, 10000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace

// Succeeds only once the link is visible as a reparse point, polling for about five seconds; false
// where Wine's path function does not exist.
bool MakeHostSymlink(const std::string& target, const std::string& link) {
  const std::string hostTarget = HostPath(target);
  const std::string hostLink = HostPath(link);
  if (hostTarget.empty() || hostLink.empty() ||
      !RunHost("Z:\\bin\\ln -s \"" + hostTarget + "\" \"" + hostLink + "\"")) {
    return false;
  }
  // Wine may report a host program finished before it has run: wait for the link.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const DWORD attributes = GetFileAttributesA(link.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
      return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    Sleep(50);
  }
  return false;
}

// Removes the link itself and not its target; does nothing when there is no host path.
void RemoveHostSymlink(const std::string& link) {
  const std::string hostLink = HostPath(link);
  if (!hostLink.empty()) RunHost("Z:\\bin\\rm -f \"" + hostLink + "\"");
}

}  // namespace mirtal_test
