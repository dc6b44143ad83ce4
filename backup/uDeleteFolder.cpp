/*
 * Hands the folder straight to the shell service's undoable delete and returns its answer.
 */
#include "backup/uDeleteFolder.h"

#include "platform/Platform.h"
#include "platform/Services.h"

namespace qv {

bool ShellDeleteFolder(const std::string& folder) {
  return Platform::ShellServices().DeleteWithUndo(folder);
}

}  // namespace qv
