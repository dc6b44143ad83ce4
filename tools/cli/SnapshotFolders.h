#pragma once
// Where the snapshot's Windows keeps itself and its programs. Windows sets
// SystemRoot, windir and ProgramFiles from these registry values when it
// starts; a snapshot scanned elsewhere takes them from its own registry, so
// paths read as on the machine it came from (C:\windows on Wine, D:\WINNT).
#include <string>
#include <utility>
#include <vector>

namespace qv::cli {

// The environment variables that the installed registry names, as (name,
// value) pairs; a value that is missing, empty or unreadable gives none.
std::vector<std::pair<std::string, std::string>> SnapshotFolderVariables();

}  // namespace qv::cli
