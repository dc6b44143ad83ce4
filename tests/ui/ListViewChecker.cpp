/*
 * Checks a ListView against its invariants. ListViewProblems walks the rows and returns one text
 * for each rule that is broken. ListViewChecker registers itself as an observer of the list and
 * runs that check once when it attaches, prefixing those results with "at attach:". After that it
 * records every change event, checks the event's own fields, and reruns the full check, so every
 * failure is kept in order in failures_. ControlDestroyed clears list_, so the destructor
 * unregisters only from a list that is still alive.
 */
#include "tests/ui/ListViewChecker.h"

#include "platform/Platform.h"
#include "platform/Services.h"

namespace qv::test {

std::vector<std::string> ListViewProblems(const ListView& list) {
  std::vector<std::string> problems;
  const auto at = [](int row) { return "row " + std::to_string(row) + ": "; };
  // Stays -1 when no row is selected; after the loop, ItemIndex() and Selected() are both compared
  // against it.
  int firstSelected = -1;
  for (int row = 0; row < list.Count(); ++row) {
    const ListItem& item = list.Item(row);
    if (item.Index() != row) problems.push_back(at(row) + "Index() is " + std::to_string(item.Index()));
    if (&item.Owner() != &list) problems.push_back(at(row) + "belongs to another list");
    if (item.Selected() && firstSelected < 0) firstSelected = row;
    // Each row is compared with the row above it through the platform locale. A positive result
    // means the upper caption orders after the lower one; for example, "b" above "a" is reported
    // on the row of "a".
    if (list.SortedByCaption() && row > 0 &&
        Platform::LocaleServices().CompareStrings(list.Item(row - 1).Caption(), item.Caption()) > 0) {
      problems.push_back(at(row) + "\"" + item.Caption() + "\" sorts before the row above");
    }
  }
  if (!list.MultiSelect() && list.SelectedCount() > 1) {
    problems.push_back(std::to_string(list.SelectedCount()) + " rows selected in a single-selection list");
  }
  // ItemIndex() must name the first selected row, or be -1 when nothing is selected.
  if (list.ItemIndex() != firstSelected) {
    problems.push_back("ItemIndex() is " + std::to_string(list.ItemIndex()) + ", first selected row " +
                       std::to_string(firstSelected));
  }
  // Selected() must be null exactly when no row is selected.
  if ((list.Selected() == nullptr) != (firstSelected < 0)) problems.push_back("Selected() disagrees");
  return problems;
}

ListViewChecker::ListViewChecker(ListView& list) : list_(&list) {
  list.AddObserver(this);
  for (const std::string& problem : ListViewProblems(list)) failures_.push_back("at attach: " + problem);
}

ListViewChecker::~ListViewChecker() {
  if (list_ != nullptr) list_->RemoveObserver(this);
}

void ListViewChecker::ControlChanged(Control&, const ChangeEvent& change) {
  changes_.push_back(change);
  const bool aboutItem = change.what == Change::ItemText || change.what == Change::ItemChecked ||
                         change.what == Change::ItemSelected || change.what == Change::ItemImage;
  // Item events must name an existing row. For example, index 3 on a three-row list gives "change
  // names row 3 of 3".
  if (aboutItem && (change.index < 0 || change.index >= list_->Count())) {
    failures_.push_back("change names row " + std::to_string(change.index) + " of " +
                        std::to_string(list_->Count()));
  }
  if (change.what == Change::ItemText && change.column < 0) failures_.push_back("text change without a column");
  // Changes made between BeginUpdate and EndUpdate are expected to be held back, so any event
  // reported while Updating() is true counts as a failure.
  if (list_->Updating()) failures_.push_back("change reported inside BeginUpdate/EndUpdate");
  for (const std::string& problem : ListViewProblems(*list_)) failures_.push_back(problem);
}

// Clearing the pointer stops the destructor from calling RemoveObserver on a list that is already
// gone.
void ListViewChecker::ControlDestroyed(Control&) { list_ = nullptr; }

}  // namespace qv::test
