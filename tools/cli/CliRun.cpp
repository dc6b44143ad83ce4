#include "tools/cli/CliRun.h"

#include <algorithm>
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

// Only the named categories stay checked.
void SelectCategories(ScanPage& scan, const std::vector<std::string>& names) {
  for (const std::string& name : names)
    if (scan.lvScanRegItems.FindCaption(name) == nullptr)
      throw UsageError("unknown category \"" + name + "\"");
  for (ListItem& row : scan.lvScanRegItems)
    row.SetChecked(std::find(names.begin(), names.end(), row.Caption()) != names.end());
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
  ScopedPlatform platform(services);
  programs.Register(WindowsDirectory() + "regedit.exe", RegistryEditorProgram(registry, files));

  for (const std::string& file : options.registryFiles) ImportRegFile(registry, file);
  ConfigureEnvironment(mapped, options);

  InitializeProgram();
  app.RunGuarded(PrepareSettings);
  std::unique_ptr<TMainForm> window = CreateMainWindow(app, "");
  ScanPage& scan = window->scan;
  if (options.categories) SelectCategories(scan, *options.categories);
  scan.btnStartScanClick();
  PrintFindings(scan, out);
  if (options.command == Command::Repair) {
    for (ListItem& row : scan.lvScanResult) row.SetChecked(true);
    if (scan.lvScanResult.Count() > 0) scan.btnRepairClick();
    if (!ExportRegFile(registry, options.exportFile,
                       {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_USERS",
                        "HKEY_CURRENT_CONFIG"})) {
      err << "quorvane-cli: cannot write \"" << options.exportFile << "\"\n";
      return kFailed;
    }
  }
  return kDone;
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
