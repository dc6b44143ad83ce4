#pragma once
// A failure for want of administrator rights (a machine-wide key that
// cannot be written) offers to start the program again elevated, on the page
// the failure happened on; this instance then ends. Nothing is offered when
// the program already runs elevated or no elevation service is installed.
#include <string>
#include <string_view>
#include <vector>

#include "backup/BranchRun.h"
#include "ui/Application.h"

namespace qv {

// The command-line parameter that opens the main window on a page:
// "/Page=" and the page's name (Scan, Backup, Restore, Schedule, About).
inline constexpr std::string_view kPageParameter = "/Page=";
inline constexpr const char* kRestartAsAdministrator = "Restart as administrator?";

// Shows text as a message of that kind. When rightsMissing and the program
// may elevate, the message asks kRestartAsAdministrator (Yes/No); Yes starts
// the program elevated with "/Page=" + page and ends this instance. True
// when that restart began.
bool ShowFailureOfferingElevation(const std::string& text, MessageKind kind, bool rightsMissing,
                                  std::string_view page);

// A root key or branch row that names a machine-wide key
// (HKEY_LOCAL_MACHINE, or HKEY_CLASSES_ROOT, which writes there).
bool NamesMachineKey(std::string_view name);

// A backup or restore run that failed on a machine-wide root or branch.
bool FailedOnMachineKey(const std::vector<RunItem>& items, const RunRecord& record);

}  // namespace qv
