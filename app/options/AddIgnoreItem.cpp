#include "app/options/AddIgnoreItem.h"

namespace qv {

namespace {
constexpr int kClientWidth = 360;
constexpr int kClientHeight = 100;
// Slightly see-through, so the list it edits stays in view.
constexpr int kAlphaBlend = 230;
}  // namespace

TfmAddItem::TfmAddItem(Form* owner)
    : Form("fmAddItem", owner),
      lblHint(this, "lblHint"),
      edContent(this, "edContent"),
      btnOK(this, "btnOK"),
      btnCancel(this, "btnCancel") {
  SetCaption(kAddItemCaption);
  SetBorder(BorderStyle::ToolWindow);
  SetPosition(FormPosition::OwnerCenter);
  SetAlphaBlend(kAlphaBlend);
  SetClientSize(kClientWidth, kClientHeight);
  lblHint.SetCaption(kAddItemHint);
  lblHint.SetBounds(8, 8, 344, 16);
  lblHint.FocusControl = &edContent;
  edContent.SetBounds(8, 28, 344, 21);
  btnOK.SetCaption(" &OK");
  btnOK.SetBounds(196, 64, 75, 25);
  btnOK.SetDefault(true);
  btnCancel.SetCaption(" &Cancel");
  btnCancel.SetBounds(277, 64, 75, 25);
  btnCancel.SetCancel(true);
  edContent.OnChange = [this] { edContentChange(); };
  btnOK.OnClick = [this] { btnOKClick(); };
  btnCancel.OnClick = [this] { btnCancelClick(); };
  OnShow = [this] { edContent.SetFocus(); };
}

void TfmAddItem::edContentChange() { btnOK.SetEnabled(!edContent.Text().empty()); }

void TfmAddItem::btnOKClick() {
  // Enter reaches the default button even while it is disabled natively.
  if (edContent.Text().empty()) return;
  accepted_ = true;
  entered_ = edContent.Text();
  SetModalResult(ModalResult::Ok);
}

void TfmAddItem::btnCancelClick() {
  accepted_ = false;
  SetModalResult(ModalResult::Cancel);
}

bool TfmAddItem::Execute(const std::string& caption, const std::optional<std::string>& text) {
  SetCaption(caption);
  if (text) edContent.SetText(*text);
  // An empty text would name the list itself (a key) or the entry's own
  // switch (a value): OK waits for one.
  edContentChange();
  accepted_ = false;
  ShowModal();
  return accepted_;
}

}  // namespace qv
