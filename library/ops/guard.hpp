#pragma once
// The boundary every operation runs behind: memory that runs out is a status like any
// other failure, a stop the caller asked for is kInterrupted, and no exception leaves an
// operation.

#include <cstdint>
#include <new>
#include <string>

#include "status.hpp"

namespace pbo {

// Thrown from inside the codec's per-group callbacks, which cannot return a status: it
// unwinds the entry being compressed or decoded (the codec holds nothing but RAII buffers)
// and every object of the operation, whose destructors roll back, up to RunGuarded.
struct OperationInterrupted {};

// Asks the observer every `kStopCheckGroups` groups of an entry: often enough to stop
// within a fraction of a second, rare enough to cost nothing beside the codec's work.
class StopCheck {
 public:
  explicit StopCheck(OperationObserver& observer) noexcept : observer_(observer) {}
  void AfterGroup() {
    if ((++groups_ & (kStopCheckGroups - 1)) == 0 && observer_.StopRequested()) {
      throw OperationInterrupted{};
    }
  }

 private:
  static constexpr std::uint32_t kStopCheckGroups = 1024;
  OperationObserver& observer_;
  std::uint32_t groups_ = 0;
};

template <typename Work>
Status RunGuarded(const std::string& path, Work&& work) noexcept {
  try {
    try {
      return work();
    } catch (const OperationInterrupted&) {
      return Status::Failed(StatusCode::kInterrupted, path);
    } catch (const std::bad_alloc&) {
      return Status::Failed(StatusCode::kOutOfMemory, path);
    } catch (...) {
      return Status::Failed(StatusCode::kUnexpected, path);
    }
  } catch (...) {
    // Even the status could not be made: its text needs memory too.
    Status status;
    status.code = StatusCode::kOutOfMemory;
    return status;
  }
}

}  // namespace pbo
