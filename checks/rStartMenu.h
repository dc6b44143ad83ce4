#pragma once
// Obsolete Start Menu: Explorer's menu-order entries below "Programs" that
// have no subkeys of their own.
#include <string>

#include "scan/Routines.h"

namespace qv {

class TRoutineStartMenu : public TRoutine {
 public:
  std::string CategoryName() const override;
  std::string Description() const override;
  void Scan(ListItem& scanRow) override;

 private:
  // One menu-order key of the current user; a stop or an ignored key ends
  // this key only.
  void ScanMenuOrderKey(ListItem& scanRow, const std::string& keyPath);
};

}  // namespace qv
