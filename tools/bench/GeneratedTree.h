#pragma once
// What the benchmarks share: a generated registry tree shaped like a real
// one (keys in a fan-out of 100 below HKCU\Software\QuorvaneBench, values
// of mixed types spread evenly) and the process's resident memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry/RegistryTypes.h"

namespace qv {
class RegistryBackend;
}

namespace qv::bench {

inline constexpr const char* kBenchPath = "Software\\QuorvaneBench";

// Resident memory after giving freed heap back to the system.
std::size_t ResidentBytes();
// The most resident memory since the start, or since ResetPeakResident.
std::size_t PeakResidentBytes();
// Starts the peak over from the memory resident now (Linux 4.0 and later).
void ResetPeakResident();

// UTF-16LE bytes of an ASCII text, with the terminator unless told not to.
std::vector<std::uint8_t> Utf16(const std::string& ascii, bool terminate = true);

// Key k (1..keys) is a child of key (k-1)/100, key 0 being the bench root.
class TreeGenerator {
 public:
  TreeGenerator(RegistryBackend& registry, std::uint64_t keys, std::uint64_t values)
      : registry_(registry), keys_(keys), values_(values) {}
  void Run();

 private:
  void Fill(KeyHandle handle, std::uint64_t key);

  RegistryBackend& registry_;
  std::uint64_t keys_, values_;
};

}  // namespace qv::bench
