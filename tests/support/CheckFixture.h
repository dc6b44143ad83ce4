#pragma once
// A test bench for one check routine: a MappedTree machine (drive C:, empty
// registry, shell, locale, programs), a headless application, and a form with
// a scan list and a findings list as the main window has them.
//
//   test::CheckFixture bench;
//   bench.LoadReg(R"([HKEY_LOCAL_MACHINE\SOFTWARE\X]
//   "a"="C:\\missing.dll"
//   )");
//   bench.Tree().AddFile("C:\\present.dll");
//   TRoutineSharedDLLs routine;
//   bench.Scan(routine);               // as the scan run starts a routine
//   EXPECT_EQ(bench.Findings()[0].cause, "...");
//   bench.Fix(0);                      // as the repair calls Fix
//
// LoadReg takes .reg text without its header line (one is added), in UTF-8.
#include <string>
#include <string_view>
#include <vector>

#include "scan/Routines.h"
#include "tests/support/MappedTree.h"
#include "ui/HeadlessApplication.h"
#include "ui/ListView.h"

namespace qv::test {

class BenchForm : public TRoutinedForm {
 public:
  BenchForm();
  void AddFinding(const std::string& category, const std::string& location,
                  const std::string& value, const std::string& cause,
                  const std::string& priority, std::int32_t& errorCount,
                  ListItem& scanRow) override;

  ListView scanList{this, "lvScanRegItems"};
  ListView findings{this, "lvScanResult"};
};

class CheckFixture {
 public:
  CheckFixture();

  MappedTree& Tree() { return tree_; }
  MemoryRegistry& Registry() { return tree_.Registry(); }
  HeadlessApplication& App() { return app_; }
  BenchForm& Form() { return form_; }

  // Imports version 5 .reg text (header added) into the registry.
  void LoadReg(std::string_view regText);
  // Adds an ignore-list entry for a location, active.
  void Ignore(std::string_view location);

  // Runs routine.Scan on a fresh scan row as the scan run does: Form set,
  // ErrorCount 0, StopRequested cleared (unless StopBeforeScan), "Status"
  // "Scanning" and "Done" after unless the routine marked it. Findings of
  // earlier runs are cleared.
  void Scan(TRoutine& routine);
  // Scan, returning the text of the RegistryError that ended it ("" when it
  // ran to the end); the findings reported before the error stay listed.
  std::string ScanError(TRoutine& routine);
  ListItem& ScanRow();
  std::string Status() { return ScanRow().SubItem(kStatusSubItem); }
  std::string Errors() { return ScanRow().SubItem(kErrorsSubItem); }
  std::string CurrentlyScanning() { return ScanRow().SubItem(kScanningSubItem); }
  // Requests a stop at the count-th message pump of the scan (1 = first).
  void StopAtPump(int count);
  // The next scans start with the stop already requested (a stop pressed
  // while an earlier category ran).
  void StopBeforeScan() { stopBeforeScan_ = true; }

  std::vector<Finding> Findings() const;
  // Each finding as its five columns {category, location, value, cause,
  // priority}, in the list's order: whole findings compare (and print) at once.
  std::vector<std::vector<std::string>> FindingColumns() const;
  // Calls Fix of the finding's routine with the arguments its location gives
  // (for a file path, the registry arguments are placeholders).
  void Fix(int findingIndex);

  // Registry inspection helpers (paths with a leading backslash).
  bool KeyExists(RootKey root, std::string_view path);
  bool ValueExists(RootKey root, std::string_view path, std::string_view name);

 private:
  MappedTree tree_;
  HeadlessApplication app_;
  BenchForm form_;
  int stopAt_ = 0;
  bool stopBeforeScan_ = false;
};

}  // namespace qv::test
