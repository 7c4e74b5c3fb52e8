/*
 * Checks what was dropped on the window and hands a single project file on to OpenGivenProject.
 * Number, folder and name are tested first, and the question about unsaved changes comes last, so
 * a drop refused by those tests asks nothing. Such a refusal leaves the project as it was and puts
 * its reason in the summary line.
 */
#include "drop_commands.hpp"

#include <string>
#include <vector>

#include "file_commands.hpp"
#include "generator_ids.h"
#include "wide_text.hpp"

namespace generator {
namespace {

// The drop's memory belongs to its receiver, which gives it back however it leaves.
class DropFinisher {
 public:
  explicit DropFinisher(HDROP drop) : drop_(drop) {}
  ~DropFinisher() { DragFinish(drop_); }
  DropFinisher(const DropFinisher&) = delete;
  DropFinisher& operator=(const DropFinisher&) = delete;

 private:
  HDROP drop_;
};

// The first call gives the length without the terminating null, hence the extra character of room.
// Empty when the shell gives no name.
std::wstring DroppedPath(HDROP drop, UINT index) {
  const UINT length = DragQueryFileW(drop, index, nullptr, 0);
  if (length == 0) return {};
  std::vector<wchar_t> path(static_cast<std::size_t>(length) + 1, L'\0');
  const UINT got = DragQueryFileW(drop, index, path.data(), length + 1);
  return std::wstring(path.data(), got);
}

// The last dot or slash must be a dot, so "C:\v1.toml\readme" stops at its backslash and fails;
// "C:\mods\Patch.TOML" passes, as case is ignored.
bool IsProjectName(const std::wstring& path) {
  const std::size_t dot = path.find_last_of(L".\\/");
  return dot != std::wstring::npos && path[dot] == L'.' &&
         CompareStringOrdinal(path.c_str() + dot, -1, L".toml", -1, TRUE) == CSTR_EQUAL;
}

void Summarize(HWND window, const std::wstring& text) {
  SetWindowTextTo(GetDlgItem(window, IDC_SUMMARY), text);
}

}  // namespace

void FilesDropped(HWND window, Session& session, HDROP drop) {
  const DropFinisher finisher(drop);
  // Nothing changes while a build's thread reads the project it was given.
  if (session.task) return;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  if (count == 0) {
    Summarize(window, L"Not opened: the drop named no file.");
    return;
  }
  if (count != 1) {
    Summarize(window, L"Not opened: " + std::to_wstring(count) +
                          L" files were dropped; drop one project file (.toml) to open it.");
    return;
  }
  const std::wstring path = DroppedPath(drop, 0);
  // Tested before the name, so a folder called "x.toml" is refused as a folder. Attributes that
  // cannot be read refuse nothing here.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    Summarize(window, L"Not opened: " + path +
                          L" is a folder; drop a project file (.toml), or choose a folder "
                          L"with a Browse button.");
    return;
  }
  if (!IsProjectName(path)) {
    Summarize(window,
              L"Not opened: " + path + L" is not a project file; drop a project file (.toml).");
    return;
  }
  if (!MayDropProject(window, session)) return;
  OpenGivenProject(window, session, path);
}

}  // namespace generator
