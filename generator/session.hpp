#pragma once
// What the generator's window holds besides its fields: where the project lives, its
// targets, whether it changed since it was saved, and the runner last built.

#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "build_task.hpp"
#include "maker/project.hpp"

namespace generator {

struct BitmapDeleter {
  void operator()(HBITMAP bitmap) const noexcept { DeleteObject(bitmap); }
};
using UniqueBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;

struct Session {
  std::wstring path;  // the project file; empty: never saved
  // The folder of the last file or folder chosen: where an untitled project's choosers
  // start. Empty: none chosen yet (they start at the current folder).
  std::wstring lastFolder;
  std::vector<pbo::maker::ProjectTarget> targets;
  bool changed = false;
  // Set while the program itself fills the fields: their change notices are not edits.
  bool filling = false;
  std::wstring built;   // the runner last built; empty: none since the project was opened
  UniqueBitmap banner;  // the picture the banner preview shows
  // The build's reading, while it runs: the window takes no command meanwhile.
  std::unique_ptr<BuildTask> task;
};

}  // namespace generator
