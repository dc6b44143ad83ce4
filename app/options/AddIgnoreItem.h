#pragma once
// TfmAddItem: the small text-entry dialog of the ignore-list editor, one for
// the whole run. Each command sets its caption, may fill the box, and shows
// it modally; the box otherwise keeps the text it held last.
#include <optional>
#include <string>

#include "ui/Form.h"
#include "ui/StdControls.h"

namespace qv {

inline constexpr const char* kAddItemCaption = "Add item to ignore list";
inline constexpr const char* kAddItemHint = "Please full Registry Key (eg. HKLM\\Software\\Microsoft):";

class TfmAddItem : public Form {
 public:
  explicit TfmAddItem(Form* owner = nullptr);

  Label lblHint;
  Edit edContent;
  Button btnOK;
  Button btnCancel;

  // " &OK" is enabled while the box holds text.
  void edContentChange();
  void btnOKClick();
  void btnCancelClick();

  // Shows the dialog modally with caption, the box filled with text when one
  // is given; true when the user accepted a text (EnteredText).
  bool Execute(const std::string& caption, const std::optional<std::string>& text = std::nullopt);
  bool Accepted() const { return accepted_; }
  const std::string& EnteredText() const { return entered_; }

 private:
  bool accepted_ = false;
  std::string entered_;
};

}  // namespace qv
