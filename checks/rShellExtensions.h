#pragma once
// Shell Extensions: approved shell extensions whose in-process server file is
// gone.
#include <string>

#include "scan/RoutineToolkit.h"

namespace qv {

class TRoutineShellExtensions : public TCheckRoutine {
 public:
  std::string CategoryName() const override;
  std::string Description() const override;
  void Scan(ListItem& scanRow) override;

 private:
  ItemEnd CheckApproval(const WalkItem& approval);
};

}  // namespace qv
