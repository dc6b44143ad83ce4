#pragma once
// The report-style list view model: columns, rows (ListItem) with caption,
// sub-items, check mark, data pointer, icon and selection, optionally kept
// sorted by caption with the platform's locale comparison.
//
// Row lifetime: a ListItem lives at a fixed address from Add until Delete of
// that row, Clear, or the list's destruction; adding rows, deleting other
// rows and re-sorting never move it (a scan keeps its row's ListItem& for the
// whole run). Its Index() does change with sorting and deletions.
//
// Handlers (On...) run for the user's actions only: the native binding or a
// test calls Click, DoubleClick, UserCheck or UserSelect. Setting state from
// code never runs a handler.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ui/Control.h"

namespace qv {

class ImageList;
class PopupMenu;
class ListView;

struct ListColumn {
  std::string caption;
  int width = 50;
  Alignment alignment = Alignment::Left;
};

class ListItem {
 public:
  ListView& Owner() const { return *owner_; }
  // The row's current position in its list.
  int Index() const { return index_; }

  const std::string& Caption() const { return caption_; }
  // In a sorted list the rows are re-sorted after every caption change.
  void SetCaption(const std::string& caption);

  // Sub-item i is the text of column i + 1 (the scan row's "Errors" is
  // sub-item 1). Reading one never set gives ""; setting one past the end
  // fills the gap with empty texts.
  const std::string& SubItem(int index) const;
  void SetSubItem(int index, const std::string& text);
  void AddSubItem(const std::string& text) { SetSubItem(SubItemCount(), text); }
  int SubItemCount() const { return static_cast<int>(subItems_.size()); }
  // Column 0 is the caption, column n sub-item n - 1.
  const std::string& ColumnText(int column) const;

  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  bool Selected() const { return selected_; }
  // In a single-selection list, selecting a row deselects the others.
  void SetSelected(bool selected);
  int ImageIndex() const { return imageIndex_; }  // -1: no icon
  void SetImageIndex(int index);

  // The row's data: an object the caller owns (the scan row's routine).
  void* Data() const { return data_; }
  void SetData(void* data) { data_ = data; }
  template <typename T>
  T* DataAs() const {
    return static_cast<T*>(data_);
  }

  ListItem(const ListItem&) = delete;
  ListItem& operator=(const ListItem&) = delete;

 private:
  friend class ListView;
  explicit ListItem(ListView& owner) : owner_(&owner) {}

  ListView* owner_;
  int index_ = 0;
  std::string caption_;
  std::vector<std::string> subItems_;
  bool checked_ = false;
  bool selected_ = false;
  int imageIndex_ = -1;
  void* data_ = nullptr;
};

class ListView : public Control {
 public:
  using Rows = std::vector<std::unique_ptr<ListItem>>;

  // Walks the rows in list order, yielding ListItem&.
  class Iterator {
   public:
    explicit Iterator(Rows::const_iterator at) : at_(at) {}
    ListItem& operator*() const { return **at_; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    Rows::const_iterator at_;
  };

  using Control::Control;
  ~ListView() override;

  // Columns.
  void AddColumn(const std::string& caption, int width, Alignment alignment = Alignment::Left);
  const std::vector<ListColumn>& Columns() const { return columns_; }
  void ClearColumns();

  // Options (the native list's styles).
  bool CheckBoxes() const { return checkBoxes_; }
  void SetCheckBoxes(bool on);
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool on);  // turning it off keeps only the first selected row
  bool RowSelect() const { return rowSelect_; }
  void SetRowSelect(bool on);
  bool ShowColumnHeaders() const { return showColumnHeaders_; }
  void SetShowColumnHeaders(bool on);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on);
  ImageList* SmallImages() const { return smallImages_; }
  void SetSmallImages(ImageList* images);  // not owned
  PopupMenu* Popup() const { return popup_; }
  void SetPopup(PopupMenu* menu) { popup_ = menu; }  // not owned

  // Sorted: rows in ascending order of their captions by
  // Platform::LocaleServices().CompareStrings; equal captions keep their order.
  bool SortedByCaption() const { return sorted_; }
  void SetSortedByCaption(bool sorted);  // turning it on sorts at once

  // Rows.
  int Count() const { return static_cast<int>(rows_.size()); }
  ListItem& Item(int index) const;  // throws std::out_of_range
  Iterator begin() const { return Iterator(rows_.begin()); }
  Iterator end() const { return Iterator(rows_.end()); }
  // A new row with an empty caption: appended, or in a sorted list placed
  // after the rows whose captions sort before or equal to it.
  ListItem& Add();
  ListItem& Add(const std::string& caption);
  void Delete(int index);  // throws std::out_of_range
  void Delete(ListItem& item);
  void Clear();
  // The first row whose caption equals text exactly, or null.
  ListItem* FindCaption(const std::string& text) const;

  // Selection.
  ListItem* Selected() const;  // the first selected row, or null
  int ItemIndex() const;       // its index, or -1
  void SetItemIndex(int index);  // -1 clears the selection; throws std::out_of_range
  int SelectedCount() const;
  void ClearSelection();

  // Many changes, one notification (Items) at the end. Nests.
  void BeginUpdate() { ++updateDepth_; }
  void EndUpdate();
  bool Updating() const { return updateDepth_ > 0; }

  // The user's actions, as the native binding reports them.
  EventHandler OnClick;
  EventHandler OnDblClick;
  std::function<void(ListItem&)> OnItemChecked;
  EventHandler OnSelectionChange;
  void Click();
  void DoubleClick();
  void UserCheck(ListItem& item, bool checked);  // sets the mark, then OnItemChecked
  void UserSelect(int index);                    // selects (-1: none), then OnSelectionChange

 private:
  friend class ListItem;
  void CaptionChanged(ListItem& item);
  void ItemChanged(Change what, const ListItem& item, int column = -1);
  void SelectionSet(ListItem& item);
  void SortRows(const ListItem* changed);
  void Renumber(std::size_t from);
  bool CaptionBefore(const ListItem& a, const ListItem& b) const;
  void NotifyChange(Change what, int index = -1, int column = -1);

  std::vector<ListColumn> columns_;
  Rows rows_;
  bool checkBoxes_ = false;
  bool multiSelect_ = false;
  bool rowSelect_ = false;
  bool showColumnHeaders_ = true;
  bool readOnly_ = false;
  bool sorted_ = false;
  ImageList* smallImages_ = nullptr;
  PopupMenu* popup_ = nullptr;
  int updateDepth_ = 0;
  bool changedWhileUpdating_ = false;
};

}  // namespace qv
