// ImportHiveFile in a build without libhivex.
#include "tools/cli/HiveFile.h"

namespace qv::cli {

void ImportHiveFile(RegistryBackend&, RootKey, std::string_view, const std::string& hostFile) {
  throw HiveFileError(hostFile, "this build of quorvane-cli reads no hive files (it has no libhivex)");
}

}  // namespace qv::cli
