// Loads one RCDATA resource of its own through the system and exits with a code made from
// its bytes, so a test can tell that a program file we wrote is one the loader runs and
// finds its resources in. Argument: the resource's name, or "#n" for a number.
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int kMissing = 254;

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    return kMissing;
  }
  const std::wstring name = argv[1];
  const wchar_t* id = name.c_str();
  if (name.size() > 1 && name[0] == L'#') {
    id = MAKEINTRESOURCEW(std::wcstoul(name.c_str() + 1, nullptr, 10));
  }
  HRSRC found = FindResourceW(nullptr, id, MAKEINTRESOURCEW(10));
  if (found == nullptr) {
    return kMissing;
  }
  const DWORD size = SizeofResource(nullptr, found);
  HGLOBAL loaded = LoadResource(nullptr, found);
  const auto* bytes = static_cast<const unsigned char*>(LockResource(loaded));
  if (bytes == nullptr && size != 0) {
    return kMissing;
  }
  // The test computes the same: a small hash of the size and the bytes, 1 to 250.
  unsigned code = size;
  for (DWORD i = 0; i < size; ++i) {
    code = code * 31 + bytes[i];
  }
  return static_cast<int>(code % 250 + 1);
}
