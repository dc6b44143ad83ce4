#pragma once
// Most Recently Used List: the current user's Run-dialog history. Each entry
// is turned into a program path and reported when the program is missing;
// the base repair deletes the entry's value (the order value stays).
#include <string>

#include "scan/RoutineToolkit.h"

namespace qv {

class TRoutineMRU : public TCheckRoutine {
 public:
  std::string CategoryName() const override;
  std::string Description() const override;
  void Scan(ListItem& scanRow) override;

 private:
  ItemEnd CheckHistoryEntry(const WalkItem& entry);
};

}  // namespace qv
