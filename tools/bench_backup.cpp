// bench_backup: export and re-import of a large HKEY_CURRENT_USER through
// the registry editor the program runs, in one run:
//   - the in-process registry editor of Linux (ExportRegistryBranch and
//     ImportRegistryFile, as the Backup and Restore pages call them), with
//     the resident memory during the export against the loaded tree;
//   - with --wine, Wine's regedit on the same file and the same tree (in the
//     Wine prefix the caller set up; tools/bench_backup.sh does, pinned to
//     one CPU).
// Goals: >= 10x Wine's regedit both ways; memory during the export <= 1.2x
// the loaded tree (the export streams to its file).
//
//   bench_backup [--keys N] [--values N] [--dir DIR] [--wine 1]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "backup/RegistryEditor.h"
#include "platform/files/MappedFileSystem.h"
#include "platform/Platform.h"
#include "platform/processes/ProgramTable.h"
#include "platform/processes/RegistryEditorProgram.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"
#include "tools/bench/GeneratedTree.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr double kMB = 1024.0 * 1024.0;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Wine's view of a host path: drive Z: is the host's root.
std::string WinePath(const fs::path& host) {
  std::string path = "Z:" + fs::absolute(host).string();
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// Runs Wine's regedit pinned to CPU 0 (as the wineserver the caller started);
// its seconds, or a negative number when it failed.
double WineRegedit(const std::string& arguments) {
  const std::string command = "taskset -c 0 wine regedit " + arguments + " >/dev/null 2>&1";
  const auto start = Clock::now();
  const int status = std::system(command.c_str());
  return status == 0 ? Seconds(start) : -1.0;
}

void Fail(const char* what) {
  std::fprintf(stderr, "bench_backup: %s\n", what);
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t keys = 1000000, values = 3000000;
  fs::path dir = ".";
  bool wine = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--keys") keys = std::strtoull(argv[i + 1], nullptr, 10);
    else if (option == "--values") values = std::strtoull(argv[i + 1], nullptr, 10);
    else if (option == "--dir") dir = argv[i + 1];
    else if (option == "--wine") wine = std::string(argv[i + 1]) == "1";
  }
  const fs::path drive = fs::absolute(dir) / "bench_backup";
  fs::remove_all(drive);
  fs::create_directories(drive / "Bench");

  qv::MemoryRegistry registry;
  qv::MappedFileSystem files;
  files.MapDrive('C', drive);
  qv::ProgramTable programs;
  qv::ScopedPlatform platform(
      qv::PlatformServices{.registry = &registry, .files = &files, .processes = &programs});
  programs.Register(qv::WindowsDirectory() + "regedit.exe",
                    qv::RegistryEditorProgram(registry, files));

  const std::size_t base = qv::bench::ResidentBytes();
  auto start = Clock::now();
  qv::bench::TreeGenerator(registry, keys, values).Run();
  const std::size_t tree = qv::bench::ResidentBytes() - base;
  std::printf("tree: %llu keys, %llu values below HKEY_CURRENT_USER\\%s, %.1f MB resident "
              "(generated in %.1f s)\n",
              static_cast<unsigned long long>(keys), static_cast<unsigned long long>(values),
              qv::bench::kBenchPath, tree / kMB, Seconds(start));

  const std::string file = "C:\\Bench\\HKEY_CURRENT_USER";
  qv::WaitedProcess editor;
  qv::bench::ResetPeakResident();
  start = Clock::now();
  if (qv::ExportRegistryBranch("HKEY_CURRENT_USER", file, editor, {}) != qv::EditorOutcome::Done)
    Fail("the export failed");
  const double exportSeconds = Seconds(start);
  const double exportMemory = qv::bench::PeakResidentBytes() - static_cast<double>(base);
  const fs::path exported = drive / "Bench" / "HKEY_CURRENT_USER.reg";
  const double fileMB = fs::file_size(exported) / kMB;

  qv::RegistryAccessor(qv::FullAccess).RemoveKey(std::string("\\") + qv::bench::kBenchPath);
  start = Clock::now();
  if (qv::ImportRegistryFile(file + ".reg", editor) != qv::EditorOutcome::Done)
    Fail("the import failed");
  const double importSeconds = Seconds(start);
  // The imported tree exports to the very same bytes.
  if (qv::ExportRegistryBranch("HKEY_CURRENT_USER", "C:\\Bench\\again", editor, {}) !=
          qv::EditorOutcome::Done ||
      Bytes(drive / "Bench" / "again.reg") != Bytes(exported))
    Fail("the imported tree differs from the exported one");

  std::printf("file                 %8.1f MB (UTF-16)\n", fileMB);
  std::printf("export (ours)        %8.2f s  %8.1f MB/s\n", exportSeconds, fileMB / exportSeconds);
  std::printf("import (ours)        %8.2f s  %8.1f MB/s\n", importSeconds, fileMB / importSeconds);
  std::printf("memory during export %8.1f MB  %5.2fx the loaded tree  (goal <= 1.2x)\n",
              exportMemory / kMB, exportMemory / tree);
  if (wine) {
    const double wineImport = WineRegedit("/s \"" + WinePath(exported) + "\"");
    const fs::path wineFile = drive / "Bench" / "wine.reg";
    const double wineExport =
        WineRegedit("/e \"" + WinePath(wineFile) + "\" HKEY_CURRENT_USER");
    if (wineImport < 0 || wineExport < 0 || !fs::exists(wineFile)) Fail("Wine's regedit failed");
    std::printf("import (Wine)        %8.2f s   ours is %5.1fx faster  (goal >= 10x)\n", wineImport,
                wineImport / importSeconds);
    std::printf("export (Wine)        %8.2f s   ours is %5.1fx faster  (goal >= 10x)  "
                "(%.1f MB: the bench tree and Wine's own keys)\n",
                wineExport, wineExport / exportSeconds, fs::file_size(wineFile) / kMB);
  }
  fs::remove_all(drive);
  return 0;
}
