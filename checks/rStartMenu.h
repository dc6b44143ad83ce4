#pragma once
// Obsolete Start Menu: Explorer's menu-order entries below "Programs" that
// have no subkeys of their own.
#include <string>

#include "scan/RoutineToolkit.h"

namespace qv {

class TRoutineStartMenu : public TCheckRoutine {
 public:
  std::string CategoryName() const override;
  std::string Description() const override;
  void Scan(ListItem& scanRow) override;

 private:
  ItemEnd CheckMenuEntry(const WalkItem& entry);
};

}  // namespace qv
