#pragma once
// The slow half of "Build patch": every file of the patch read, to check the project and
// then to build its runner, on a thread of its own, so the window keeps painting and
// shows a bar while a large patch is read.

#include <windows.h>

#include <string>
#include <thread>

#include "maker/project.hpp"
#include "patch_build.hpp"

namespace generator {

// Posted to the window by the task's thread: how far the reading is (wParam: thousandths
// of the patch files' bytes), then once that the work is done.
inline constexpr UINT kBuildProgress = WM_APP + 1;
inline constexpr UINT kBuildDone = WM_APP + 2;
inline constexpr int kProgressRange = 1000;

enum class BuildWork { kCheck, kBuild };

struct BuildOrder {
  BuildWork work = BuildWork::kCheck;
  pbo::maker::PatchProject project;  // as the fields showed it when the build began
  std::wstring projectPath;
  std::wstring output;        // kBuild: the runner to write
  std::wstring templatePath;  // kBuild
};

class BuildTask {
 public:
  // Starts the work; `window` gets kBuildProgress notices and then one kBuildDone.
  BuildTask(HWND window, BuildOrder order);
  // Waits for the thread: the work it does is never left half done.
  ~BuildTask();
  BuildTask(const BuildTask&) = delete;
  BuildTask& operator=(const BuildTask&) = delete;

  const BuildOrder& order() const noexcept { return order_; }
  // What the work found; waits for the thread if it is still running. For kCheck, a
  // project that checks out has neither problems nor a message.
  const BuildResult& Finish();

 private:
  void Run(HWND window);

  BuildOrder order_;
  BuildResult result_;
  int shown_ = -1;  // the bar's position last posted; the task's thread alone uses it
  std::thread thread_;
};

}  // namespace generator
