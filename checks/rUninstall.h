#pragma once
// Add/Remove Programs: installed-program entries and Windows Installer folders
// that name files or folders which are gone.
#include <string>

#include "scan/Routines.h"

namespace qv {

class RegistryAccessor;

class TRoutineUninstall : public TRoutine {
 public:
  std::string CategoryName() const override;
  std::string Description() const override;
  void Scan(ListItem& scanRow) override;
  // An installer-folder finding loses its folder value; an UninstallString
  // finding its whole program entry; any other value finding that value.
  void Fix(ListItem& findingRow, const std::string& location, RootKey rootKey,
           const std::string& keyPath, const std::string& name) override;

 private:
  // The guard every walk starts with; false when the walk is to be skipped.
  bool MayWalk(ListItem& scanRow, RootKey rootKey, const std::string& keyPath) const;
  void ScanInstallerFolders(ListItem& scanRow, RootKey rootKey, const std::string& keyPath);
  void ScanUninstallKey(ListItem& scanRow, RootKey rootKey, const std::string& keyPath);
  void ScanUninstallEntry(ListItem& scanRow, RegistryAccessor& entry, const std::string& entryLocation);
};

}  // namespace qv
