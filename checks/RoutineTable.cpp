/*
 * Builds the table that maps each routine slot to a factory for its check routine class. Each of
 * the eighteen assignments stores MakeRoutine instantiated for one class, so nothing is created
 * here. Adding a routine takes one include above and one assignment below.
 */
#include "checks/RoutineTable.h"

#include "checks/rSharedDLLs.h"
#include "checks/rAppEvents.h"
#include "checks/rAppPath.h"
#include "checks/rActiveX.h"
#include "checks/rFileExtensions.h"
#include "checks/rFontPath.h"
#include "checks/rHelpPath.h"
#include "checks/rMRU.h"
#include "checks/rSharedFolders.h"
#include "checks/rProgramShortcuts.h"
#include "checks/rShellExtensions.h"
#include "checks/rStartMenu.h"
#include "checks/rStartupPrograms.h"
#include "checks/rUninstall.h"
#include "checks/rMUI.h"
#include "checks/rSoftware.h"
#include "checks/rFirewall.h"
#include "checks/rWindowsService.h"

// One include and one line per check routine, at the routine's fixed place.

namespace qv {

RoutineTable ProgramRoutineTable() {
  // Entries are set by slot, so a routine's position comes from RoutineSlot alone, not from the
  // order of these lines.
  RoutineTable table;
  // Stores the factory function itself, uncalled; a routine object exists only once a caller
  // invokes the stored entry.
  table[RoutineSlot::SharedDLLs] = MakeRoutine<TRoutineSharedDLLs>;
  table[RoutineSlot::AppEvents] = MakeRoutine<TRoutineAppEvents>;
  table[RoutineSlot::AppPath] = MakeRoutine<TRoutineAppPath>;
  table[RoutineSlot::ActiveX] = MakeRoutine<TRoutineActiveX>;
  table[RoutineSlot::FileExtensions] = MakeRoutine<TRoutineFileExtensions>;
  table[RoutineSlot::FontPath] = MakeRoutine<TRoutineFontPath>;
  table[RoutineSlot::HelpPath] = MakeRoutine<TRoutineHelpPath>;
  table[RoutineSlot::MRU] = MakeRoutine<TRoutineMRU>;
  table[RoutineSlot::SharedFolders] = MakeRoutine<TRoutineSharedFolders>;
  table[RoutineSlot::ProgramShortcuts] = MakeRoutine<TRoutineProgramShortcuts>;
  table[RoutineSlot::ShellExtensions] = MakeRoutine<TRoutineShellExtensions>;
  table[RoutineSlot::StartMenu] = MakeRoutine<TRoutineStartMenu>;
  table[RoutineSlot::StartupPrograms] = MakeRoutine<TRoutineStartupPrograms>;
  table[RoutineSlot::Uninstall] = MakeRoutine<TRoutineUninstall>;
  table[RoutineSlot::MUI] = MakeRoutine<TRoutineMUI>;
  table[RoutineSlot::Software] = MakeRoutine<TRoutineSoftware>;
  table[RoutineSlot::Firewall] = MakeRoutine<TRoutineFirewall>;
  table[RoutineSlot::WindowsService] = MakeRoutine<TRoutineWindowsService>;
  // Returned by value, so each call builds a fresh table.
  return table;
}

}  // namespace qv
