#pragma once
// Windows Services: Win32 services of each control set whose program is gone.
#include <string>

#include "scan/Routines.h"

namespace qv {

class TRoutineWindowsService : public TRoutine {
 public:
  std::string CategoryName() const override;
  std::string Description() const override;
  // Walks all three control sets to the end: no ignore list, no stop test and
  // no message pump.
  void Scan(ListItem& scanRow) override;

 private:
  void ScanServicesKey(ListItem& scanRow, RootKey rootKey, const std::string& keyPath);
};

}  // namespace qv
