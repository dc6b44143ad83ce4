#pragma once
// The name of the temporary file that a whole-file write fills in the
// target's folder before it takes the target's place. Short, so that a path
// near the length limit still has room for it, and new at every call: the
// process id keeps processes apart, a counter the calls of one process.
#include <cstdint>
#include <string>

namespace qv {

std::string TemporarySiblingName(std::uint32_t processId);

// A name can still be taken (left by a process that was ended half-way):
// callers create the file only when it is new, and try this many names.
inline constexpr int kTemporarySiblingAttempts = 16;

}  // namespace qv
