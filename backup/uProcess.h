#pragma once
// Ending running programs by name.
#include <string_view>

namespace qv {

// Ends every running process whose executable is named name (letter case
// ignored), with exit code 0: by its file name, or with fullPath by its full
// image path ("\??\" dropped, "\SystemRoot\" read as the Windows folder).
// Processes that cannot be opened or ended are passed over. The result of
// the last attempt; false when nothing matched. Nothing in the program ends
// processes it did not start: Stop Backup ends its own editor only.
bool TerminateProcessesByName(std::string_view name, bool fullPath);

}  // namespace qv
