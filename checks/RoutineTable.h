#pragma once
// The program's routines, one factory per place of the routine list.
#include "scan/Routines.h"

namespace qv {

RoutineTable ProgramRoutineTable();

}  // namespace qv
