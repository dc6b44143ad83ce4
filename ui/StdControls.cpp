/*
 * Implements the simple controls' state and their simulated user actions. Setters follow one
 * pattern: ignore an unchanged value, store it, then Notify with State, Items or Selection. The
 * Click and User methods change the state first and then run the matching handler, which
 * code-driven setters never do.
 */
#include "ui/StdControls.h"

#include <stdexcept>

namespace qv {

// ---- Button ----

void Button::Click() {
  // OnClick runs first; the form's modal result is set afterwards, and only when an owning Form is
  // found.
  if (OnClick) OnClick();
  if (modalResult_ != qv::ModalResult::None) {
    if (Form* form = FindOwner<Form>()) form->SetModalResult(modalResult_);
  }
}

void Button::SetDefault(bool on) {
  if (default_ == on) return;
  default_ = on;
  Notify(Change::State);
}

// ---- CheckBox ----

void CheckBox::SetChecked(bool checked) {
  if (checked_ == checked) return;
  checked_ = checked;
  Notify(Change::State);
}

void CheckBox::Click() {
  // The mark flips before OnClick, so the handler reads the new state.
  SetChecked(!checked_);
  if (OnClick) OnClick();
}

// ---- RadioButton ----

void RadioButton::SetChecked(bool checked) {
  if (checked_ == checked) return;
  checked_ = checked;
  // Unchecks every other RadioButton under the same parent; their SetChecked(false) calls stop
  // there, since unchecking does not touch siblings.
  if (checked && Parent() != nullptr) {
    for (Control* sibling : Parent()->Children()) {
      auto* radio = dynamic_cast<RadioButton*>(sibling);
      if (radio != nullptr && radio != this) radio->SetChecked(false);
    }
  }
  Notify(Change::State);
}

void RadioButton::Click() {
  SetChecked(true);
  if (OnClick) OnClick();
}

// ---- Edit ----

void Edit::SetReadOnly(bool on) {
  if (readOnly_ == on) return;
  readOnly_ = on;
  Notify(Change::State);
}

void Edit::CaptionSet() {
  // Runs OnChange each time this hook is called, without comparing texts.
  if (OnChange) OnChange();
}

// ---- Memo ----

void Memo::Append(const std::string& line) {
  lines_.push_back(line);
  Notify(Change::Items, static_cast<int>(lines_.size()) - 1);
}

void Memo::Clear() {
  if (lines_.empty()) return;
  lines_.clear();
  Notify(Change::Items);
}

std::string Memo::Text() const {
  std::string text;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    // CRLF between lines and none after the last; no lines give an empty string.
    if (i > 0) text += "\r\n";
    text += lines_[i];
  }
  return text;
}

void Memo::SetReadOnly(bool on) {
  if (readOnly_ == on) return;
  readOnly_ = on;
  Notify(Change::State);
}

// ---- TextListControl ----

const std::string& TextListControl::Item(int index) const {
  if (index < 0 || index >= Count()) {
    throw std::out_of_range(Name() + ": item " + std::to_string(index) + " of " + std::to_string(Count()));
  }
  return items_[static_cast<std::size_t>(index)];
}

int TextListControl::Add(const std::string& text) {
  items_.push_back(text);
  Notify(Change::Items);
  return Count() - 1;
}

void TextListControl::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  // The selection is reset because the old index may not fit the new items.
  itemIndex_ = -1;
  Notify(Change::Items);
}

void TextListControl::Delete(int index) {
  Item(index);  // range check
  items_.erase(items_.begin() + index);
  // Keeps the selection on the same text: with item 4 selected, deleting item 2 moves it to 3, and
  // deleting item 4 clears it.
  if (itemIndex_ == index) {
    itemIndex_ = -1;
  } else if (itemIndex_ > index) {
    --itemIndex_;
  }
  Notify(Change::Items);
}

void TextListControl::Clear() {
  if (items_.empty()) return;
  items_.clear();
  itemIndex_ = -1;
  Notify(Change::Items);
}

int TextListControl::IndexOf(const std::string& text) const {
  for (int i = 0; i < Count(); ++i) {
    if (items_[static_cast<std::size_t>(i)] == text) return i;
  }
  return -1;
}

void TextListControl::SetItemIndex(int index) {
  // -1 clears; any other index outside the items throws before anything changes.
  if (index != -1) Item(index);  // range check
  if (itemIndex_ == index) return;
  itemIndex_ = index;
  Notify(Change::Selection);
}

std::string TextListControl::SelectedText() const {
  return itemIndex_ < 0 ? std::string() : items_[static_cast<std::size_t>(itemIndex_)];
}

void TextListControl::UserSelect(int index) {
  const int before = itemIndex_;
  SetItemIndex(index);
  // OnChange runs only when the selection moved, OnClick every time, even for the same item.
  if (before != itemIndex_ && OnChange) OnChange();
  if (OnClick) OnClick();
}

// ---- Label ----

void Label::SetTextAlignment(Alignment alignment) {
  if (alignment_ == alignment) return;
  alignment_ = alignment;
  Notify(Change::State);
}

void Label::SetTransparent(bool on) {
  if (transparent_ == on) return;
  transparent_ = on;
  Notify(Change::State);
}

void Label::SetTextColor(std::optional<Color> color) {
  if (textColor_ == color) return;
  textColor_ = color;
  Notify(Change::State);
}

void Label::Click() {
  if (OnClick) OnClick();
}

// ---- DatePicker ----

namespace {
// Gregorian rule: 2000 is a leap year, 1900 is not.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// 0 = Sunday (Sakamoto's method).
int DayOfWeek(int year, int month, int day) {
  static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as months of the previous year.
  if (month < 3) year -= 1;
  // For 2000-01-01: year becomes 1999, 1999 + 499 - 19 + 4 + 0 + 1 = 2484, and 2484 % 7 = 6, a
  // Saturday.
  return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}
}  // namespace

void DatePicker::SetDate(const LocalTime& date) {
  // Checked against the real month length, so 2023-02-29 throws.
  if (date.year < 1601 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > DaysInMonth(date.year, date.month)) {
    throw std::invalid_argument("no such date: " + std::to_string(date.year) + "-" +
                                std::to_string(date.month) + "-" + std::to_string(date.day));
  }
  // Only the date part is kept: the time is zeroed and the weekday filled in.
  LocalTime day{date.year, date.month, date.day, 0, 0, 0, DayOfWeek(date.year, date.month, date.day)};
  if (day.year == date_.year && day.month == date_.month && day.day == date_.day) return;
  date_ = day;
  Notify(Change::State);
}

void DatePicker::UserSetDate(const LocalTime& date) {
  const LocalTime before = date_;
  SetDate(date);
  // Compares the day only, matching SetDate, which ignores an equal date.
  if ((before.year != date_.year || before.month != date_.month || before.day != date_.day) && OnChange) {
    OnChange();
  }
}

}  // namespace qv
