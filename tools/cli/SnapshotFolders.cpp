/*
 * Reads three folder values under HKEY_LOCAL_MACHINE and turns each into (variable, value) pairs;
 * SystemRoot gives two names, so there are at most four pairs. A key that cannot be opened, a
 * value that is not text or an empty value gives no pair.
 */
#include "tools/cli/SnapshotFolders.h"

#include "platform/registry/uRegistry.h"

namespace qv::cli {
namespace {

struct FolderValue {
  const char* keyPath;
  const char* valueName;
  std::vector<const char*> variables;
};

const FolderValue kFolderValues[] = {
    {"\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "SystemRoot", {"SystemRoot", "windir"}},
    {"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", {"ProgramFiles"}},
    {"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir (x86)", {"ProgramFiles(x86)"}},
};

}  // namespace

std::vector<std::pair<std::string, std::string>> SnapshotFolderVariables() {
  std::vector<std::pair<std::string, std::string>> variables;
  for (const FolderValue& folder : kFolderValues) {
    RegistryAccessor registry(ReadAccess);
    registry.SetRoot(RootKey::LocalMachine);
    if (!registry.Open(folder.keyPath, false)) continue;
    std::string value;
    try {
      value = registry.ReadText(folder.valueName);
    } catch (const RegistryError&) {
      continue;  // not text: the machine's default stays
    }
    // An empty folder is skipped, so that variable keeps the machine's default.
    if (value.empty()) continue;
    for (const char* name : folder.variables) variables.emplace_back(name, value);
  }
  return variables;
}

}  // namespace qv::cli
