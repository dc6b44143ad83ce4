#pragma once
// Shell Extensions: approved shell extensions whose in-process server file is
// gone.
#include <string>

#include "scan/Routines.h"

namespace qv {

class TRoutineShellExtensions : public TRoutine {
 public:
  std::string CategoryName() const override;
  std::string Description() const override;
  void Scan(ListItem& scanRow) override;
};

}  // namespace qv
