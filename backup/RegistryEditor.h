#pragma once
// Export and import of registry branches by the registry editor
// (<Windows folder>regedit.exe), run hidden and waited for on the calling
// thread (a backup's or a restore's worker). The program reads no .reg file
// itself: it only judges the editor's result.
#include <functional>
#include <string>
#include <string_view>

#include "platform/uUtils.h"

namespace qv {

// WindowsDirectory() + "regedit.exe".
std::string RegistryEditorPath();

// A blank, "/e", a blank, the quoted file + ".reg", a blank, the quoted key.
std::string ExportParameters(std::string_view key, std::string_view fileWithoutExtension);
// A blank, "/s", a blank and the quoted file. The file is named once, as it
// is: regedit reads text glued to the closing quote as part of the name, and
// Wine's regedit refuses a "/i" switch; either way nothing would be imported.
std::string ImportParameters(std::string_view file);

enum class EditorOutcome {
  Done,     // the editor ended with exit code 0 (and an export left its file)
  Failed,   // it did not start, failed, or left no file
  Stopped,  // it was ended through its WaitedProcess while it ran
};

// Exports key (a root key's full name) to fileWithoutExtension + ".reg".
// showCaption gets the export parameter text first (the main window shows
// it). Done only when the editor ended with exit code 0 and the file exists
// and is not empty. A stopped export's partial file is removed: a branch file
// is always a whole root or none.
EditorOutcome ExportRegistryBranch(const std::string& key, const std::string& fileWithoutExtension,
                                   WaitedProcess& editor,
                                   const std::function<void(const std::string&)>& showCaption);

// Imports file (its full name, ".reg" included). A file that is missing or
// is no registry export is not handed to the editor: Failed.
EditorOutcome ImportRegistryFile(const std::string& file, WaitedProcess& editor);

}  // namespace qv
