#pragma once
// Startup Programs: Run values of the machine whose program file is gone.
#include <string>

#include "scan/RoutineToolkit.h"

namespace qv {

class TRoutineStartupPrograms : public TCheckRoutine {
 public:
  std::string CategoryName() const override;
  std::string Description() const override;
  void Scan(ListItem& scanRow) override;

 private:
  ItemEnd CheckRunValue(const WalkItem& item);
};

}  // namespace qv
