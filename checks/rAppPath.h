#pragma once
// Application Path: the keys through which Windows finds a program by its
// file name. Reports application subkeys whose default value names a missing
// program, and subkeys without any value; the repair deletes the subkey.
#include <string>

#include "scan/Routines.h"

namespace qv {

class RegistryAccessor;

class TRoutineAppPath : public TRoutine {
 public:
  std::string CategoryName() const override;
  std::string Description() const override;
  void Scan(ListItem& scanRow) override;
  void Fix(ListItem& findingRow, const std::string& location, RootKey rootKey,
           const std::string& keyPath, const std::string& name) override;

 private:
  // Both walks share the accessor Scan made, rooted at HKEY_LOCAL_MACHINE.
  void ScanKey(ListItem& scanRow, RegistryAccessor& registry, const std::string& keyPath);
};

}  // namespace qv
