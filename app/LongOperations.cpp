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

LongOperations::Subscription LongOperations::Subscribe(std::function<void(LongOperation)> observer) {
  const int id = nextObserverId_++;
  observers_.emplace(id, std::move(observer));
  return Subscription(*this, id);
}

void LongOperations::Notify() {
  std::vector<int> ids;
  for (const auto& entry : observers_) ids.push_back(entry.first);
  // An observer may end its own or another subscription while it runs.
  for (int id : ids) {
    const auto found = observers_.find(id);
    if (found == observers_.end()) continue;
    const auto observer = found->second;
    observer(running_);
  }
}

LongOperations::Subscription::Subscription(LongOperations& owner, int id)
    : owner_(&owner), ownerAlive_(owner.alive_), id_(id) {}

LongOperations::Subscription::Subscription(Subscription&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), ownerAlive_(std::move(other.ownerAlive_)),
      id_(other.id_) {}

LongOperations::Subscription& LongOperations::Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    Cancel();
    owner_ = std::exchange(other.owner_, nullptr);
    ownerAlive_ = std::move(other.ownerAlive_);
    id_ = other.id_;
  }
  return *this;
}

LongOperations::Subscription::~Subscription() { Cancel(); }

void LongOperations::Subscription::Cancel() {
  if (owner_ != nullptr && !ownerAlive_.expired()) owner_->observers_.erase(id_);
  owner_ = nullptr;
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
