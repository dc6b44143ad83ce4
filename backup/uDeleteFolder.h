#pragma once
// Deleting a restore-point folder through the shell.
#include <string>

namespace qv {

// Asks the shell to delete the folder and everything in it, into the Recycle
// Bin where it can, without questions or progress window. Paths of any
// length. True when the shell reports success.
bool ShellDeleteFolder(const std::string& folder);

}  // namespace qv
