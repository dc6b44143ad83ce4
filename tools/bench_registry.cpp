// bench_registry: the in-memory registry at scale. Generates a tree of keys
// with values of mixed types, then measures in one run:
//   - .reg save and load, in MB/s of file, against the plain I/O limit of
//     this machine measured the same way (one write of a buffer of the same
//     size for save, one plain read of the same file for load);
//   - a full walk through RegistryAccessor, in keys/s;
//   - resident memory of the loaded tree per key, against the file size.
// Goals: load and save >= 25% of the plain I/O rate; memory <= file size.
// Each timed step runs --repeat times (default 3) and counts its best run, so
// a burst of other work on the machine does not skew a ratio.
//
//   bench_registry [--keys N] [--values N] [--dir DIR] [--repeat N] [--keep 1] [--save-only 1]
// (--keep 1 leaves DIR/bench_registry.reg behind, for profiling the load;
// --save-only 1 stops after the save, for profiling or timing it alone.)
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/ScopedKey.h"
#include "platform/Platform.h"
#include "platform/regfile/RegFile.h"
#include "platform/registry/uRegistry.h"
#include "tools/bench/GeneratedTree.h"

namespace {

namespace reg = qv::reg;
using qv::bench::kBenchPath;
using qv::bench::PeakResidentBytes;
using qv::bench::ResidentBytes;
using qv::bench::TreeGenerator;
using Clock = std::chrono::steady_clock;
constexpr double kMB = 1024.0 * 1024.0;
constexpr const char* kBenchKey = "HKEY_CURRENT_USER\\Software\\QuorvaneBench";

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

int repeat = 3;

// The shortest of `repeat` runs of step, which returns its own seconds.
double Best(const std::function<double()>& step) {
  double best = step();
  for (int i = 1; i < repeat; ++i) best = std::min(best, step());
  return best;
}

// ---------------------------------------------------------------------------
// The plain I/O limits.

double PlainWriteSeconds(const std::string& path, std::size_t size) {
  std::string buffer(size, 'x');  // filled before the clock starts
  const auto start = Clock::now();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(buffer.data(), 1, size, file) != size) std::exit(1);
  std::fclose(file);
  const double seconds = Seconds(start);
  std::remove(path.c_str());
  return seconds;
}

double PlainReadSeconds(const std::string& path, std::size_t size) {
  const auto start = Clock::now();
  std::string buffer(size, '\0');
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr || std::fread(buffer.data(), 1, size, file) != size) std::exit(1);
  std::fclose(file);
  return Seconds(start);
}

std::size_t FileSize(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return 0;
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fclose(file);
  return static_cast<std::size_t>(size);
}

// ---------------------------------------------------------------------------
// The walk: what a scan does with every key.

struct WalkCount {
  std::uint64_t keys = 0;
  std::uint64_t values = 0;
};

void Walk(const std::string& path, WalkCount& count) {
  qv::RegistryAccessor accessor(qv::ReadAccess);
  if (!accessor.Open(path, false)) return;
  ++count.keys;
  std::vector<std::string> names;
  accessor.ValueNames(names);
  for (const std::string& name : names) {
    ++count.values;
    switch (accessor.ValueKind(name)) {
      case qv::RegistryValueKind::Text:
      case qv::RegistryValueKind::ExpandText: accessor.ReadText(name); break;
      case qv::RegistryValueKind::Number: accessor.ReadNumber(name); break;
      default: accessor.ValueSize(name); break;
    }
  }
  accessor.SubkeyNames(names);
  accessor.Close();
  for (const std::string& name : names) Walk(path + "\\" + name, count);
}

// A key with tens of thousands of values, each read by name as a scan does:
// quadratic if a lookup by name were linear.
double WideKeySeconds(std::size_t valueCount) {
  qv::MemoryRegistry registry;
  qv::ScopedPlatform platform(qv::PlatformServices{.registry = &registry});
  qv::RegistryAccessor accessor(qv::FullAccess);
  accessor.Open("\\Software\\QuorvaneBench\\SharedDlls", true);
  for (std::size_t i = 0; i < valueCount; ++i)
    accessor.WriteNumber("C:\\Program Files\\App\\lib" + std::to_string(i) + ".dll", 1);
  return Best([&accessor] {
    const auto start = Clock::now();
    std::vector<std::string> names;
    accessor.ValueNames(names);
    for (const std::string& name : names) accessor.ReadNumber(name);
    return Seconds(start);
  });
}

void Ratio(const char* what, double rate, double limit, const char* unit) {
  std::printf("%-28s %10.1f %s   limit %10.1f %s   ratio %5.1f%%   (goal >= 25%%)\n", what,
              rate, unit, limit, unit, 100.0 * rate / limit);
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t keys = 1000000, values = 3000000;
  std::string dir = ".";
  bool keep = false, saveOnly = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--keys") keys = std::strtoull(argv[i + 1], nullptr, 10);
    else if (option == "--values") values = std::strtoull(argv[i + 1], nullptr, 10);
    else if (option == "--dir") dir = argv[i + 1];
    else if (option == "--keep") keep = std::string(argv[i + 1]) == "1";
    else if (option == "--save-only") saveOnly = std::string(argv[i + 1]) == "1";
    else if (option == "--repeat") repeat = std::max(1, std::atoi(argv[i + 1]));
  }
  const std::string file = dir + "/bench_registry.reg";
  const std::string scratch = dir + "/bench_registry.write";

  std::printf("tree: %llu keys, %llu values below %s\n", static_cast<unsigned long long>(keys),
              static_cast<unsigned long long>(values), kBenchKey);

  // Generate and save.
  double saveSeconds = 0;
  {
    qv::MemoryRegistry generated;
    auto start = Clock::now();
    TreeGenerator(generated, keys, values).Run();
    std::printf("generate                     %10.2f s\n", Seconds(start));
    saveSeconds = Best([&] {
      std::remove(file.c_str());
      const auto saveStart = Clock::now();
      if (!qv::ExportRegFile(generated, file, {kBenchKey})) {
        std::fprintf(stderr, "bench_registry: cannot write %s\n", file.c_str());
        std::exit(1);
      }
      return Seconds(saveStart);
    });
  }
  malloc_trim(0);  // as below: the generated tree is gone
  const std::size_t fileSize = FileSize(file);
  const double writeSeconds = Best([&] { return PlainWriteSeconds(scratch, fileSize); });
  std::printf("file                         %10.1f MB (UTF-16)\n", fileSize / kMB);
  Ratio("save (.reg export + write)", fileSize / kMB / saveSeconds, fileSize / kMB / writeSeconds,
        "MB/s");
  if (saveOnly) {
    if (!keep) std::remove(file.c_str());
    return 0;
  }

  // Load.
  const double readSeconds = Best([&] { return PlainReadSeconds(file, fileSize); });
  const auto load = [&file](qv::MemoryRegistry& registry) {
    const auto start = Clock::now();
    try {
      qv::ImportRegFile(registry, file);
    } catch (const qv::RegFileError& error) {
      std::fprintf(stderr, "bench_registry: %s\n", error.what());
      std::exit(1);
    }
    return Seconds(start);
  };
  const double loadSeconds = Best([&] {
    double seconds = 0;
    {
      qv::MemoryRegistry scratchRegistry;
      seconds = load(scratchRegistry);
    }
    // The freed tree's chunks would otherwise be consolidated during the
    // next timed load: that cost belongs to freeing, not to loading.
    malloc_trim(0);
    return seconds;
  });
  const std::size_t residentBefore = ResidentBytes();
  qv::MemoryRegistry loaded;
  load(loaded);
  const std::size_t treeBytes = ResidentBytes() - residentBefore;
  Ratio("load (read + .reg import)", fileSize / kMB / loadSeconds, fileSize / kMB / readSeconds,
        "MB/s");

  // Walk.
  WalkCount count;
  {
    qv::ScopedPlatform platform(qv::PlatformServices{.registry = &loaded});
    const double seconds = Best([&count] {
      count = WalkCount{};
      const auto start = Clock::now();
      Walk(std::string("\\") + kBenchPath, count);
      return Seconds(start);
    });
    std::printf("walk (RegistryAccessor)      %10.0f keys/s  (%llu keys, %llu values read, %.2f s)\n",
                count.keys / seconds, static_cast<unsigned long long>(count.keys),
                static_cast<unsigned long long>(count.values), seconds);
  }
  constexpr std::size_t kWideValues = 50000;
  std::printf("wide key (%zu values)     %10.0f values/s read by name\n", kWideValues,
              kWideValues / WideKeySeconds(kWideValues));
  std::printf("memory of the loaded tree    %10.1f MB   %6.0f bytes/key   %5.1f%% of the file"
              "   (goal <= 100%%)\n",
              treeBytes / kMB, static_cast<double>(treeBytes) / keys, 100.0 * treeBytes / fileSize);
  std::printf("peak resident                %10.1f MB\n", PeakResidentBytes() / kMB);
  if (!keep) std::remove(file.c_str());
  if (count.keys != keys + 1 || count.values != values) {
    std::fprintf(stderr, "bench_registry: the loaded tree differs from the generated one\n");
    return 1;
  }
  return 0;
}
