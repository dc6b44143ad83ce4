/*
 * Builds the benchmark registry tree and reads the process's memory from Linux's /proc. Run
 * creates the bench root below HKEY_CURRENT_USER, and Fill then goes depth first: it writes one
 * key's share of the values before creating its children, and each child's ScopedKey closes that
 * child once its subtree is done. MakeValue derives every value's name, type and bytes from the
 * key number and the value's index alone, so the same counts give the same tree each run.
 */
#include "tools/bench/GeneratedTree.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/registry/RegistryBackend.h"
#include "platform/registry/ScopedKey.h"

namespace qv::bench {

// Resident memory after giving freed heap back to the system.
std::size_t ResidentBytes() {
  // Without the trim, heap the allocator still holds after frees would count as resident; statm's
  // second field is resident pages, and a failed read gives 0.
  malloc_trim(0);
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0, resident = 0;
  if (statm != nullptr) {
    if (std::fscanf(statm, "%lu %lu", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t PeakResidentBytes() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  std::size_t peak = 0;
  char line[256];
  while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr)
    if (std::strncmp(line, "VmHWM:", 6) == 0) peak = std::strtoull(line + 6, nullptr, 10) * 1024;
  if (status != nullptr) std::fclose(status);
  return peak;
}

std::vector<std::uint8_t> Utf16(const std::string& ascii, bool terminate) {
  std::vector<std::uint8_t> bytes;
  for (char c : ascii) {
    bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(0);
  }
  if (terminate) bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

namespace {

constexpr std::uint32_t kFanout = 100;

// Values spread evenly over the keys, in a mix like a real registry's.

constexpr const char* kValueNames[] = {
    "DisplayName", "InstallLocation", "Version", "Flags",       "UninstallString", "Publisher",
    "EstimatedSize", "Language",      "Path",    "Data",        "Options",         "Settings",
    "LastUsed",    "ProductId",       "Icon",    "ModifyPath"};

struct GeneratedValue {
  std::string name;
  std::uint32_t type;
  std::vector<std::uint8_t> data;
};

GeneratedValue MakeValue(std::uint64_t key, std::uint32_t index) {
  // n picks the name (n % 16) and the kind (n % 20); e.g. key 3, index 1: n = 22, so the name is
  // EstimatedSize1 and residue 2 makes it a path string.
  const std::uint64_t n = key * 7 + index;
  GeneratedValue value{std::string(kValueNames[n % 16]) + std::to_string(index), reg::kSz, {}};
  const std::string k = std::to_string(key);
  switch (n % 20) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6:
      value.data = Utf16("C:\\Program Files\\Vendor" + std::to_string(key % 97) + "\\App" + k +
                         "\\bin\\tool.exe");
      break;
    case 7:
      if (index == 0) value.name.clear();  // the default value
      value.data = Utf16("Application " + k);
      break;
    case 8: case 9: case 10: case 11: case 12:
      value.type = reg::kDword;
      value.data = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 0, 0};
      break;
    case 13: case 14:
      value.type = reg::kBinary;
      for (int i = 0; i < 16; ++i) value.data.push_back(static_cast<std::uint8_t>(n * 31 + i));
      break;
    case 15: case 16:
      value.type = reg::kExpandSz;
      value.data = Utf16("%ProgramFiles%\\Vendor" + std::to_string(key % 97) + "\\data");
      break;
    case 17: {
      value.type = reg::kMultiSz;
      value.data = Utf16("first " + k, false);
      const auto second = Utf16("second");
      // A multi-string ends each string with a zero character and the list with one more: "first
      // k" gets its own, "second" comes terminated from Utf16, and the last pair closes the list.
      value.data.insert(value.data.end(), {0, 0});
      value.data.insert(value.data.end(), second.begin(), second.end());
      value.data.insert(value.data.end(), {0, 0});
      break;
    }
    default:
      value.type = reg::kQword;
      for (int i = 0; i < 8; ++i) value.data.push_back(static_cast<std::uint8_t>(n >> (4 * i)));
      break;
  }
  return value;
}

std::string KeyName(std::uint64_t key) {
  char name[16];
  // Zero-padded to seven digits, e.g. key 42 becomes Key0000042.
  std::snprintf(name, sizeof name, "Key%07llu", static_cast<unsigned long long>(key));
  return name;
}

}  // namespace

void TreeGenerator::Run() {
  ScopedKey root(registry_);
  // Key 0 is this root; Fill gives it no values, only children.
  root.Create(RootHandle(RootKey::CurrentUser), kBenchPath, reg::kAllAccess);
  Fill(root.Get(), 0);
}

void TreeGenerator::Fill(KeyHandle handle, std::uint64_t key) {
  if (key > 0) {
    // Values spread evenly over the keys 1..keys_.
    const std::uint64_t first = values_ * (key - 1) / keys_;
    const std::uint64_t last = values_ * key / keys_;
    for (std::uint64_t v = first; v < last; ++v) {
      const GeneratedValue value = MakeValue(key, static_cast<std::uint32_t>(v - first));
      registry_.SetValue(handle, value.name, value.type, value.data);
    }
  }
  // Children of key k are k*100+1 through k*100+100, rising, so the first one beyond keys_ ends
  // the loop; e.g. with keys_ = 150 the root holds 1..100, key 1 holds 101..150, and key 2 holds
  // none.
  for (std::uint64_t child = key * kFanout + 1; child <= key * kFanout + kFanout; ++child) {
    if (child > keys_) break;
    ScopedKey sub(registry_);
    sub.Create(handle, KeyName(child), reg::kAllAccess);
    Fill(sub.Get(), child);
  }
}

void ResetPeakResident() {
  std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
  if (clear == nullptr) return;
  // Writing 5 resets the peak to the memory resident now; when the file cannot be opened the old
  // peak simply stays.
  std::fputs("5", clear);
  std::fclose(clear);
}

}  // namespace qv::bench
