/*
 * Both functions only forward to the installed shell, so each throws std::logic_error when no
 * shell is installed.
 */
#include "checks/uShortcut.h"

#include "platform/Platform.h"
#include "platform/Services.h"

namespace qv {

bool IsShortcutFile(std::string_view path) {
  return Platform::ShellServices().FileTypeName(path) == kShortcutTypeName;
}

std::string GetShortcutTarget(std::string_view shortcutPath) {
  return Platform::ShellServices().ShortcutTarget(shortcutPath);
}

}  // namespace qv
