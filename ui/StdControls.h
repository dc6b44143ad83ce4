#pragma once
// The standard controls: buttons, check and radio buttons, edit boxes, memo,
// combo and list boxes, labels, group boxes and panels, the date box.
//
// Handlers: Click() (and UserSelect, UserSetText) are what the native binding
// calls for the user's actions, and what tests call to act as the user; they
// run the handler. Setting state from code (SetChecked, SetItemIndex) does
// not, with one exception that native edit boxes share: an Edit's OnChange
// runs on every change of its text, by the user or by code.
// Click() works whether the control is enabled or not: a disabled native
// control sends no clicks, and code that clicks on purpose (the scheduler)
// means it.
#include <optional>
#include <string>
#include <vector>

#include "platform/Services.h"
#include "ui/Control.h"
#include "ui/Form.h"
#include "ui/Graphics.h"

namespace qv {

class Button : public Control {
 public:
  using Control::Control;
  EventHandler OnClick;
  // Runs OnClick; then, when ModalResult is set, gives that result to the form.
  void Click();
  qv::ModalResult GetModalResult() const { return modalResult_; }
  void SetModalResult(qv::ModalResult result) { modalResult_ = result; }
  // The default button answers Enter, the cancel button Escape.
  bool IsDefault() const { return default_; }
  void SetDefault(bool on);
  bool IsCancel() const { return cancel_; }
  void SetCancel(bool on) { cancel_ = on; }

 private:
  qv::ModalResult modalResult_ = qv::ModalResult::None;
  bool default_ = false;
  bool cancel_ = false;
};

class CheckBox : public Control {
 public:
  using Control::Control;
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  EventHandler OnClick;
  // Toggles the mark, then runs OnClick.
  void Click();

 private:
  bool checked_ = false;
};

// Radio buttons with the same parent exclude each other.
class RadioButton : public Control {
 public:
  using Control::Control;
  bool Checked() const { return checked_; }
  // Checking one clears the others of its parent.
  void SetChecked(bool checked);
  EventHandler OnClick;
  // Checks it (a click never clears a radio button), then runs OnClick.
  void Click();

 private:
  bool checked_ = false;
};

class Edit : public Control {
 public:
  using Control::Control;
  // The text is the control's caption.
  const std::string& Text() const { return Caption(); }
  void SetText(const std::string& text) { SetCaption(text); }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on);
  // Runs after every change of the text.
  EventHandler OnChange;
  void UserSetText(const std::string& text) { SetText(text); }

 protected:
  void CaptionSet() override;

 private:
  bool readOnly_ = false;
};

// A multi-line box whose lines are appended one by one (the progress log).
class Memo : public Control {
 public:
  using Control::Control;
  const std::vector<std::string>& Lines() const { return lines_; }
  // Change::Items with index = the new line.
  void Append(const std::string& line);
  void Clear();
  // The lines joined by CR LF, as a native multi-line box holds them.
  std::string Text() const;
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on);

 private:
  std::vector<std::string> lines_;
  bool readOnly_ = true;
};

// A list of texts with at most one selected (ItemIndex, -1 for none): the
// common part of ComboBox and ListBox. Notices: Items for the list, Selection
// for the index.
class TextListControl : public Control {
 public:
  using Control::Control;
  const std::vector<std::string>& Items() const { return items_; }
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Item(int index) const;  // throws std::out_of_range
  int Add(const std::string& text);          // returns its index
  void SetItems(std::vector<std::string> items);  // clears the selection
  void Delete(int index);  // throws std::out_of_range; the selection follows its item
  void Clear();
  int IndexOf(const std::string& text) const;  // exact; -1 when absent

  int ItemIndex() const { return itemIndex_; }
  // -1 or an index below Count(); anything else throws std::out_of_range.
  void SetItemIndex(int index);
  // The selected item's text, or "" with no selection.
  std::string SelectedText() const;

  EventHandler OnChange;  // the user chose another item
  EventHandler OnClick;
  // Selects index (-1: none) as the user does: OnChange when it changed, then OnClick.
  void UserSelect(int index);

 private:
  std::vector<std::string> items_;
  int itemIndex_ = -1;
};

// A drop-down list: the user picks one of the items, there is no free text.
class ComboBox : public TextListControl {
 public:
  using TextListControl::TextListControl;
};

class ListBox : public TextListControl {
 public:
  using TextListControl::TextListControl;
};

class Label : public Control {
 public:
  using Control::Control;
  Alignment TextAlignment() const { return alignment_; }
  void SetTextAlignment(Alignment alignment);
  // Drawn over what lies below it (text on a picture), and above the
  // controls made before it.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool on);
  // The text colour; none for the system's.
  std::optional<Color> TextColor() const { return textColor_; }
  void SetTextColor(std::optional<Color> color);
  // The control that the label's "&" key gives the focus to (its edit box).
  Control* FocusControl = nullptr;
  EventHandler OnClick;
  void Click();

 private:
  Alignment alignment_ = Alignment::Left;
  bool transparent_ = false;
  std::optional<Color> textColor_;
};

// A label drawn as a link; the program opens Target when it is clicked.
class LinkLabel : public Label {
 public:
  using Label::Label;
  const std::string& Target() const { return target_; }
  void SetTarget(const std::string& target) { target_ = target; }

 private:
  std::string target_;
};

// A frame with a caption around other controls.
class GroupBox : public Control {
 public:
  using Control::Control;
};

// A plain container without a frame.
class Panel : public Control {
 public:
  using Control::Control;
};

// A date box: the date part of a LocalTime (year, month, day).
class DatePicker : public Control {
 public:
  using Control::Control;
  const LocalTime& Date() const { return date_; }
  // Keeps year, month and day; throws std::invalid_argument for a day that
  // does not exist.
  void SetDate(const LocalTime& date);
  EventHandler OnChange;
  void UserSetDate(const LocalTime& date);

 private:
  LocalTime date_{2000, 1, 1, 0, 0, 0, 6};
};

}  // namespace qv
