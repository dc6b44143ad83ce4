#pragma once
// Program Shortcuts: shortcut files in the folders of the Shortcut settings
// whose target is gone. It walks folders, not registry keys; a finding's
// location is the shortcut file's own path, and the repair moves that file
// to the Recycle Bin.
#include <map>
#include <string>

#include "platform/Services.h"

#include "scan/RoutineToolkit.h"

namespace qv {

class TRoutineProgramShortcuts : public TCheckRoutine {
 public:
  std::string CategoryName() const override;
  std::string Description() const override;
  // Searches every folder whose Shortcut settings value is the number 1, in
  // the order the registry lists them. A value of another type raises
  // RegistryError. The ignore list is not consulted.
  void Scan(ListItem& scanRow) override;
  // Moves the file named by the finding row's "Location" to the Recycle Bin,
  // so the user can restore it; the registry arguments are not used. A file
  // that is gone, or a folder of that name, is left without a word. Raises
  // when the file is not the one this routine's scan judged, is reached
  // through a junction or link below its shortcut folder, or cannot go to
  // the Recycle Bin: an elevated repair must not be steered by files a
  // standard user can swap.
  void Fix(ListItem& findingRow, const std::string& location, RootKey rootKey,
           const std::string& keyPath, const std::string& name) override;

 private:
  // Depth first, in the file system's order. A stop requested before the
  // end of a shortcut's test ends this folder only: the parent goes on up to
  // its own next shortcut.
  void ScanShortcutFolder(ListItem& scanRow, const std::string& folder);
  // Tests one file; false when it is not a shortcut.
  bool CheckShortcutFile(ListItem& scanRow, const std::string& path);

  // A reported shortcut as the scan judged it: the Shortcut settings folder
  // it was found in and the file's identity then.
  struct JudgedShortcut {
    std::string folder;
    FileIdentity identity;
  };
  std::string searchedFolder_;                    // the settings folder being searched
  std::map<std::string, JudgedShortcut> judged_;  // by location, from the last scan
};

}  // namespace qv
