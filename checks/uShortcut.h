#pragma once
// Shell shortcuts as the Program Shortcuts check sees them: which files are
// shortcuts, and the path a shortcut points at. Both ask the platform's shell
// (Platform::ShellServices()): on Windows the shell itself, with COM
// initialised on the calling thread; elsewhere the mapped shell, which reads
// the link files.
#include <string>
#include <string_view>

namespace qv {

// The shell's type name of a shortcut file, compared exactly (letter case
// counts): a shell that names the type otherwise has no shortcuts for the
// check, and web-address shortcut files ("Internet Shortcut") are not ones.
inline constexpr std::string_view kShortcutTypeName = "Shortcut";

bool IsShortcutFile(std::string_view path);

// The target path recorded in the shortcut file; "" when it cannot be loaded
// or points at something that is not a file-system object (a web address, a
// Control Panel item).
std::string GetShortcutTarget(std::string_view shortcutPath);

}  // namespace qv
