#pragma once
// Most Recently Used List: the current user's Run-dialog history. Each entry
// is turned into a program path and reported when the program is missing;
// the base repair deletes the entry's value (the order value stays).
#include <string>

#include "scan/Routines.h"

namespace qv {

class TRoutineMRU : public TRoutine {
 public:
  std::string CategoryName() const override;
  std::string Description() const override;
  void Scan(ListItem& scanRow) override;
};

}  // namespace qv
