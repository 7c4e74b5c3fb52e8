// Marker program for the hyperlink tests: writes "started" to the file named by the
// CONTROLS_LINK_MARKER environment variable, which it inherits from the test.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char path[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableA("CONTROLS_LINK_MARKER", path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 2;
  HANDLE file =
      CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  static constexpr char kText[] = "started\n";
  DWORD written = 0;
  WriteFile(file, kText, sizeof(kText) - 1, &written, nullptr);
  CloseHandle(file);
  return 0;
}
