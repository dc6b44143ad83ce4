#pragma once
// A UI timer placed on a form: while enabled, OnTimer runs on the UI thread
// every Interval milliseconds, guarded by the application's error display.
// It starts disabled; enabling it needs a current Application (the ticks come
// from its message loop, or from the headless application's fake clock).
#include "ui/Control.h"

namespace qv {

class Application;

class Timer : public Control {
 public:
  using Control::Control;
  ~Timer() override;

  int Interval() const { return interval_; }
  // Restarts a running timer with the new interval; 0 stops the ticks.
  void SetInterval(int milliseconds);
  bool TimerEnabled() const { return enabled_; }
  // Throws std::logic_error when there is no Application.
  void SetTimerEnabled(bool enabled);
  // Ticks are really being delivered (enabled, interval above 0).
  bool Running() const { return running_; }

  EventHandler OnTimer;
  // One tick, as the application delivers it.
  void Tick();

 private:
  void Restart();
  void Stop();

  int interval_ = 1000;
  bool enabled_ = false;
  bool running_ = false;
  Application* app_ = nullptr;
  int timerId_ = 0;
};

}  // namespace qv
