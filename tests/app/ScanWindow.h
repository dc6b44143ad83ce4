#pragma once
// The main window as far as the Scan page needs it: the form that receives
// findings, the page and the window's long operations.
#include "app/LongOperations.h"
#include "app/ScanPage.h"

namespace qv::test {

class ScanWindow : public TRoutinedForm {
 public:
  ScanWindow() : TRoutinedForm("fmMain") {}
  void AddFinding(const std::string& category, const std::string& location,
                  const std::string& value, const std::string& cause, const std::string& priority,
                  std::int32_t& errorCount, ListItem& scanRow) override {
    scan.AddFinding(category, location, value, cause, priority, errorCount, scanRow);
  }
  Control tab{this, "tabRegScan"};
  LongOperations operations;
  ScanPage scan{*this, tab, operations};
};

}  // namespace qv::test
