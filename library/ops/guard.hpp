#pragma once
// The boundary every operation runs behind: memory that runs out is reported like any
// other failure (an error box, then false), and no exception leaves an operation.

#include <new>
#include <string>

#include "platform.hpp"
#include "report.hpp"

namespace pbo {

template <typename Work>
bool RunGuarded(Reporter& reporter, const std::string& path, Work&& work) noexcept {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    try {
      reporter.ShowError(FailureText("Not enough memory", path));
    } catch (...) {
    }
    return false;
  } catch (...) {
    try {
      reporter.ShowError(FailureText("Unexpected failure", path));
    } catch (...) {
    }
    return false;
  }
}

}  // namespace pbo
