// POSIX: a thread's priority is its nice value, set through its kernel thread id.
#include "threads/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qv {
namespace {
// Lower nice values get more CPU: Idle takes 19, the weakest Linux allows, and TimeCritical takes
// -20, the strongest, while Normal is 0, the default.
int NiceValue(ThreadPriority priority) {
  switch (priority) {
    case ThreadPriority::Idle: return 19;
    case ThreadPriority::Lowest: return 10;
    case ThreadPriority::Lower: return 5;
    case ThreadPriority::Normal: return 0;
    case ThreadPriority::Higher: return -5;
    case ThreadPriority::Highest: return -10;
    case ThreadPriority::TimeCritical: return -20;
  }
  // Reached only for a value outside the enumerators, since every case returns; such a value is
  // treated as Normal.
  return 0;
}
}  // namespace

NativeThread NativeThread::Current() {
  NativeThread thread;
  // The kernel thread id names this one thread, so setpriority with PRIO_PROCESS on it changes
  // this thread and not the whole process.
  thread.handle_ = static_cast<std::intptr_t>(syscall(SYS_gettid));
  return thread;
}

void NativeThread::Release() { handle_ = 0; }

bool NativeThread::SetPriority(ThreadPriority priority) const {
  if (!Valid()) return false;
  return setpriority(PRIO_PROCESS, static_cast<id_t>(handle_), NiceValue(priority)) == 0;
}

}  // namespace qv
