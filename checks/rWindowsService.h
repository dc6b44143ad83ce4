#pragma once
// Windows Services: Win32 services of each control set whose program is gone.
#include <string>

#include "scan/RoutineToolkit.h"

namespace qv {

class TRoutineWindowsService : public TCheckRoutine {
 public:
  std::string CategoryName() const override;
  std::string Description() const override;
  // Walks all three control sets to the end: no ignore list, no stop test and
  // no message pump.
  void Scan(ListItem& scanRow) override;

 private:
  ItemEnd CheckService(const WalkItem& service);
};

}  // namespace qv
