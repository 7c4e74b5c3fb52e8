/*
 * Builds failure statuses and supplies the observer's do-nothing defaults, so a caller overrides
 * just what it needs.
 */
#include "status.hpp"

#include <utility>

namespace pbo {

Status Status::Failed(StatusCode code, std::string path, std::string reason) {
  Status status;
  status.code = code;
  status.path = std::move(path);
  status.reason = std::move(reason);
  return status;
}

void OperationObserver::OnStage(Stage) {}
void OperationObserver::OnProgress(const ProgressStep&) {}
void OperationObserver::OnProblem(const Status&) {}
// Without an override the run is never interrupted.
bool OperationObserver::StopRequested() {
  return false;
}

}  // namespace pbo
