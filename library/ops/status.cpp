#include "status.hpp"

namespace pbo {

void OperationObserver::OnStage(Stage) {}
void OperationObserver::OnProgress(const ProgressStep&) {}
void OperationObserver::OnProblem(const Status&) {}

}  // namespace pbo
