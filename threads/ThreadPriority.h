#pragma once
// Scheduling priority of the worker threads, and a handle on a running thread
// through which another thread can change it.
#include <cstdint>
#include <utility>

namespace qv {

enum class ThreadPriority { Idle, Lowest, Lower, Normal, Higher, Highest, TimeCritical };

// The thread that called Current(), kept so that its priority can be changed
// from another thread while it runs. Move-only; the default one names no thread.
class NativeThread {
 public:
  NativeThread() = default;
  static NativeThread Current();
  ~NativeThread() { Release(); }
  NativeThread(NativeThread&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}
  NativeThread& operator=(NativeThread&& other) noexcept {
    if (this != &other) {
      Release();
      handle_ = std::exchange(other.handle_, 0);
    }
    return *this;
  }
  NativeThread(const NativeThread&) = delete;
  NativeThread& operator=(const NativeThread&) = delete;

  bool Valid() const { return handle_ != 0; }
  // A hint to the scheduler: returns false, leaving the priority as it was,
  // when the system refuses it (on Linux an unprivileged process may lower a
  // thread's priority but not raise it again) or there is no thread.
  bool SetPriority(ThreadPriority priority) const;

 private:
  void Release();  // closes the handle, if the system has one to close
  std::intptr_t handle_ = 0;  // a thread HANDLE on Windows, the kernel thread id elsewhere
};

}  // namespace qv
