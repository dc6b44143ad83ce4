/*
 * Runs one parsed command line. RunCli answers help and version itself and hands a run given no
 * snapshot to the live machine. Otherwise RunOnSnapshot builds the program's whole world in
 * memory: a registry filled from the inputs in order, a mapped file system set up from the
 * options' drives, and a program table whose regedit.exe works on that same registry. A headless
 * program is started over this world and driven through its window's buttons. Backup and restore
 * reach host folders by mapping a folder's parent to a drive letter, and restore and repair end by
 * exporting the whole registry. Usage, .reg and hive errors exit with kBadUsage; any other
 * exception exits with kFailed.
 */
#include "tools/cli/CliRun.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "platform/locale/FixedLocale.h"
#include "platform/files/MappedFileSystem.h"
#include "platform/shell/MappedShell.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/Platform.h"
#include "platform/processes/ProgramTable.h"
#include "platform/regfile/RegFile.h"
#include "platform/processes/RegistryEditorProgram.h"
#include "platform/uUtils.h"
#include "scan/Repair.h"
#include "scan/UndoRecorder.h"
#include "tools/cli/CliOptions.h"
#include "tools/cli/CliSession.h"
#include "tools/cli/HiveFile.h"
#include "tools/cli/LiveRun.h"
#include "tools/cli/ProgramFolderOverlay.h"
#include "tools/cli/SnapshotFolders.h"

namespace qv::cli {
namespace {

namespace fs = std::filesystem;

// Runs before any input is loaded, because the overlay built in RunOnSnapshot reads the program
// path set here. The version and program path are changed only when the options give them.
void ConfigureFiles(MappedFileSystem& files, const Options& options) {
  for (const auto& [letter, folder] : options.drives) files.MapDrive(letter, folder);
  if (options.wow64) files.SetWow64(Wow64Answer::Yes);
  if (options.windowsVersion) files.SetVersion(*options.windowsVersion);
  if (options.programPath) files.SetProgramPath(*options.programPath);
}

// The snapshot's own folders (once its registry is loaded), then what the
// command line gives.
void ConfigureEnvironment(MappedFileSystem& files, const Options& options) {
  // The command line's pairs are set second, after the snapshot's own folder variables.
  for (const auto& [name, value] : SnapshotFolderVariables()) files.SetEnvironment(name, value);
  for (const auto& [name, value] : options.environment) files.SetEnvironment(name, value);
}

// The whole registry, every root, as a version 5 .reg file.
int ExportWholeRegistry(RegistryBackend& registry, const std::string& file, std::ostream& err) {
  // A failed export does not throw from here: it names the file on err and yields kFailed, which
  // the callers combine with their own result.
  if (ExportRegFile(registry, file,
                    {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_USERS",
                     "HKEY_CURRENT_CONFIG"}))
    return kDone;
  err << "quorvane-cli: cannot write \"" << file << "\"\n";
  return kFailed;
}

// A host folder as the program sees it: its parent becomes a drive of its
// own (the last letter the options leave free), so "X:\name" names it.
std::string MapHostFolder(MappedFileSystem& mapped, const Options& options,
                          const std::string& hostFolder) {
  // Example: "out/backups/" becomes an absolute path with an empty filename, so its parent
  // ".../out/backups" is used instead, and its name is "backups". A filesystem root has no
  // filename even after this step, so it is refused.
  fs::path full = fs::absolute(hostFolder).lexically_normal();
  if (!full.has_filename()) full = full.parent_path();
  if (!full.has_filename()) throw UsageError("\"" + hostFolder + "\" cannot be used as a folder");
  // Letters are tried from Z down to D, so A to C are never used. Only letters in options.drives
  // count as taken, so two calls in one run pick the same letter. Example: with Z given by a drive
  // option, the parent maps to Y and the result is "Y:\backups".
  for (char letter = 'Z'; letter >= 'D'; --letter) {
    const auto taken = [letter](const auto& drive) { return drive.first == letter; };
    if (std::any_of(options.drives.begin(), options.drives.end(), taken)) continue;
    mapped.MapDrive(letter, full.parent_path());
    return std::string(1, letter) + ":\\" + full.filename().string();
  }
  throw UsageError("no drive letter is left for \"" + hostFolder + "\"");
}

// Drives the Backup page as a user would: the folder box returns the mapped path, the named roots
// alone stay checked, and the toolbar and start buttons are clicked in that order. The new restore
// point is printed as a host path where it maps back to one, and otherwise as the program names
// it.
int RunBackup(const Options& options, MappedFileSystem& mapped, Application& app,
              TMainForm& window, std::ostream& out) {
  const std::string folder = MapHostFolder(mapped, options, options.backupFolder);
  BackupPage& page = window.backup;
  page.BackupFolderText = [folder] { return folder; };
  if (options.roots) SelectRows(page.lvBackupItems, *options.roots, "root key");
  app.RunGuarded([&window] { window.toolRegBackupClick(); });
  app.RunGuarded([&page] { page.btnStartBackupClick(); });
  // Messages are pumped until the backup stops running; only then are its folder and result read.
  app.ProcessMessagesUntil([&page] { return !page.bmdBackupRegistry.Running(); });
  const std::string point = page.LastRestorePointFolder();
  // When no restore point folder is reported, the run fails and nothing is printed.
  if (point.empty()) return kFailed;
  out << mapped.HostPath(point).value_or(fs::path(point)).string() << "\n";
  out.flush();
  return page.LastRunSucceeded() ? kDone : kFailed;
}

int RunRestore(const Options& options, MappedFileSystem& mapped, Application& app,
               TMainForm& window) {
  // The point is normalized the same way MapHostFolder normalizes a folder. Its parent is then
  // mapped, so the page lists the point under its own folder name.
  fs::path point = fs::absolute(options.restorePoint).lexically_normal();
  if (!point.has_filename()) point = point.parent_path();
  if (!fs::is_directory(point))
    throw RegFileError(options.restorePoint, "no such restore-point folder");
  const std::string name = point.filename().string();
  const std::string folder = MapHostFolder(mapped, options, point.parent_path().string());
  RestorePage& page = window.restore;
  page.BackupFolderText = [folder] { return folder; };
  app.RunGuarded([&window] { window.toolRegRestoreClick(); });
  // The point must exist on the host and must also be listed once the Restore tool opens. Either
  // miss raises RegFileError, which RunCli reports as bad usage.
  const int index = page.lbRestorePoint.IndexOf(name);
  if (index < 0) throw RegFileError(options.restorePoint, "no such restore-point folder");
  page.lbRestorePoint.SetItemIndex(index);
  // The click handler runs after the index is set, as it would for a user's selection, so the
  // branches below are chosen among the rows of that point.
  page.lbRestorePointClick();
  if (options.branches) SelectRows(page.lvRestoreItems, *options.branches, "branch");
  app.RunGuarded([&page] { page.btnRestoreStartClick(); });
  app.ProcessMessagesUntil([&page] { return !page.bmdRestore.Running(); });
  return page.LastRunSucceeded() ? kDone : kFailed;
}

// Repairs every finding as the Repair button does, all of them checked, and
// records what it deletes in undoFile (a Windows path), which messages name
// as shownUndoFile. The undo file is written even when nothing is deleted.
int RepairEveryFinding(ScanPage& scan, Application& app, const std::string& undoFile,
                       const std::string& shownUndoFile, std::ostream& err) {
  // Every row is checked first, so CheckedFindings returns the whole list.
  for (ListItem& row : scan.lvScanResult) row.SetChecked(true);
  const std::vector<Finding> findings = CheckedFindings(scan.lvScanResult);
  try {
    // The undo file is started before the empty-list check, which is why it exists even when there
    // is nothing to repair. A failure here stops the run with kFailed before anything is deleted.
    StartUndoFile(undoFile);
  } catch (const UndoFileError& error) {
    err << "quorvane-cli: cannot write \"" << shownUndoFile << "\": "
        << Platform::SystemMessageLine(error.Code()) << "\n";
    return kFailed;
  }
  err << "quorvane-cli: the undo file is " << shownUndoFile << "\n";
  if (findings.empty()) return kDone;
  // The repair itself writes to the Windows path. Only the report's copy is changed to the host
  // path, so the summary names a file the user can find.
  RepairReport report = RepairFindings(findings, undoFile);
  RemoveRepairedRows(scan.lvScanResult, report.repaired);
  report.undoFile = shownUndoFile;
  app.MessageBox(RepairSummary(report), app.Title(), MessageKind::Information, MessageButtons::Ok);
  // A single finding left unrepaired makes the run fail; the caller exports the registry either
  // way.
  return report.notRepaired == 0 ? kDone : kFailed;
}

void LoadInput(RegistryBackend& registry, const SnapshotInput& input) {
  if (!input.hive) {
    ImportRegFile(registry, input.file);
    return;
  }
  ImportHiveFile(registry, input.hiveRoot, input.hivePath, input.file);
}

// Every service lives in this frame, and the headless program holds pointers to them. Because the
// program is declared last, it is destroyed first, while those services still exist.
int RunOnSnapshot(const Options& options, Console& console) {
  MemoryRegistry registry;
  MappedFileSystem mapped;
  ConfigureFiles(mapped, options);
  // The overlay wraps the mapped files. The shell and the services see the overlay, while drives
  // and environment are set directly on the mapped layer beneath it.
  ProgramFolderOverlay files(mapped, WindowsParentFolder(mapped.ProgramPath()));
  MappedShell shell(mapped);
  FixedLocale locale;
  ProgramTable programs;
  PlatformServices services;
  services.registry = &registry;
  services.files = &files;
  services.processes = &programs;
  services.shell = &shell;
  services.locale = &locale;
  HeadlessProgram program(services, console);
  // The registry editor works on this snapshot: a backup or restore run here
  // never reaches the live registry of the machine the driver runs on.
  programs.Register(WindowsDirectory() + "regedit.exe", RegistryEditorProgram(registry, files));

  // Inputs go in their given order into the one registry. The environment comes after them, and
  // the program starts only once both are in place.
  for (const SnapshotInput& input : options.inputs) LoadInput(registry, input);
  ConfigureEnvironment(mapped, options);

  program.Start();
  TMainForm& window = program.Window();
  if (options.command == Command::Backup)
    return RunBackup(options, mapped, program.App(), window, console.out);
  if (options.command == Command::Restore) {
    const int restored = RunRestore(options, mapped, program.App(), window);
    // The export runs even when the restore failed. The status is kFailed if the restore failed,
    // and otherwise the export's own result. If RunRestore throws, no export happens.
    const int exported = ExportWholeRegistry(registry, options.exportFile, console.err);
    return restored == kDone ? exported : kFailed;
  }
  // Scan and repair both scan and print first; a scan stops here.
  program.ScanAndPrint(options);
  if (options.command != Command::Repair) return kDone;
  // Example: with an export file of out/after.reg and no undo file, this is out/after.undo.reg.
  // MapHostFolder maps out to a drive, say Z, so the repair writes Z:\after.undo.reg while
  // messages show the host path.
  const std::string undoHostFile =
      options.undoFile.empty() ? UndoFileBesideExport(options.exportFile) : options.undoFile;
  const int repaired = RepairEveryFinding(window.scan, program.App(),
                                          MapHostFolder(mapped, options, undoHostFile),
                                          undoHostFile, console.err);
  const int exported = ExportWholeRegistry(registry, options.exportFile, console.err);
  return repaired == kDone ? exported : kFailed;
}

}  // namespace

// A null machine means there is no live machine. ParseOptions is told so, and a run that still
// asks for the live machine is refused as bad usage.
int RunCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
           bool progressOnErr, LiveMachine* machine) {
  try {
    const Options options = ParseOptions(arguments, machine != nullptr);
    if (options.command == Command::Help) {
      out << UsageText();
      return kDone;
    }
    if (options.command == Command::Version) {
      out << "quorvane-cli " << QUORVANE_VERSION << "\n";
      return kDone;
    }
    // The Console is built only for commands that run; help and version write straight to out.
    Console console(out, err, progressOnErr);
    if (options.live) {
      if (machine == nullptr) throw UsageError("no live machine here: give --registry");
      return RunOnLiveMachine(options, *machine, console);
    }
    return RunOnSnapshot(options, console);
  } catch (const UsageError& error) {
    err << "quorvane-cli: " << error.what() << "\n" << UsageText();
    return kBadUsage;
  } catch (const RegFileError& error) {
    err << "quorvane-cli: " << error.what() << "\n";
    return kBadUsage;
  } catch (const HiveFileError& error) {
    err << "quorvane-cli: " << error.what() << "\n";
    return kBadUsage;
  } catch (const std::exception& error) {
    err << "quorvane-cli: " << error.what() << "\n";
    return kFailed;
  }
}

}  // namespace qv::cli
