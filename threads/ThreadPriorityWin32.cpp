// Windows: a real handle on the thread (GetCurrentThread's is only a
// pseudo-handle that means "the caller"), used with SetThreadPriority.
#include "platform/Win32Api.h"

#include "threads/ThreadPriority.h"

namespace qv {
namespace {
// Gives each level the Win32 thread priority of the same rank; Lower and Higher become
// below-normal and above-normal.
int Win32Priority(ThreadPriority priority) {
  switch (priority) {
    case ThreadPriority::Idle: return THREAD_PRIORITY_IDLE;
    case ThreadPriority::Lowest: return THREAD_PRIORITY_LOWEST;
    case ThreadPriority::Lower: return THREAD_PRIORITY_BELOW_NORMAL;
    case ThreadPriority::Normal: return THREAD_PRIORITY_NORMAL;
    case ThreadPriority::Higher: return THREAD_PRIORITY_ABOVE_NORMAL;
    case ThreadPriority::Highest: return THREAD_PRIORITY_HIGHEST;
    case ThreadPriority::TimeCritical: return THREAD_PRIORITY_TIME_CRITICAL;
  }
  return THREAD_PRIORITY_NORMAL;
}
}  // namespace

NativeThread NativeThread::Current() {
  NativeThread thread;
  HANDLE real = nullptr;
  // DuplicateHandle turns the pseudo-handle into a real one that keeps naming this thread when
  // used from another thread, with just the rights to set and query its priority, and not
  // inheritable; when it fails handle_ stays 0, so Valid is false and SetPriority returns false.
  if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &real,
                      THREAD_SET_INFORMATION | THREAD_QUERY_INFORMATION, FALSE, 0)) {
    thread.handle_ = reinterpret_cast<std::intptr_t>(real);
  }
  return thread;
}

void NativeThread::Release() {
  // Zeroing after the close keeps a later Release, or the destructor of a moved-from object, from
  // closing the same handle again.
  if (handle_ != 0) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = 0;
}

bool NativeThread::SetPriority(ThreadPriority priority) const {
  if (!Valid()) return false;
  return SetThreadPriority(reinterpret_cast<HANDLE>(handle_), Win32Priority(priority)) != FALSE;
}

}  // namespace qv
