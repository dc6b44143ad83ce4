#include "tools/cli/CliRun.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Startup.h"
#include "platform/locale/FixedLocale.h"
#include "platform/files/MappedFileSystem.h"
#include "platform/shell/MappedShell.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/Platform.h"
#include "platform/processes/ProgramTable.h"
#include "platform/regfile/RegFile.h"
#include "platform/processes/RegistryEditorProgram.h"
#include "platform/uUtils.h"
#include "settings/Settings.h"
#include "tools/cli/CliOptions.h"
#include "tools/cli/ProgramFolderOverlay.h"
#include "tools/cli/SnapshotFolders.h"
#include "ui/HeadlessApplication.h"

namespace qv::cli {
namespace {

namespace fs = std::filesystem;

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

void ConfigureFiles(MappedFileSystem& files, const Options& options) {
  for (const auto& [letter, folder] : options.drives) files.MapDrive(letter, folder);
  if (options.wow64) files.SetWow64(Wow64Answer::Yes);
  if (options.windowsVersion) files.SetVersion(*options.windowsVersion);
  if (options.programPath) files.SetProgramPath(*options.programPath);
}

// The snapshot's own folders (once its registry is loaded), then what the
// command line gives.
void ConfigureEnvironment(MappedFileSystem& files, const Options& options) {
  for (const auto& [name, value] : SnapshotFolderVariables()) files.SetEnvironment(name, value);
  for (const auto& [name, value] : options.environment) files.SetEnvironment(name, value);
}

void PrintFindings(const ScanPage& scan, std::ostream& out) {
  for (ListItem& row : scan.lvScanResult) {
    out << row.Caption();
    for (int column = kLocationSubItem; column <= kPrioritySubItem; ++column)
      out << '\t' << row.SubItem(column);
    out << '\n';
  }
  out.flush();
}

// The whole registry, every root, as a version 5 .reg file.
int ExportWholeRegistry(RegistryBackend& registry, const std::string& file, std::ostream& err) {
  if (ExportRegFile(registry, file,
                    {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_USERS",
                     "HKEY_CURRENT_CONFIG"}))
    return kDone;
  err << "quorvane-cli: cannot write \"" << file << "\"\n";
  return kFailed;
}

// Only the named rows stay checked; a name that is no row is bad usage.
void SelectRows(ListView& list, const std::vector<std::string>& names, const char* what) {
  for (const std::string& name : names)
    if (list.FindCaption(name) == nullptr)
      throw UsageError("unknown " + std::string(what) + " \"" + name + "\"");
  for (ListItem& row : list)
    row.SetChecked(std::find(names.begin(), names.end(), row.Caption()) != names.end());
}

// A host folder as the program sees it: its parent becomes a drive of its
// own (the last letter the options leave free), so "X:\name" names it.
std::string MapHostFolder(MappedFileSystem& mapped, const Options& options,
                          const std::string& hostFolder) {
  fs::path full = fs::absolute(hostFolder).lexically_normal();
  if (!full.has_filename()) full = full.parent_path();
  if (!full.has_filename()) throw UsageError("\"" + hostFolder + "\" cannot be used as a folder");
  for (char letter = 'Z'; letter >= 'D'; --letter) {
    const auto taken = [letter](const auto& drive) { return drive.first == letter; };
    if (std::any_of(options.drives.begin(), options.drives.end(), taken)) continue;
    mapped.MapDrive(letter, full.parent_path());
    return std::string(1, letter) + ":\\" + full.filename().string();
  }
  throw UsageError("no drive letter is left for \"" + hostFolder + "\"");
}

int RunBackup(const Options& options, MappedFileSystem& mapped, Application& app,
              TMainForm& window, std::ostream& out) {
  const std::string folder = MapHostFolder(mapped, options, options.backupFolder);
  BackupPage& page = window.backup;
  page.BackupFolderText = [folder] { return folder; };
  if (options.roots) SelectRows(page.lvBackupItems, *options.roots, "root key");
  app.RunGuarded([&window] { window.toolRegBackupClick(); });
  app.RunGuarded([&page] { page.btnStartBackupClick(); });
  app.ProcessMessagesUntil([&page] { return !page.bmdBackupRegistry.Running(); });
  const std::string point = page.LastRestorePointFolder();
  if (point.empty()) return kFailed;
  out << mapped.HostPath(point).value_or(fs::path(point)).string() << "\n";
  out.flush();
  return page.LastRunSucceeded() ? kDone : kFailed;
}

int RunRestore(const Options& options, MappedFileSystem& mapped, Application& app,
               TMainForm& window) {
  fs::path point = fs::absolute(options.restorePoint).lexically_normal();
  if (!point.has_filename()) point = point.parent_path();
  if (!fs::is_directory(point))
    throw RegFileError(options.restorePoint, "no such restore-point folder");
  const std::string name = point.filename().string();
  const std::string folder = MapHostFolder(mapped, options, point.parent_path().string());
  RestorePage& page = window.restore;
  page.BackupFolderText = [folder] { return folder; };
  app.RunGuarded([&window] { window.toolRegRestoreClick(); });
  const int index = page.lbRestorePoint.IndexOf(name);
  if (index < 0) throw RegFileError(options.restorePoint, "no such restore-point folder");
  page.lbRestorePoint.SetItemIndex(index);
  page.lbRestorePointClick();
  if (options.branches) SelectRows(page.lvRestoreItems, *options.branches, "branch");
  app.RunGuarded([&page] { page.btnRestoreStartClick(); });
  app.ProcessMessagesUntil([&page] { return !page.bmdRestore.Running(); });
  return page.LastRunSucceeded() ? kDone : kFailed;
}

int Run(const Options& options, std::ostream& out, std::ostream& err) {
  MemoryRegistry registry;
  MappedFileSystem mapped;
  ConfigureFiles(mapped, options);
  ProgramFolderOverlay files(mapped, WindowsParentFolder(mapped.ProgramPath()));
  MappedShell shell(mapped);
  FixedLocale locale;
  ProgramTable programs;
  HeadlessApplication app;
  app.SetEcho(&err);
  PlatformServices services;
  services.registry = &registry;
  services.files = &files;
  services.processes = &programs;
  services.shell = &shell;
  services.locale = &locale;
  services.showPlainMessage = Application::PlainMessageDisplay();
  services.processMessages = [&app] { app.ProcessMessages(); };
  ScopedPlatform platform(services);
  // The registry editor works on this snapshot: a backup or restore run here
  // never reaches the live registry of the machine the driver runs on.
  programs.Register(WindowsDirectory() + "regedit.exe", RegistryEditorProgram(registry, files));

  for (const std::string& file : options.registryFiles) ImportRegFile(registry, file);
  ConfigureEnvironment(mapped, options);

  InitializeProgram();
  app.RunGuarded(PrepareSettings);
  std::unique_ptr<TMainForm> window = CreateMainWindow(app, "");
  switch (options.command) {
    case Command::Backup:
      return RunBackup(options, mapped, app, *window, out);
    case Command::Restore: {
      const int restored = RunRestore(options, mapped, app, *window);
      const int exported = ExportWholeRegistry(registry, options.exportFile, err);
      return restored == kDone ? exported : kFailed;
    }
    case Command::Scan:
    case Command::Repair:
      break;
  }
  ScanPage& scan = window->scan;
  if (options.categories) SelectRows(scan.lvScanRegItems, *options.categories, "category");
  scan.btnStartScanClick();
  PrintFindings(scan, out);
  if (options.command != Command::Repair) return kDone;
  for (ListItem& row : scan.lvScanResult) row.SetChecked(true);
  if (scan.lvScanResult.Count() > 0) scan.btnRepairClick();
  return ExportWholeRegistry(registry, options.exportFile, err);
}

}  // namespace

int RunCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  try {
    return Run(ParseOptions(arguments), out, err);
  } catch (const UsageError& error) {
    err << "quorvane-cli: " << error.what() << "\n" << UsageText();
    return kBadUsage;
  } catch (const RegFileError& error) {
    err << "quorvane-cli: " << error.what() << "\n";
    return kBadUsage;
  } catch (const std::exception& error) {
    err << "quorvane-cli: " << error.what() << "\n";
    return kFailed;
  }
}

}  // namespace qv::cli
