/*
 * Moves files, trees and archives between memory and disk for the runner's tests. A tree in memory
 * maps backslash-separated relative paths to bytes: WriteTree puts one on disk and CollectTree
 * reads one back by recursion, both through the whole-file helpers. Packing and unpacking share
 * CallLibrary, which loads the library, calls one export and lets it go again. Folders leave no
 * entry of their own in the map, so comparing two trees does not notice an empty folder.
 */
#include "archive_tools.hpp"

#include <windows.h>

#include "runner_driver.hpp"
#include "tree_deletion.hpp"

namespace driver {
namespace {

using WorkingExport = unsigned char(WINAPI*)(HWND, const char*, const char*, HWND, HWND);

// False stands for a missing library, a missing export or a zero return alike; the caller cannot
// tell them apart.
bool CallLibrary(const char* exportName, const std::string& source,
                 const std::string& destination) {
  // The name is joined without a separator, so ProgramFolder() has to end in a backslash.
  HMODULE library = LoadLibraryA((ProgramFolder() + "mirtal.dll").c_str());
  if (library == nullptr) return false;
  const FARPROC address = GetProcAddress(library, exportName);
  bool result = false;
  if (address != nullptr) {
    // The step through void (*)() is there for GCC, whose function cast warning accepts that type
    // as a match for any other.
    const auto call = reinterpret_cast<WorkingExport>(reinterpret_cast<void (*)()>(address));
    result = call(nullptr, source.c_str(), destination.c_str(), nullptr, nullptr) != 0;
  }
  // Only after the call: the function pointer leads into the library's code.
  FreeLibrary(library);
  return result;
}

// `root` ends in a backslash and `relative` is empty or ends in one: "C:\t\" with "data\" searches
// "C:\t\data\*" and stores keys such as "data\empty.txt".
void CollectTree(const std::string& root, const std::string& relative, FileTree& tree) {
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((root + relative + "*").c_str(), &found);
  // A missing folder adds nothing, so ReadTree gives an empty tree for it.
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    // Without this the recursion would enter the same folder again and again.
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      CollectTree(root, relative + name + "\\", tree);
    } else {
      // A file that cannot be opened keeps its entry, so a comparison shows it as different
      // content and not as absent.
      tree[relative + name] = ReadWholeFile(root + relative + name).value_or("<unreadable>");
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

}  // namespace

FileTree ReadTree(const std::string& folder) {
  FileTree tree;
  CollectTree(folder + "\\", "", tree);
  return tree;
}

// An empty file gives an empty string; nullopt means the file could not be opened. Sharing for
// writing lets it open a file that another process still holds for writing.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  DWORD done = 0;
  // At the end of a file ReadFile succeeds with zero bytes, so the count is what ends the loop.
  while (ReadFile(file, buffer, sizeof(buffer), &done, nullptr) && done > 0) {
    bytes.append(buffer, done);
  }
  CloseHandle(file);
  return bytes;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  CloseHandle(file);
  // A write cut short counts as a failure too.
  return ok && done == bytes.size();
}

bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so it must be ruled out
  // first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void MakeFolders(const std::string& path) {
  // Starts behind "C:\", so the path must begin with a drive. "C:\a\b" makes "C:\a" at i = 4 and
  // "C:\a\b" at i = 6. A folder that exists already just makes its call fail, which does no harm
  // here.
  for (std::size_t i = 3; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\') CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
  }
}

void RemoveTree(const std::string& path) {
  // The runner's own deletion: a link met in the tree is removed, never followed.
  runner::DeleteTree(path);
}

FileTree SampleAddon() {
  FileTree tree;
  std::string config = "#define TWest 1\r\nclass CfgPatches\r\n{\r\n\tclass Torvik\r\n\t{\r\n";
  config +=
      "\t\tunits[] = {};\r\n\t\tweapons[] = {\"TorvikR1\"};\r\n\t\trequiredVersion = 1.0;\r\n";
  config += "\t};\r\n};\r\nclass CfgWeapons\r\n{\r\n\tclass TorvikR1 {};\r\n};";
  tree["config.cpp"] = config;
  tree["stringtable.csv"] = "LANGUAGE,English\r\nSTR_TORVIK_R1,Torvik R1 carbine\r\n";
  std::string model(40000, '\0');
  for (std::size_t i = 0; i < model.size(); ++i) {
    // 251 is prime and does not divide 7919, so the bytes repeat every 251 positions and give the
    // compressor long matches.
    model[i] = static_cast<char>((i * 7919u) % 251u);
  }
  tree["data\\torvikr1.p3d"] = model;
  std::string texture(12000, '\0');
  unsigned state = 12345;
  for (char& byte : texture) {
    // Unsigned arithmetic wraps, so each run gives the same bytes. The top byte is taken because
    // the low bits of such a generator repeat after short periods.
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
  }
  tree["data\\torvikr1_co.paa"] = texture;
  tree["data\\empty.txt"] = "";
  tree["scripts\\init.sqs"] = "; Torvik addon start-up\r\nhint \"Torvik loaded\"\r\nexit\r\n";
  return tree;
}

void WriteTree(const std::string& folder, const FileTree& tree) {
  for (const auto& [relative, bytes] : tree) {
    const std::string path = folder + "\\" + relative;
    MakeFolders(path.substr(0, path.find_last_of('\\')));
    WriteWholeFile(path, bytes);
  }
}

bool CompressFolder(const std::string& folder, const std::string& destination) {
  return CallLibrary("_CompressPbo", folder, destination);
}

bool DecompressArchive(const std::string& archive, const std::string& destination) {
  return CallLibrary("_DecompressPbo", archive, destination);
}

std::string TempFolder() {
  char path[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, path);
  return path;
}

std::string SystemLibraryPath() {
  char path[MAX_PATH + 1] = {};
  GetSystemDirectoryA(path, MAX_PATH);
  // Unlike the temporary path, the system folder normally comes without a closing backslash.
  return std::string(path) + "\\mirtal.dll";
}

}  // namespace driver
