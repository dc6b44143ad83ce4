#pragma once
// Startup Programs: Run values of the machine whose program file is gone.
#include <string>

#include "scan/Routines.h"

namespace qv {

class TRoutineStartupPrograms : public TRoutine {
 public:
  std::string CategoryName() const override;
  std::string Description() const override;
  void Scan(ListItem& scanRow) override;

 private:
  void ScanRunKey(ListItem& scanRow, RootKey rootKey, const std::string& keyPath);
};

}  // namespace qv
