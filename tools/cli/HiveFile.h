#pragma once
// Windows hive files (the registry's own files: SOFTWARE, SYSTEM, NTUSER.DAT)
// read through libhivex, so that a Windows disk mounted on another system can
// be scanned. The file is opened read-only; its keys and values are copied
// into a registry below a key of choice.
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/registry/RegistryTypes.h"

namespace qv {
class RegistryBackend;
}

namespace qv::cli {

// A hive that cannot be opened or read: "<file>: <the library's reason>".
class HiveFileError : public std::runtime_error {
 public:
  HiveFileError(const std::string& file, const std::string& reason)
      : std::runtime_error(file + ": " + reason) {}
};

// Copies every key and value of the hive below root\path (path without a
// leading backslash; empty for the root itself), the hive's own root key
// standing for that key. Raises HiveFileError (always, in a build without
// libhivex: the Windows one).
void ImportHiveFile(RegistryBackend& registry, RootKey root, std::string_view path,
                    const std::string& hostFile);

}  // namespace qv::cli
