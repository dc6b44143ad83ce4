/*
 * Keeps the list view's rows and options in memory and reports each change through Notify.
 * ListItem setters ignore unchanged values, store the new one, then call back into the owning
 * ListView, which funnels everything into NotifyChange. Between BeginUpdate and EndUpdate those
 * notices are held back and merged into one Items notice. Rows are owned through unique_ptr, so
 * reordering moves only pointers, and each row caches its position in index_, which Renumber
 * refreshes after every insertion, deletion or re-sort.
 */
#include "ui/ListView.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "platform/Platform.h"
#include "platform/Services.h"

namespace qv {
namespace {
// Returned by reference for missing sub-items, so it must outlive every caller.
const std::string kEmpty;
}  // namespace

// ---- ListItem ----

void ListItem::SetCaption(const std::string& caption) {
  if (caption_ == caption) return;
  caption_ = caption;
  owner_->CaptionChanged(*this);
}

const std::string& ListItem::SubItem(int index) const {
  if (index < 0 || index >= SubItemCount()) return kEmpty;
  return subItems_[static_cast<std::size_t>(index)];
}

void ListItem::SetSubItem(int index, const std::string& text) {
  if (index < 0) throw std::out_of_range("negative sub-item index");
  const auto at = static_cast<std::size_t>(index);
  if (at < subItems_.size() && subItems_[at] == text) return;
  // resize fills the gap with empty texts: setting index 3 on a row with one sub-item leaves
  // sub-items 1 and 2 empty.
  if (at >= subItems_.size()) subItems_.resize(at + 1);
  subItems_[at] = text;
  // Reported as column index + 1, since column 0 is the caption.
  owner_->ItemChanged(Change::ItemText, *this, index + 1);
}

const std::string& ListItem::ColumnText(int column) const {
  return column == 0 ? caption_ : SubItem(column - 1);
}

void ListItem::SetChecked(bool checked) {
  if (checked_ == checked) return;
  checked_ = checked;
  owner_->ItemChanged(Change::ItemChecked, *this);
}

void ListItem::SetSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  if (selected) owner_->SelectionSet(*this);
  owner_->ItemChanged(Change::ItemSelected, *this);
}

void ListItem::SetImageIndex(int index) {
  if (imageIndex_ == index) return;
  imageIndex_ = index;
  owner_->ItemChanged(Change::ItemImage, *this);
}

// ---- ListView ----

ListView::~ListView() = default;

void ListView::AddColumn(const std::string& caption, int width, Alignment alignment) {
  columns_.push_back(ListColumn{caption, width, alignment});
  NotifyChange(Change::Items);
}

void ListView::ClearColumns() {
  if (columns_.empty()) return;
  columns_.clear();
  NotifyChange(Change::Items);
}

void ListView::SetCheckBoxes(bool on) {
  if (checkBoxes_ == on) return;
  checkBoxes_ = on;
  NotifyChange(Change::State);
}

void ListView::SetMultiSelect(bool on) {
  if (multiSelect_ == on) return;
  multiSelect_ = on;
  if (!on) {
    // multiSelect_ is already false here, so SelectionSet does not return early and deselects
    // every row except the first selected one.
    if (ListItem* first = Selected()) SelectionSet(*first);
  }
  NotifyChange(Change::State);
}

void ListView::SetRowSelect(bool on) {
  if (rowSelect_ == on) return;
  rowSelect_ = on;
  NotifyChange(Change::State);
}

void ListView::SetShowColumnHeaders(bool on) {
  if (showColumnHeaders_ == on) return;
  showColumnHeaders_ = on;
  NotifyChange(Change::State);
}

void ListView::SetReadOnly(bool on) {
  if (readOnly_ == on) return;
  readOnly_ = on;
  NotifyChange(Change::State);
}

void ListView::SetSmallImages(ImageList* images) {
  if (smallImages_ == images) return;
  smallImages_ = images;
  NotifyChange(Change::State);
}

void ListView::SetSortedByCaption(bool sorted) {
  if (sorted_ == sorted) return;
  sorted_ = sorted;
  // Turning sorting off leaves the rows in their current order.
  if (sorted_) SortRows(nullptr);
}

ListItem& ListView::Item(int index) const {
  if (index < 0 || index >= Count()) {
    throw std::out_of_range("list row " + std::to_string(index) + " of " + std::to_string(Count()));
  }
  return *rows_[static_cast<std::size_t>(index)];
}

ListItem& ListView::Add() { return Add(std::string()); }

// The caption is set before the row goes in, so that a sorted list reports
// one insertion at the row's place rather than an insertion and a re-sort.
ListItem& ListView::Add(const std::string& caption) {
  // The constructor is private to ListView, so std::make_unique cannot reach it.
  auto row = std::unique_ptr<ListItem>(new ListItem(*this));
  row->caption_ = caption;
  ListItem& item = *row;
  auto at = rows_.end();
  if (sorted_) {
    // upper_bound puts the row after every equal caption, the same place stable_sort would give
    // it: adding "b" to a, b, b, c lands at position 3.
    at = std::upper_bound(rows_.begin(), rows_.end(), row,
                          [this](const std::unique_ptr<ListItem>& a, const std::unique_ptr<ListItem>& b) {
                            return CaptionBefore(*a, *b);
                          });
  }
  const auto position = static_cast<std::size_t>(at - rows_.begin());
  rows_.insert(at, std::move(row));
  // Rows before position keep their indices.
  Renumber(position);
  NotifyChange(Change::Items, static_cast<int>(position));
  return item;
}

void ListView::Delete(int index) {
  Item(index);  // range check
  rows_.erase(rows_.begin() + index);
  Renumber(static_cast<std::size_t>(index));
  NotifyChange(Change::Items);
}

void ListView::Delete(ListItem& item) {
  // A foreign row's index would name a row of this list.
  if (&item.Owner() != this) throw std::invalid_argument("row of another list");
  Delete(item.Index());
}

void ListView::Clear() {
  if (rows_.empty()) return;
  rows_.clear();
  NotifyChange(Change::Items);
}

ListItem* ListView::FindCaption(const std::string& text) const {
  for (const auto& row : rows_) {
    if (row->caption_ == text) return row.get();
  }
  return nullptr;
}

ListItem* ListView::Selected() const {
  for (const auto& row : rows_) {
    if (row->selected_) return row.get();
  }
  return nullptr;
}

int ListView::ItemIndex() const {
  const ListItem* selected = Selected();
  return selected == nullptr ? -1 : selected->Index();
}

void ListView::SetItemIndex(int index) {
  if (index == -1) {
    ClearSelection();
    return;
  }
  ListItem& item = Item(index);
  // In a single-selection list the other rows are deselected by SetSelected itself.
  if (multiSelect_) ClearSelection();
  item.SetSelected(true);
}

int ListView::SelectedCount() const {
  return static_cast<int>(std::count_if(rows_.begin(), rows_.end(),
                                        [](const auto& row) { return row->selected_; }));
}

void ListView::ClearSelection() {
  // Each change goes through SetSelected and sends its own notice; rows that are already clear
  // send none.
  for (const auto& row : rows_) row->SetSelected(false);
}

void ListView::EndUpdate() {
  if (updateDepth_ == 0) throw std::logic_error("EndUpdate without BeginUpdate");
  // Only the outermost EndUpdate sends, and only when something changed: Begin, Begin, two Adds,
  // End, End gives one Items notice, at the last End.
  if (--updateDepth_ > 0 || !changedWhileUpdating_) return;
  changedWhileUpdating_ = false;
  Notify(Change::Items);
}

void ListView::Click() {
  if (OnClick) OnClick();
}

void ListView::DoubleClick() {
  if (OnDblClick) OnDblClick();
}

void ListView::UserCheck(ListItem& item, bool checked) {
  // Read before SetChecked, after which Checked() always equals checked.
  const bool changed = item.Checked() != checked;
  item.SetChecked(checked);
  if (changed && OnItemChecked) OnItemChecked(item);
}

void ListView::UserSelect(int index) {
  const int before = ItemIndex();
  SetItemIndex(index);
  // Compares the first selected row's index, so the handler runs only when that index changes.
  if (before != ItemIndex() && OnSelectionChange) OnSelectionChange();
}

void ListView::CaptionChanged(ListItem& item) {
  if (sorted_) {
    SortRows(&item);
  } else {
    ItemChanged(Change::ItemText, item, 0);
  }
}

void ListView::ItemChanged(Change what, const ListItem& item, int column) {
  NotifyChange(what, item.Index(), column);
}

void ListView::SelectionSet(ListItem& item) {
  if (multiSelect_) return;
  // All marks first, then the notices: observers only ever see one selected row.
  std::vector<int> deselected;
  for (const auto& row : rows_) {
    if (row.get() != &item && row->selected_) {
      row->selected_ = false;
      deselected.push_back(row->Index());
    }
  }
  for (int index : deselected) NotifyChange(Change::ItemSelected, index);
}

void ListView::SortRows(const ListItem* changed) {
  // The new order is worked out on indices first: should the comparison
  // throw, the rows stay as they were.
  std::vector<std::size_t> order(rows_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // stable_sort keeps rows with equal captions in their current order.
  std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
    return CaptionBefore(*rows_[a], *rows_[b]);
  });
  // An unchanged order moves nothing: only the edited row's caption is reported, and a sort
  // started by SetSortedByCaption reports nothing.
  if (std::is_sorted(order.begin(), order.end())) {
    if (changed != nullptr) ItemChanged(Change::ItemText, *changed, 0);
    return;
  }
  Rows sorted;
  sorted.reserve(rows_.size());
  // Only the pointers move; every ListItem keeps its address.
  for (std::size_t from : order) sorted.push_back(std::move(rows_[from]));
  rows_ = std::move(sorted);
  Renumber(0);
  NotifyChange(Change::Items);
}

void ListView::Renumber(std::size_t from) {
  for (std::size_t i = from; i < rows_.size(); ++i) rows_[i]->index_ = static_cast<int>(i);
}

bool ListView::CaptionBefore(const ListItem& a, const ListItem& b) const {
  return Platform::LocaleServices().CompareStrings(a.caption_, b.caption_) < 0;
}

void ListView::NotifyChange(Change what, int index, int column) {
  if (updateDepth_ > 0) {
    // The index and column of held notices are dropped; EndUpdate sends one Items notice in their
    // place.
    changedWhileUpdating_ = true;
    return;
  }
  Notify(what, index, column);
}

}  // namespace qv
