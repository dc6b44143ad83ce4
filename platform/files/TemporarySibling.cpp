/*
 * Writes the process id and a serial from a process-wide atomic counter in hex, so concurrent
 * calls get distinct serials.
 */
#include "platform/files/TemporarySibling.h"

#include <atomic>
#include <cstdio>

namespace qv {

std::string TemporarySiblingName(std::uint32_t processId) {
  static std::atomic<std::uint32_t> serial{0};
  char name[32];
  std::snprintf(name, sizeof name, "~qv%x-%x.tmp", static_cast<unsigned>(processId),
                static_cast<unsigned>(serial.fetch_add(1)));
  return name;
}

}  // namespace qv
