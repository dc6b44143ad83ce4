#pragma once
// The command line of quorvane-cli.
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/Services.h"

namespace qv::cli {

// Bad usage: the message says what is wrong.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Command { Scan, Repair, Backup, Restore };

struct Options {
  Command command = Command::Scan;
  std::vector<std::string> registryFiles;
  std::vector<std::pair<char, std::string>> drives;                 // letter, host folder
  std::vector<std::pair<std::string, std::string>> environment;     // name, value
  std::optional<std::vector<std::string>> categories;
  bool wow64 = false;
  std::optional<VersionRecord> windowsVersion;
  std::optional<std::string> programPath;
  std::string exportFile;  // repair and restore
  std::string backupFolder;                         // backup: a host folder
  std::optional<std::vector<std::string>> roots;    // backup: the rows left checked
  std::string restorePoint;                         // restore: a host folder
  std::optional<std::vector<std::string>> branches;  // restore: the rows left checked
};

// Raises UsageError.
Options ParseOptions(const std::vector<std::string>& arguments);
const char* UsageText();

}  // namespace qv::cli
