#pragma once
// Re-verifies a ListView's invariants after every change it reports, in the
// manner of Qt's model tester: row positions and owners, sorted order, the
// single selection, and the places that change events name. Attach it for
// the length of a test and expect Failures() to be empty.
#include <string>
#include <vector>

#include "ui/ListView.h"

namespace qv::test {

// The invariants that do not hold now, one text each; empty when all hold.
std::vector<std::string> ListViewProblems(const ListView& list);

class ListViewChecker : public ControlObserver {
 public:
  explicit ListViewChecker(ListView& list);
  ~ListViewChecker() override;
  ListViewChecker(const ListViewChecker&) = delete;
  ListViewChecker& operator=(const ListViewChecker&) = delete;

  const std::vector<std::string>& Failures() const { return failures_; }
  // The changes seen so far, in order.
  const std::vector<ChangeEvent>& Changes() const { return changes_; }
  void ClearChanges() { changes_.clear(); }

  void ControlChanged(Control& control, const ChangeEvent& change) override;
  void ControlDestroyed(Control& control) override;

 private:
  ListView* list_;
  std::vector<std::string> failures_;
  std::vector<ChangeEvent> changes_;
};

}  // namespace qv::test
