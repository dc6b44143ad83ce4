#pragma once
// Add/Remove Programs: installed-program entries and Windows Installer folders
// that name files or folders which are gone.
#include <string>

#include "scan/RoutineToolkit.h"

namespace qv {

class TRoutineUninstall : public TCheckRoutine {
 public:
  std::string CategoryName() const override;
  std::string Description() const override;
  void Scan(ListItem& scanRow) override;
  // An installer-folder finding loses its folder value; an UninstallString
  // finding its whole program entry; any other value finding that value.
  void Fix(ListItem& findingRow, const std::string& location, RootKey rootKey,
           const std::string& keyPath, const std::string& name) override;

 private:
  ItemEnd CheckInstallerFolder(const WalkItem& folder);
  ItemEnd CheckUninstallEntry(const WalkItem& entry);
  void ScanUninstallEntry(ListItem& scanRow, RegistryAccessor& entry, const std::string& entryLocation);
};

}  // namespace qv
