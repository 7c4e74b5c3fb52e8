#pragma once
// The boundary every operation runs behind: memory that runs out is a status like any
// other failure, and no exception leaves an operation.

#include <new>
#include <string>

#include "status.hpp"

namespace pbo {

template <typename Work>
Status RunGuarded(const std::string& path, Work&& work) noexcept {
  try {
    try {
      return work();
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
