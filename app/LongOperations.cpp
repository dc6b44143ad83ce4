#include "app/LongOperations.h"

#include <stdexcept>

#include "ui/Application.h"

namespace qv {

LongOperations::Run::~Run() {
  if (owner_ != nullptr) owner_->End();
}

std::optional<LongOperations::Run> LongOperations::TryBegin(LongOperation operation) {
  if (operation == LongOperation::None) throw std::invalid_argument("no operation to begin");
  if (Busy()) return std::nullopt;
  running_ = operation;
  Notify();
  return Run(this);
}

void LongOperations::End() {
  running_ = LongOperation::None;
  Notify();
  if (!waiting_.empty()) ScheduleWaiting();
}

void LongOperations::RunWhenFree(std::function<void()> action) {
  if (!Busy() && waiting_.empty()) {
    action();
    return;
  }
  waiting_.push_back(std::move(action));
}

void LongOperations::Subscribe(std::function<void(LongOperation)> observer) {
  observers_.push_back(std::move(observer));
}

void LongOperations::Notify() {
  for (const auto& observer : observers_) observer(running_);
}

void LongOperations::ScheduleWaiting() {
  if (scheduled_) return;
  scheduled_ = true;
  // Not from here: the operation that just ended is still unwinding (its
  // handler, perhaps its message box), and the next one must not run inside it.
  auto step = [this, alive = std::weak_ptr<int>(alive_)] {
    if (alive.expired()) return;
    scheduled_ = false;
    RunWaiting();
  };
  Application* application = Application::CurrentOrNull();
  if (application == nullptr) {
    scheduled_ = false;  // no message loop: they wait for the next end
    return;
  }
  application->Post(std::move(step));
}

void LongOperations::RunWaiting() {
  if (Busy() || waiting_.empty()) return;  // the next end hands it on
  std::function<void()> action = std::move(waiting_.front());
  waiting_.pop_front();
  action();
  if (!Busy() && !waiting_.empty()) ScheduleWaiting();
}

}  // namespace qv
