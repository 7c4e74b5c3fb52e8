#include "build_task.hpp"

#include <new>
#include <utility>

namespace generator {

BuildTask::BuildTask(HWND window, BuildOrder order) : order_(std::move(order)) {
  thread_ = std::thread([this, window] { Run(window); });
}

BuildTask::~BuildTask() {
  if (thread_.joinable()) thread_.join();
}

const BuildResult& BuildTask::Finish() {
  if (thread_.joinable()) thread_.join();
  return result_;
}

void BuildTask::Run(HWND window) {
  // One notice per thousandth at most: the window repaints its bar for each.
  const ReadNotice onRead = [this, window](std::uint64_t read, std::uint64_t total) {
    const int position =
        total == 0 ? kProgressRange : static_cast<int>(read * kProgressRange / total);
    if (position == shown_) return;
    shown_ = position;
    PostMessageW(window, kBuildProgress, static_cast<WPARAM>(position), 0);
  };
  try {
    if (order_.work == BuildWork::kCheck) {
      result_.problems = CheckProject(order_.project, order_.projectPath, result_.message, onRead);
    } else {
      result_ = BuildPatch(order_.project, order_.projectPath, order_.templatePath, order_.output,
                           onRead);
    }
  } catch (const std::bad_alloc&) {
    // Every patch file is held in memory until the runner is written: nothing is written
    // before that.
    result_ = {};
    result_.message = L"There is not enough memory to hold the patch's files; nothing was written.";
  }
  PostMessageW(window, kBuildDone, 0, 0);
}

}  // namespace generator
