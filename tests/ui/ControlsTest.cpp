// The control models: the list view's rows, order, selection and change
// notices (checked after every change by ListViewChecker), the parent chain
// and the form's modal life.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Platform.h"
#include "tests/ui/ListViewChecker.h"
#include "tests/ui/TestLocale.h"
#include "ui/Controls.h"
#include "ui/HeadlessApplication.h"

namespace qv {
namespace {

using Texts = std::vector<std::string>;

// Collects the captions in the list's current row order, which is the sorted order when sorting is
// on.
Texts Captions(const ListView& list) {
  Texts captions;
  for (ListItem& item : list) captions.push_back(item.Caption());
  return captions;
}

// Members are built in declaration order. The locale must exist before the platform that points at
// it, and the list before the checker that watches it. TearDown fails the test if the checker
// found any broken rule after any change.
class ListViewTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(checker_.Failures(), Texts{}); }

  test::CaseInsensitiveLocale locale_;
  ScopedPlatform platform_{PlatformServices{.locale = &locale_}};
  ListView list_{nullptr, "lvTest"};
  test::ListViewChecker checker_{list_};
};

// The eighteen categories in their registration order give the scan order.
TEST_F(ListViewTest, SortedListOrdersTheCategoriesAsTheScanRuns) {
  // Sorting uses the fixture's case-insensitive platform locale, so "Firewall settings" falls
  // between "File Extensions" and "Help and Resources" despite its lower-case "s".
  list_.SetSortedByCaption(true);
  for (const char* name :
       {"Shared DLLs", "Sound and AppEvents", "Application Path", "COM/ActiveX", "File Extensions",
        "Windows Fonts", "Help and Resources", "Most Recently Used List (MRU)", "Shared Folder",
        "Shell Extensions", "Program Shortcuts", "Obsolete Start Menu", "Startup Programs",
        "Add/Remove Programs", "Multilingual User Interface (MUI)", "Obsolete Software",
        "Windows Services", "Firewall settings"}) {
    list_.Add().SetCaption(name);
  }
  EXPECT_EQ(Captions(list_),
            (Texts{"Add/Remove Programs", "Application Path", "COM/ActiveX", "File Extensions",
                   "Firewall settings", "Help and Resources", "Most Recently Used List (MRU)",
                   "Multilingual User Interface (MUI)", "Obsolete Software", "Obsolete Start Menu",
                   "Program Shortcuts", "Shared DLLs", "Shared Folder", "Shell Extensions",
                   "Sound and AppEvents", "Startup Programs", "Windows Fonts", "Windows Services"}));
}

// After the eight adds the sorted captions are a b c d k m x y z, so "m" sits at index 5. Renaming
// it "0" moves it to index 0. Delete(3) then removes "c", and the row object is still the same one
// at index 0.
TEST_F(ListViewTest, RowsKeepTheirAddressWhileTheListGrowsAndResorts) {
  list_.SetSortedByCaption(true);
  ListItem& row = list_.Add("m");
  row.SetSubItem(1, "0");
  for (const char* caption : {"z", "a", "k", "b", "y", "c", "x", "d"}) list_.Add(caption);
  EXPECT_EQ(row.Caption(), "m");
  EXPECT_EQ(&list_.Item(row.Index()), &row);
  EXPECT_EQ(row.Index(), 5);
  row.SetCaption("0");  // moves to the top
  EXPECT_EQ(row.Index(), 0);
  EXPECT_EQ(&list_.Item(0), &row);
  list_.Delete(3);
  EXPECT_EQ(&list_.Item(0), &row);
  EXPECT_EQ(row.SubItem(1), "0");
}

// With the reversed locale, adds sort descending, and the two equal "b" rows keep their insertion
// order. Setting a caption to its current value triggers no re-sort.
TEST_F(ListViewTest, SortingUsesThePlatformComparisonAndKeepsEqualCaptionsInOrder) {
  locale_.reversed = true;
  list_.SetSortedByCaption(true);
  ListItem& first = list_.Add("b");
  list_.Add("a");
  list_.Add("c");
  ListItem& second = list_.Add("b");
  EXPECT_EQ(Captions(list_), (Texts{"c", "b", "b", "a"}));
  EXPECT_LT(first.Index(), second.Index());
  first.SetCaption("b");  // unchanged: no re-sort
  second.SetCaption("B");  // ties with "b" folded; upper case sorts after lower, reversed before
  EXPECT_EQ(Captions(list_), (Texts{"c", "B", "b", "a"}));
}

// An unsorted list keeps insertion order. Turning sorting on re-sorts case-insensitively, so "C"
// lands after "b".
TEST_F(ListViewTest, TurningSortingOnSortsAndUnsortedListsKeepTheirOrder) {
  for (const char* caption : {"b", "C", "a"}) list_.Add(caption);
  EXPECT_EQ(Captions(list_), (Texts{"b", "C", "a"}));
  list_.SetSortedByCaption(true);
  EXPECT_EQ(Captions(list_), (Texts{"a", "b", "C"}));
}

// With failAfter set to 1, a comparison during the re-sort throws and the rows stay where they
// were. Once comparisons work again, the next caption change re-sorts the whole list, putting "a2"
// first.
TEST_F(ListViewTest, AFailingComparisonLeavesTheOrderAsItWas) {
  list_.SetSortedByCaption(true);
  for (const char* caption : {"b", "d", "f"}) list_.Add(caption);
  locale_.comparisons = 0;
  locale_.failAfter = 1;
  EXPECT_THROW(list_.Item(2).SetCaption("a"), std::runtime_error);
  locale_.failAfter = -1;
  EXPECT_EQ(Captions(list_), (Texts{"b", "d", "a"})) << "caption set, rows not moved";
  list_.Item(2).SetCaption("a2");
  EXPECT_EQ(Captions(list_), (Texts{"a2", "b", "d"}));
}

// Sub-items are numbered from 0 and shown in column index + 1; column 0 is the caption. So
// sub-item 1 ("3") appears in column 2 and sub-item 2 in column 3. Reading an unset or negative
// sub-item gives "", setting index 2 grows the row to three sub-items, and setting a negative
// index throws.
TEST_F(ListViewTest, SubItemsByColumnIndex) {
  list_.AddColumn("Scanning Subject Name", 190);
  list_.AddColumn("Currently Scanning", 193);
  list_.AddColumn("Errors", 70, Alignment::Right);
  list_.AddColumn("Status", 65, Alignment::Right);
  ListItem& row = list_.Add("Shared DLLs");
  EXPECT_EQ(row.SubItem(1), "") << "never set";
  EXPECT_EQ(row.SubItem(-1), "");
  row.SetSubItem(2, "Scanning");  // before sub-items 0 and 1 exist
  EXPECT_EQ(row.SubItemCount(), 3);
  EXPECT_EQ(row.SubItem(0), "");
  row.SetSubItem(1, "3");
  EXPECT_EQ(row.ColumnText(0), "Shared DLLs");
  EXPECT_EQ(row.ColumnText(2), "3") << "Errors";
  EXPECT_EQ(row.ColumnText(3), "Scanning") << "Status";
  EXPECT_THROW(row.SetSubItem(-1, "x"), std::out_of_range);
}

// Sub-item 0 reports column 1. Setting the same text again, or clearing an already clear check,
// sends no notice, so five calls give three notices.
TEST_F(ListViewTest, ChangeNoticesNameTheRowAndColumnAndSkipUnchangedValues) {
  ListItem& row = list_.Add("a");
  list_.Add("b");
  checker_.ClearChanges();
  row.SetSubItem(0, "HKLM\\SOFTWARE");
  row.SetSubItem(0, "HKLM\\SOFTWARE");
  row.SetChecked(false);  // already clear
  row.SetChecked(true);
  list_.Item(1).SetImageIndex(5);
  const auto& changes = checker_.Changes();
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].what, Change::ItemText);
  EXPECT_EQ(changes[0].index, 0);
  EXPECT_EQ(changes[0].column, 1);
  EXPECT_EQ(changes[1].what, Change::ItemChecked);
  EXPECT_EQ(changes[2].what, Change::ItemImage);
  EXPECT_EQ(changes[2].index, 1);
}

// A peer can insert the one new row instead of rebuilding the whole list.
TEST_F(ListViewTest, AddNamesTheRowItInserted) {
  // Changes are cleared after SetSortedByCaption, because that call may report changes itself.
  // Unsorted, "a" goes to the end at row 2. Once sorting is on the list is a b d, so "c" goes to
  // row 2, "0" to row 0, and "z" to row 5 after 0 a b c d.
  struct Case {
    bool sorted;
    const char* caption;
    int row;
  };
  list_.Add("b");
  list_.Add("d");
  for (const Case& c : {Case{false, "a", 2}, Case{true, "c", 2}, Case{true, "0", 0}, Case{true, "z", 5}}) {
    list_.SetSortedByCaption(c.sorted);
    checker_.ClearChanges();
    list_.Add(c.caption);
    ASSERT_FALSE(checker_.Changes().empty()) << c.caption;
    EXPECT_EQ(checker_.Changes()[0].what, Change::Items) << c.caption;
    EXPECT_EQ(checker_.Changes()[0].index, c.row) << c.caption;
    EXPECT_EQ(list_.Item(c.row).Caption(), c.caption);
  }
}

// BeginUpdate calls nest, and notices are held until the outermost EndUpdate. That call reports a
// single Items notice with index -1. An EndUpdate without a matching BeginUpdate throws
// logic_error.
TEST_F(ListViewTest, UpdateBlockReportsOnceAtItsEnd) {
  list_.BeginUpdate();
  list_.BeginUpdate();
  for (int i = 0; i < 5; ++i) list_.Add(std::to_string(i)).SetChecked(true);
  list_.EndUpdate();
  EXPECT_TRUE(checker_.Changes().empty());
  list_.EndUpdate();
  ASSERT_EQ(checker_.Changes().size(), 1u);
  EXPECT_EQ(checker_.Changes()[0].what, Change::Items);
  EXPECT_EQ(checker_.Changes()[0].index, -1) << "many rows: the list as a whole";
  EXPECT_THROW(list_.EndUpdate(), std::logic_error);
}

// In single selection, SetItemIndex replaces any earlier selection and -1 clears it. Index 3 is
// out of range for three rows.
TEST_F(ListViewTest, SingleSelectionKeepsOneRow) {
  for (const char* caption : {"a", "b", "c"}) list_.Add(caption);
  EXPECT_EQ(list_.ItemIndex(), -1);
  list_.Item(0).SetSelected(true);
  list_.SetItemIndex(2);
  EXPECT_EQ(list_.ItemIndex(), 2);
  EXPECT_EQ(list_.SelectedCount(), 1);
  list_.SetItemIndex(-1);
  EXPECT_EQ(list_.Selected(), nullptr);
  EXPECT_THROW(list_.SetItemIndex(3), std::out_of_range);
}

// SetItemIndex deselects every other row even in multi-select. When multi-select is turned off,
// only the lowest selected row (1, not 2) stays selected.
TEST_F(ListViewTest, MultiSelectionHoldsManyUntilSwitchedOff) {
  list_.SetMultiSelect(true);
  for (const char* caption : {"a", "b", "c"}) list_.Add(caption).SetSelected(true);
  EXPECT_EQ(list_.SelectedCount(), 3);
  list_.SetItemIndex(1);  // selects just that row
  EXPECT_EQ(list_.SelectedCount(), 1);
  list_.Item(2).SetSelected(true);
  list_.SetMultiSelect(false);
  EXPECT_EQ(list_.SelectedCount(), 1);
  EXPECT_EQ(list_.ItemIndex(), 1) << "the first selected row stays";
}

// Deleting row 1 shifts "d" from index 3 to 2, and the selection moves with it. Deleting by
// reference needs a row of this list; a row from another list throws invalid_argument. After
// Clear, any index is out of range.
TEST_F(ListViewTest, DeletingRowsRenumbersAndMovesTheSelectionWithThem) {
  for (const char* caption : {"a", "b", "c", "d"}) list_.Add(caption);
  list_.SetItemIndex(3);
  list_.Delete(1);
  EXPECT_EQ(Captions(list_), (Texts{"a", "c", "d"}));
  EXPECT_EQ(list_.ItemIndex(), 2);
  list_.Delete(list_.Item(2));
  EXPECT_EQ(list_.Selected(), nullptr) << "the selected row is gone";
  EXPECT_THROW(list_.Delete(2), std::out_of_range);
  ListView other{nullptr};
  ListItem& foreign = other.Add("x");
  EXPECT_THROW(list_.Delete(foreign), std::invalid_argument);
  list_.Clear();
  EXPECT_EQ(list_.Count(), 0);
  EXPECT_THROW(list_.Item(0), std::out_of_range);
}

// SetData stores an untyped pointer that DataAs returns typed. FindCaption matches exactly, so
// case counts even though the locale sorts without case.
TEST_F(ListViewTest, DataPointerAndFindByExactCaption) {
  int routine = 7;
  ListItem& row = list_.Add("C:\\Users\\Public");
  row.SetData(&routine);
  EXPECT_EQ(row.DataAs<int>(), &routine);
  EXPECT_EQ(list_.FindCaption("C:\\Users\\Public"), &row);
  EXPECT_EQ(list_.FindCaption("c:\\users\\public"), nullptr) << "letter case counts";
}

// Changes made by code fire no handlers. UserCheck and UserSelect fire their handler only when the
// value actually changes, and Click fires OnClick.
TEST_F(ListViewTest, HandlersRunForTheUsersActionsOnly) {
  list_.SetCheckBoxes(true);
  ListItem& row = list_.Add("a");
  list_.Add("b");
  Texts events;
  list_.OnItemChecked = [&](ListItem& item) { events.push_back("checked " + item.Caption()); };
  list_.OnSelectionChange = [&] { events.push_back("selection " + std::to_string(list_.ItemIndex())); };
  list_.OnClick = [&] { events.push_back("click"); };
  row.SetChecked(true);
  list_.SetItemIndex(1);
  EXPECT_TRUE(events.empty());
  list_.UserCheck(row, true);  // no change: no handler
  list_.UserCheck(row, false);
  list_.UserSelect(1);  // already selected
  list_.UserSelect(0);
  list_.Click();
  EXPECT_EQ(events, (Texts{"checked a", "selection 0", "click"}));
}

// ---- parents and forms ----

class ProbeForm : public Form {
 public:
  // The members are built after the Form base in declaration order, so the group's parent is the
  // form and the list's parent is the group.
  ProbeForm() : Form("fmProbe") {}
  Control group{this, "grbItems"};
  ListView list{&group, "lvItems"};
};

// FindOwner walks up the parent chain starting at the parent, never at the control itself. Each
// control registers with its parent when constructed, and a child removes itself from its parent
// when destroyed.
TEST(ControlTree, ChildrenKnowTheirFormThroughTheParentChain) {
  ProbeForm form;
  EXPECT_EQ(form.list.FindOwner<Form>(), &form);
  EXPECT_EQ(form.list.FindOwner<ProbeForm>(), &form);
  EXPECT_EQ(form.FindOwner<Form>(), nullptr) << "not the control itself";
  EXPECT_EQ(form.Children(), (std::vector<Control*>{&form.group}));
  EXPECT_EQ(form.group.Children(), (std::vector<Control*>{&form.list}));
  {
    Control extra{&form.group, "lblExtra"};
    EXPECT_EQ(form.group.Children().size(), 2u);
  }
  EXPECT_EQ(form.group.Children().size(), 1u) << "a destroyed child leaves its parent";
}

// A child that outlives its parent reports no parent afterwards.
TEST(ControlTree, ADestroyedParentLeavesItsChildrenWithoutOne) {
  auto parent = std::make_unique<Control>(nullptr, "pnl");
  Control child{parent.get(), "lbl"};
  parent.reset();
  EXPECT_EQ(child.Parent(), nullptr);
}

// app_ is declared before form_, so the application exists for the form's whole life.
class FormTest : public ::testing::Test {
 protected:
  HeadlessApplication app_;
  ProbeForm form_;
};

// Show on a visible form fires OnShow only once. Close hides the form, and because this form is
// not the main one, the application keeps running.
TEST_F(FormTest, FormsStartHiddenAndShowOnce) {
  int shown = 0;
  form_.OnShow = [&] { ++shown; };
  EXPECT_FALSE(form_.Visible());
  form_.Show();
  form_.Show();
  EXPECT_TRUE(form_.Visible());
  EXPECT_EQ(shown, 1);
  form_.Close();
  EXPECT_FALSE(form_.Visible());
  EXPECT_FALSE(app_.Terminated()) << "not the main form";
}

// A queued modal script runs while the form is modal and visible, and SetModalResult becomes the
// ShowModal result. Close gives Cancel, and with no script ShowModal returns Cancel at once.
// ModalForms lists the form name once for each ShowModal call.
TEST_F(FormTest, ModalResultFromTheScriptOrCancel) {
  app_.QueueModal([](Form& form) {
    EXPECT_TRUE(form.IsModal());
    EXPECT_TRUE(form.Visible());
    form.SetModalResult(ModalResult::Ok);
  });
  EXPECT_EQ(form_.ShowModal(), ModalResult::Ok);
  EXPECT_FALSE(form_.IsModal());
  EXPECT_FALSE(form_.Visible());
  app_.QueueModal([](Form& form) { form.Close(); });
  EXPECT_EQ(form_.ShowModal(), ModalResult::Cancel);
  EXPECT_EQ(form_.ShowModal(), ModalResult::Cancel) << "no script: closed at once";
  EXPECT_EQ(app_.ModalForms(), (Texts{"fmProbe", "fmProbe", "fmProbe"}));
}

// A ShowModal on a form that is already modal throws, and the outer ShowModal still ends with the
// form no longer modal.
TEST_F(FormTest, ShowingAModalFormFromItsOwnScriptIsRefused) {
  app_.QueueModal([](Form& form) { EXPECT_THROW(form.ShowModal(), std::logic_error); });
  form_.ShowModal();
  EXPECT_FALSE(form_.IsModal());
}

// SetShowMainForm(false) makes Run keep the main form hidden. Closing the main form terminates the
// application.
TEST_F(FormTest, ClosingTheMainFormEndsTheRun) {
  app_.SetShowMainForm(false);
  app_.Run(form_);
  EXPECT_FALSE(form_.Visible()) << "kept hidden, as at a start in the tray";
  form_.Close();
  EXPECT_TRUE(app_.Terminated());
}

}  // namespace
}  // namespace qv
