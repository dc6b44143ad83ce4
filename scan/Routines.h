#pragma once
// The check-routine framework: the routine base class, the program-wide
// routine list in its fixed order, and the form that receives findings.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/RegistryTypes.h"
#include "ui/Form.h"

namespace qv {

class ListItem;
class ListView;
class TRoutinedForm;

// Sub-items of a scan row; its caption is the category name.
inline constexpr int kScanningSubItem = 0;  // "Currently Scanning"
inline constexpr int kErrorsSubItem = 1;    // "Errors"
inline constexpr int kStatusSubItem = 2;    // "Status"
inline constexpr std::string_view kStatusScanning = "Scanning";
inline constexpr std::string_view kStatusDone = "Done";
inline constexpr std::string_view kStatusIgnored = "Ignored";

// Sub-items of a finding row; its caption is the category.
inline constexpr int kLocationSubItem = 0;
inline constexpr int kValueSubItem = 1;
inline constexpr int kCauseSubItem = 2;
inline constexpr int kPrioritySubItem = 3;
inline constexpr int kFindingImageIndex = 6;  // of the scan image list

inline constexpr std::string_view kPriorityHigh = "High";
inline constexpr std::string_view kPriorityMedium = "Medium";
inline constexpr std::string_view kPriorityLow = "Low";

// One category of registry problem: scans its part of the registry, reports
// what it finds to its Form and repairs what it reported. Routines live for
// the whole process. The routines are written with the toolkit of
// scan/RoutineToolkit.h.
class TRoutine {
 public:
  TRoutine() = default;
  virtual ~TRoutine() = default;
  TRoutine(const TRoutine&) = delete;
  TRoutine& operator=(const TRoutine&) = delete;

  // The fixed category name; also the routine's value name in the Custom
  // Scan settings.
  virtual std::string CategoryName() const = 0;
  virtual std::string Description() const = 0;
  virtual void Scan(ListItem& scanRow) = 0;
  // keyPath is the location's parent path ending with a backslash, name its
  // last component. The base deletes the key the location names (forced, with
  // its tree), or else the value (never creating its key); an empty name is
  // the key's unnamed value.
  virtual void Fix(ListItem& findingRow, const std::string& location, RootKey rootKey,
                   const std::string& keyPath, const std::string& name);

  // Set by the scan run before every scan of this routine.
  TRoutinedForm* Form = nullptr;
  std::int32_t ErrorCount = 0;
};

// The window that receives findings: the main window derives from it.
class TRoutinedForm : public Form {
 public:
  using Form::Form;

  // Routines read it after each item; set until a scan starts.
  bool StopRequested = true;

  // Counts the finding in errorCount (the reporting routine's ErrorCount),
  // shows the count in scanRow and lists the finding.
  virtual void AddFinding(const std::string& category, const std::string& location,
                          const std::string& value, const std::string& cause,
                          const std::string& priority, std::int32_t& errorCount,
                          ListItem& scanRow) = 0;
};

// One reported problem as its row of the findings list holds it.
struct Finding {
  std::string category;
  std::string location;
  std::string value;
  std::string cause;
  std::string priority;
  TRoutine* routine = nullptr;
  bool selected = false;  // the row's check mark: repair it
};

// What AddFinding does on a findings list: adds one to errorCount, writes
// the new count into scanRow's "Errors" column and appends a checked row
// (icon kFindingImageIndex) whose data is scanRow's data, the routine.
void RecordFinding(ListView& findings, const std::string& category, const std::string& location,
                   const std::string& value, const std::string& cause, const std::string& priority,
                   std::int32_t& errorCount, ListItem& scanRow);
Finding FindingOfRow(const ListItem& row);

// The places of the routine list, in its fixed order: the order of the first
// run's Custom Scan values and of the settings dialog's category list.
enum class RoutineSlot : std::size_t {
  SharedDLLs,
  AppEvents,
  AppPath,
  ActiveX,
  FileExtensions,
  FontPath,
  HelpPath,
  MRU,
  SharedFolders,
  ShellExtensions,
  ProgramShortcuts,
  StartMenu,
  StartupPrograms,
  Uninstall,
  MUI,
  Software,
  WindowsService,
  Firewall,
};
inline constexpr std::size_t kRoutineSlotCount = 18;

using RoutineFactory = std::unique_ptr<TRoutine> (*)();

template <typename Routine>
std::unique_ptr<TRoutine> MakeRoutine() {
  return std::make_unique<Routine>();
}

// One factory per slot; a slot left empty (a routine not part of this build)
// is skipped, and the others keep their relative order.
class RoutineTable {
 public:
  RoutineFactory& operator[](RoutineSlot slot) { return factories_.at(static_cast<std::size_t>(slot)); }
  const std::array<RoutineFactory, kRoutineSlotCount>& Factories() const { return factories_; }

 private:
  std::array<RoutineFactory, kRoutineSlotCount> factories_{};
};

// Creates one routine per filled slot, in slot order, as the program-wide
// routine list. Called once at program start; a later call replaces the list
// (tests install their own routines this way).
void RegisterRoutines(const RoutineTable& table);
const std::vector<TRoutine*>& RoutineList();
// The category names of the routine list, in its order.
std::vector<std::string> RoutineCategoryNames();

// The first routine whose category name equals name, ASCII letters compared
// without regard to case; null when none does.
TRoutine* FindRoutineByName(std::string_view name);

}  // namespace qv
