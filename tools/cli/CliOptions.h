#pragma once
// The command line of quorvane-cli.
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/Services.h"
#include "platform/registry/RegistryTypes.h"

namespace qv::cli {

// Bad usage: the message says what is wrong.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Command { Scan, Repair, Backup, Restore, Help, Version };

// How scan and repair print their findings.
enum class OutputFormat { Tsv, Jsonl };

// A part of the snapshot: a .reg file, or a Windows hive file loaded below a key.
struct SnapshotInput {
  std::string file;
  bool hive = false;
  RootKey hiveRoot = RootKey::LocalMachine;
  std::string hivePath;  // below hiveRoot, no leading backslash; empty: the root itself
};

struct Options {
  Command command = Command::Scan;
  std::vector<SnapshotInput> inputs;  // loaded in this order
  std::vector<std::pair<char, std::string>> drives;                 // letter, host folder
  std::vector<std::pair<std::string, std::string>> environment;     // name, value
  std::optional<std::vector<std::string>> categories;
  bool wow64 = false;
  std::optional<VersionRecord> windowsVersion;
  std::optional<std::string> programPath;
  OutputFormat format = OutputFormat::Tsv;
  std::string exportFile;  // repair and restore
  std::string undoFile;    // repair; empty: beside the export (UndoFileBesideExport)
  bool assumeYes = false;  // repair on the live machine without asking
  bool live = false;       // no snapshot given: the machine itself
  std::string backupFolder;                         // backup: a host folder
  std::optional<std::vector<std::string>> roots;    // backup: the rows left checked
  std::string restorePoint;                         // restore: a host folder
  std::optional<std::vector<std::string>> branches;  // restore: the rows left checked
};

// liveMachine: there is a machine to work on when no snapshot is given
// (Windows). Raises UsageError.
Options ParseOptions(const std::vector<std::string>& arguments, bool liveMachine = false);
const char* UsageText();

// The undo file of a repair that names none: the export's name with
// ".undo.reg" in place of its extension (after.reg -> after.undo.reg).
std::string UndoFileBesideExport(const std::string& exportFile);

}  // namespace qv::cli
