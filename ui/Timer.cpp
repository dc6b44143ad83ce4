/*
 * Keeps a Timer's enabled flag and interval in step with a timer registered at the current
 * Application. Each change to either drops any running registration and, when the timer is enabled
 * with a positive interval, starts a fresh one whose ticks call Tick.
 */
#include "ui/Timer.h"

#include <stdexcept>

#include "ui/Application.h"

namespace qv {

Timer::~Timer() { Stop(); }

void Timer::SetInterval(int milliseconds) {
  if (milliseconds < 0) throw std::invalid_argument("negative timer interval");
  if (interval_ == milliseconds) return;
  interval_ = milliseconds;
  Restart();
  Notify(Change::State);
}

void Timer::SetTimerEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  if (enabled) Application::Current();  // fails before any state changes
  enabled_ = enabled;
  Restart();
  Notify(Change::State);
}

void Timer::Tick() {
  if (OnTimer) OnTimer();
}

void Timer::Restart() {
  Stop();
  // An interval of 0 leaves the timer enabled but not running, so Running() reports false.
  if (!enabled_ || interval_ <= 0) return;
  app_ = &Application::Current();
  timerId_ = app_->StartTimer(interval_, [this] { Tick(); });
  running_ = true;
}

void Timer::Stop() {
  if (!running_) return;
  // The application that delivered the ticks may be gone already.
  if (Application::CurrentOrNull() == app_) app_->StopTimer(timerId_);
  running_ = false;
  app_ = nullptr;
}

}  // namespace qv
