#include "checks/RoutineTable.h"

// One include and one line per check routine, at the routine's fixed place.

namespace qv {

RoutineTable ProgramRoutineTable() {
  RoutineTable table;
  return table;
}

}  // namespace qv
