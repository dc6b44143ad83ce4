// bench_scan: the program's scan at machine scale. Generates an in-memory
// registry shaped like a real machine's (classes and extensions, CLSIDs with
// servers, uninstall entries, services, shared DLLs, run entries, vendor
// software keys), with file paths of which half exist in a mapped folder
// tree; then times, in one run:
//   - the scan: the real Start Scan of the Scan page with every registered
//     routine, headless;
//   - the raw walk: the same keys enumerated, the same values read and the
//     same paths tested through the program's own accessor and file tests,
//     with no routine logic;
//   - the plain limit: the same keys walked with plain calls on the
//     in-memory registry and the same paths tested with one stat(2) each on
//     host paths resolved before timing: what no scan can beat.
// Goal: scan <= 2 x the plain limit (and <= 1.5 x the raw walk).
//
//   bench_scan [--keys N] [--dir DIR]
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Startup.h"
#include "platform/locale/FixedLocale.h"
#include "platform/files/MappedFileSystem.h"
#include "platform/shell/MappedShell.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/ScopedKey.h"
#include "platform/Platform.h"
#include "platform/processes/ProgramTable.h"
#include "platform/text/TextEncoding.h"
#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"
#include "ui/HeadlessApplication.h"

namespace {

using Clock = std::chrono::steady_clock;
using qv::RootKey;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Writes keys and values straight through the backend (no accessor), fast.
class Generator {
 public:
  explicit Generator(qv::MemoryRegistry& registry) : registry_(registry), open_(registry) {}

  void Text(RootKey root, const std::string& path, const std::string& name, const std::string& text) {
    Set(root, path, name, qv::reg::kSz, qv::ToRegSzBytes(text));
  }
  void Number(RootKey root, const std::string& path, const std::string& name, std::uint32_t n) {
    Set(root, path, name, qv::reg::kDword,
        {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
         static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)});
  }
  void Key(RootKey root, const std::string& path) { Handle(root, path); }
  long keys = 0;

 private:
  // The key written last stays open: values come in runs per key.
  qv::KeyHandle Handle(RootKey root, const std::string& path) {
    const std::string id = std::to_string(static_cast<std::uint32_t>(root)) + path;
    if (open_.IsOpen() && openId_ == id) return open_.Get();
    open_.Close();
    open_.Create(qv::RootHandle(root), path, qv::reg::kAllAccess);
    openId_ = id;
    ++keys;
    return open_.Get();
  }
  void Set(RootKey root, const std::string& path, const std::string& name, std::uint32_t type,
           const std::vector<std::uint8_t>& data) {
    registry_.SetValue(Handle(root, path), name, type, data);
  }

  qv::MemoryRegistry& registry_;
  qv::ScopedKey open_;
  std::string openId_;
};

std::string Hex(long n, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*lX", width, n);
  return text;
}

std::string Guid(long n) { return "{" + Hex(n, 8) + "-1111-2222-3333-" + Hex(n * 7, 12) + "}"; }

// Half of the files exist: even numbers.
std::string FilePath(long n) { return "C:\\Program Files\\Vendor" + std::to_string(n % 500) + "\\file" + std::to_string(n) + ".dll"; }

void MakeFiles(const std::filesystem::path& drive, long count) {
  for (long n = 0; n < count; ++n) {
    const std::filesystem::path folder = drive / "Program Files" / ("Vendor" + std::to_string(n % 500));
    if (n < 500) std::filesystem::create_directories(folder);
    if (n % 2 == 0) std::ofstream(folder / ("file" + std::to_string(n) + ".dll"));
  }
}

void Generate(Generator& g, long scale) {
  const long classes = scale * 30 / 100;  // CLSID + InprocServer32: 2 keys each
  for (long n = 0; n < classes; ++n) {
    const std::string key = "CLSID\\" + Guid(n);
    g.Text(RootKey::ClassesRoot, key, "", "Class " + std::to_string(n));
    g.Text(RootKey::ClassesRoot, key + "\\InprocServer32", "", FilePath(n));
    g.Text(RootKey::ClassesRoot, key + "\\InprocServer32", "ThreadingModel", "Apartment");
  }
  const long progIds = scale * 10 / 100;  // ProgID + CLSID subkey, extension
  for (long n = 0; n < progIds; ++n) {
    const std::string progId = "Vendor.Class" + std::to_string(n);
    g.Text(RootKey::ClassesRoot, progId, "", "Document " + std::to_string(n));
    g.Text(RootKey::ClassesRoot, progId + "\\CLSID", "", Guid(n * 3));
    g.Text(RootKey::ClassesRoot, ".e" + std::to_string(n), "", progId);
  }
  const std::string uninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\App";
  for (long n = 0; n < scale * 3 / 100; ++n) {
    const std::string key = uninstall + std::to_string(n);
    g.Text(RootKey::LocalMachine, key, "DisplayName", "Application " + std::to_string(n));
    g.Text(RootKey::LocalMachine, key, "UninstallString", "\"" + FilePath(n) + "\" /uninstall");
    g.Text(RootKey::LocalMachine, key, "DisplayIcon", FilePath(n + 1) + ",0");
  }
  for (long n = 0; n < scale * 2 / 100; ++n) {
    const std::string key = "SYSTEM\\CurrentControlSet\\Services\\Svc" + std::to_string(n);
    g.Number(RootKey::LocalMachine, key, "Type", 16);
    g.Text(RootKey::LocalMachine, key, "ImagePath", "\"" + FilePath(n) + "\" -service");
  }
  for (long n = 0; n < scale / 100; ++n) {
    g.Number(RootKey::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls",
             FilePath(n), 1);
    g.Text(RootKey::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
           "Run" + std::to_string(n), "\"" + FilePath(n) + "\" /tray");
    g.Text(RootKey::LocalMachine,
           "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\app" + std::to_string(n) + ".exe",
           "", FilePath(n));
  }
  for (long n = 0; g.keys < scale; ++n) {
    const std::string key = "Software\\Vendor" + std::to_string(n % 2000) + "\\Product" +
                            std::to_string(n / 2000) + "\\Settings";
    g.Number(RootKey::CurrentUser, key, "Window", static_cast<std::uint32_t>(n));
    g.Text(RootKey::CurrentUser, key, "Recent", FilePath(n));
  }
}

// The raw walk: the keys the routines walk, to the depth they walk them,
// enumerated; every value read; every text that names a drive path tested.
// No routine logic.
long RawWalk(RootKey root, const std::string& path, int depth,
             const std::function<void(const std::string&)>& testPath) {
  qv::RegistryAccessor accessor(qv::ReadAccess);
  accessor.SetRoot(root);
  if (!accessor.Open(path.empty() ? "\\" : "\\" + path, false)) return 0;
  long keys = 1;
  std::vector<std::string> values;
  accessor.ValueNames(values);
  for (const std::string& name : values) {
    if (accessor.ValueKind(name) != qv::RegistryValueKind::Text) continue;
    const std::string text = accessor.ReadText(name);
    if (text.size() > 2 && (text[1] == ':' || text[0] == '"')) testPath(text);
  }
  std::vector<std::string> subkeys;
  accessor.SubkeyNames(subkeys);
  accessor.Close();
  if (depth == 0) return keys;
  for (const std::string& name : subkeys)
    keys += RawWalk(root, path.empty() ? name : path + "\\" + name, depth - 1, testPath);
  return keys;
}

// The plain limit's walk: keys opened below their parent's handle, values
// enumerated and read, straight on the registry.
long PlainWalk(qv::RegistryBackend& registry, qv::KeyHandle base, const std::string& path,
               int depth) {
  qv::KeyHandle key{};
  if (registry.OpenKey(base, path, qv::reg::kRead, &key) != 0) return 0;
  long keys = 1;
  std::string name;
  std::vector<std::uint8_t> data;
  std::uint32_t type = 0, size = 0;
  for (std::uint32_t i = 0; registry.EnumValue(key, i, &name) == 0; ++i)
    registry.QueryValue(key, name, &type, &data, &size);
  std::vector<std::string> subkeys;
  for (std::uint32_t i = 0; registry.EnumKey(key, i, &name) == 0; ++i) subkeys.push_back(name);
  if (depth > 0)
    for (const std::string& subkey : subkeys) keys += PlainWalk(registry, key, subkey, depth - 1);
  registry.CloseKey(key);
  return keys;
}

struct Walk {
  RootKey root;
  const char* path;
  int depth;
};
constexpr int kWhole = 1000;
// The keys the routines walk, to the depth they walk them.
const Walk kWalks[] = {
    {RootKey::ClassesRoot, "", 2},                // program identifiers and their classes
    {RootKey::ClassesRoot, "CLSID", 2},           // class registrations and their servers
    {RootKey::ClassesRoot, "", 1},                // the classes root's own keys
    {RootKey::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", kWhole},
    {RootKey::LocalMachine, "SYSTEM\\CurrentControlSet\\Services", 1},
    {RootKey::CurrentUser, "Software", kWhole},  // software keys and their trees
};

// The host paths the raw walk tests, resolved through the mapped drives
// (a path whose folder is missing gets one that cannot exist).
std::vector<std::string> HostPathsTested(qv::MappedFileSystem& files,
                                         const std::filesystem::path& drive) {
  std::vector<std::string> paths;
  auto collect = [&](const std::string& text) {
    const std::string file = files.ExpandEnvironment(qv::CommandLineToFilePath(text));
    const auto host = files.HostPath(file);
    paths.push_back(host ? host->string() : (drive / "missing folder" / "missing").string());
  };
  for (const Walk& walk : kWalks) RawWalk(walk.root, walk.path, walk.depth, collect);
  return paths;
}

}  // namespace

int main(int argc, char** argv) {
  long scale = 1000000;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "quorvane-bench-scan";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--keys") scale = std::atol(argv[i + 1]);
    if (option == "--dir") dir = argv[i + 1];
  }
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "c");

  qv::MemoryRegistry registry;
  qv::MappedFileSystem files;
  files.MapDrive('C', dir / "c");
  qv::MappedShell shell(files);
  qv::FixedLocale locale;
  qv::ProgramTable programs;
  qv::HeadlessApplication app;
  qv::PlatformServices services;
  services.registry = &registry;
  services.files = &files;
  services.processes = &programs;
  services.shell = &shell;
  services.locale = &locale;
  qv::ScopedPlatform platform(services);

  auto started = Clock::now();
  {
    Generator generator(registry);
    Generate(generator, scale);
    std::printf("generated %ld keys in %.1f s\n", generator.keys, Seconds(started));
  }
  started = Clock::now();
  MakeFiles(dir / "c", scale * 30 / 100 + 2);  // every number a path is made of
  std::printf("made the file tree in %.1f s\n", Seconds(started));

  qv::InitializeProgram();
  qv::PrepareSettings();
  std::unique_ptr<qv::TMainForm> window = qv::CreateMainWindow(app, "");
  started = Clock::now();
  window->scan.btnStartScanClick();
  const double scan = Seconds(started);
  std::printf("scan: %.2f s, %d findings, %zu routines\n", scan, window->scan.lvScanResult.Count(),
              qv::RoutineList().size());

  started = Clock::now();
  long walked = 0;
  auto testPath = [](const std::string& text) { qv::PathExists(text, false); };
  for (const Walk& walk : kWalks) walked += RawWalk(walk.root, walk.path, walk.depth, testPath);
  const double raw = Seconds(started);
  std::printf("raw walk: %.2f s over %ld keys\n", raw, walked);

  const std::vector<std::string> hostPaths = HostPathsTested(files, dir / "c");
  started = Clock::now();
  long plainKeys = 0;
  for (const Walk& walk : kWalks)
    plainKeys += PlainWalk(registry, qv::RootHandle(walk.root), walk.path, walk.depth);
  const double plainWalk = Seconds(started);
  long present = 0;
  struct stat status;
  for (const std::string& path : hostPaths) present += ::stat(path.c_str(), &status) == 0;
  const double plain = Seconds(started);
  std::printf("plain limit: %.2f s (%.2f s walking %ld keys, %.2f s for %zu stat calls, %ld present)\n",
              plain, plainWalk, plainKeys, plain - plainWalk, hostPaths.size(), present);
  std::printf("scan / raw walk = %.2f (goal <= 1.50)\n", scan / raw);
  std::printf("scan / plain limit = %.2f (goal <= 2.00)\n", scan / plain);
  std::filesystem::remove_all(dir);
  return scan / plain <= 2.0 ? 0 : 1;
}
