// One peer per kind of control: create the native control, mirror the
// model, hand the user's actions back to the model.
#include <algorithm>
#include <set>
#include <utility>

#include "ui/Controls.h"
#include "ui/win32/Win32Util.h"

#include <shellapi.h>

#include "ui/win32/Win32Application.h"
#include "ui/win32/Win32Binding.h"

namespace qv::win32 {
namespace {

// ---- containers: panels, group boxes, pages, pictures ----

class ContainerPeer : public Peer {
 public:
  using Peer::Peer;
  // The container takes WS_EX_CONTROLPARENT so that Tab and dialog-key navigation go down into its
  // children, and WS_CLIPCHILDREN so that painting the container does not paint over them. It
  // carries no WS_TABSTOP, so the container itself is never a tab stop.
  void Create(HWND parent) override {
    hwnd_ = CreateNative(ContainerClassName(), WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, parent);
  }
};

// Draws its own etched frame and caption in Paint on a plain container window, and does not use a
// native group box.
class GroupBoxPeer : public ContainerPeer {
 public:
  using ContainerPeer::ContainerPeer;
  // Draws the frame and the caption with the form's font, so the caption height matches the rest
  // of the form.
  bool Paint(HDC dc) override {
    RECT client;
    GetClientRect(hwnd_, &client);
    HGDIOBJ oldFont = SelectObject(dc, form_.Font());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The frame's top edge moves down by half the text height, so the etched line runs through the
    // middle of the caption. For example, with tmHeight 16 the frame starts 8 pixels below the
    // client top.
    RECT frame{client.left, client.top + metrics.tmHeight / 2, client.right, client.bottom};
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (model_ != nullptr && !model_->Caption().empty()) {
      // The spaces on each side let the opaque text background cut a gap in the frame line just
      // wider than the words.
      const std::wstring caption = L" " + Wide(model_->Caption()) + L" ";
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      SetBkMode(dc, OPAQUE);
      // The caption is greyed while the model is disabled; the frame is drawn the same either way.
      SetTextColor(dc, GetSysColor(model_->Enabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
      // The caption box is inset 6 pixels from each side and is exactly one text line high, at the
      // top of the client area.
      RECT text{client.left + 6, client.top, client.right - 6, client.top + metrics.tmHeight};
      DrawTextW(dc, caption.c_str(), -1, &text, DT_SINGLELINE | DT_LEFT | DT_NOPREFIX);
    }
    // The caller's DC gets its previous font back before returning.
    SelectObject(dc, oldFont);
    // Returns true even with an empty caption, because the frame has still been painted.
    return true;
  }

 protected:
  void Apply(const ChangeEvent& change) override {
    Peer::Apply(change);
    // The caption is painted by Paint, not held as native window text, so a caption change must
    // invalidate the window to be seen.
    if (hwnd_ != nullptr && change.what == Change::Caption) InvalidateRect(hwnd_, nullptr, TRUE);
  }
};

class PageControlPeer;

// A page is a container whose native visibility also depends on being the page control's active
// page.
class TabSheetPeer : public ContainerPeer {
 public:
  using ContainerPeer::ContainerPeer;
  // Only the active page is shown; the other pages keep their native windows but stay hidden. A
  // null model gives null after the cast and counts as not shown.
  bool NativeVisible() const override {
    const auto* page = static_cast<const TabSheet*>(model_);
    return page != nullptr && page->Visible() && page->Active();
  }
  Bounds NativeBounds() const override;
};

// The page control is a container holding an optional native tab strip that fills it. The pages
// are separate container windows laid over the strip's display area. Nothing is drawn by the strip
// for the pages themselves.
class PageControlPeer : public ContainerPeer {
 public:
  using ContainerPeer::ContainerPeer;
  PageControl& Pages() const { return *static_cast<PageControl*>(model_); }

  void Create(HWND parent) override {
    ContainerPeer::Create(parent);
    // With tabs hidden, no strip is made, and PageArea then gives the whole control to the pages.
    if (hwnd_ == nullptr || !Pages().TabsVisible()) return;
    const Bounds bounds = NativeBounds();
    // The strip is a child of the container, so it sits at 0,0 with the container's own size.
    // WS_CLIPSIBLINGS keeps it from painting over the page windows raised above it.
    tabs_ = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP, 0, 0,
                            bounds.width, bounds.height, hwnd_, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (tabs_ == nullptr) return;
    // Attach routes the strip's WM_NOTIFY to this peer's Notify. The strip is made with
    // CreateWindowExW rather than CreateNative, so the font is set by hand on the next line.
    Attach(tabs_);
    SendMessageW(tabs_, WM_SETFONT, reinterpret_cast<WPARAM>(form_.Font()), FALSE);
  }
  // Refresh looks up the page peers through PeerOf, so it can only run once every peer of the form
  // exists.
  void Created() override { Refresh(); }

  // The area of the pages inside the control.
  Bounds PageArea() const {
    // TabCtrl_AdjustRect with FALSE turns the strip's window rectangle into its display area below
    // the tabs. This area is in the container's coordinates, which are also the coordinates of the
    // pages.
    const Bounds bounds = NativeBounds();
    RECT area{0, 0, bounds.width, bounds.height};
    if (tabs_ != nullptr) TabCtrl_AdjustRect(tabs_, FALSE, &area);
    return Bounds{area.left, area.top, area.right - area.left, area.bottom - area.top};
  }

  bool Notify(NMHDR* header, LRESULT* result) override {
    // Only a selection change of this peer's own strip is handled here; anything else goes back to
    // the caller unhandled.
    if (header->hwndFrom != tabs_ || header->code != static_cast<UINT>(TCN_SELCHANGE)) return false;
    const int chosen = TabCtrl_GetCurSel(tabs_);
    // TabCtrl_GetCurSel gives -1 when no tab is selected, and that case is not reported. Changes
    // made while applying_ is set are not the user's.
    if (!applying_ && chosen >= 0) Run([this, chosen] { Pages().UserSelect(chosen); });
    *result = 0;
    return true;
  }

 protected:
  void Apply(const ChangeEvent& change) override {
    // Focus goes to the tab strip and not to the container, and the base Apply is then skipped.
    if (change.what == Change::Focus && tabs_ != nullptr) {
      ::SetFocus(tabs_);  // the tab strip, not the frame around the pages
      return;
    }
    Peer::Apply(change);
    // A change of selection, of pages or of bounds can each move or show pages, so any of them
    // rebuilds the strip and re-places every page.
    if (change.what == Change::Selection || change.what == Change::Items || change.what == Change::Bounds) {
      Refresh();
    }
  }

 private:
  // Rebuilds the tab items from the model's pages in order and selects the active one. Then it
  // sizes, raises and shows or hides every page peer. applying_ stays set throughout, so notices
  // caused by these writes are not taken as the user's.
  void Refresh() {
    if (hwnd_ == nullptr) return;
    applying_ = true;
    const std::vector<TabSheet*> pages = Pages().Pages();
    if (tabs_ != nullptr) {
      const Bounds bounds = NativeBounds();
      MoveWindow(tabs_, 0, 0, bounds.width, bounds.height, TRUE);
      // All items are deleted and inserted again, so the tabs always match the model's page order
      // and captions, even after a page is removed.
      TabCtrl_DeleteAllItems(tabs_);
      for (std::size_t i = 0; i < pages.size(); ++i) {
        std::wstring caption = Wide(pages[i]->Caption());
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        // pszText needs a non-const pointer, so the caption is a local copy that lives until
        // TCM_INSERTITEMW returns.
        item.pszText = caption.data();
        SendMessageW(tabs_, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
      }
      // The model's active index selects the tab; an index of -1 leaves no tab selected.
      TabCtrl_SetCurSel(tabs_, Pages().ActivePageIndex());
    }
    for (TabSheet* page : pages) {
      if (Peer* peer = form_.PeerOf(page)) {
        peer->ApplyBounds();
        // Pages lie over the tab strip's frame.
        if (peer->Handle() != nullptr) {
          // HWND_TOP puts the page above the strip in z-order, so the page is painted over the
          // strip's frame. SWP_NOMOVE and SWP_NOSIZE keep the bounds that ApplyBounds has just
          // set.
          SetWindowPos(peer->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        // Visibility is applied after the bounds, so only the active page shows, and it shows
        // already in place.
        peer->ApplyVisible();
      }
    }
    applying_ = false;
  }

  HWND tabs_ = nullptr;
};

// A page fills the display area of its page control's tab strip. If the page control has no
// PageControlPeer, the dynamic_cast gives null and the page falls back to its own bounds, scaled
// to the screen's DPI.
Bounds TabSheetPeer::NativeBounds() const {
  const auto* page = static_cast<const TabSheet*>(model_);
  if (page == nullptr) return {};
  const auto* pages = dynamic_cast<const PageControlPeer*>(form_.PeerOf(&page->Pages()));
  return pages != nullptr ? pages->PageArea() : form_.Scaled(page->GetBounds());
}

// Draws the model's picture on a plain container window through Paint.
class ImagePeer : public ContainerPeer {
 public:
  using ContainerPeer::ContainerPeer;
  bool Paint(HDC dc) override {
    const auto* image = static_cast<const Image*>(model_);
    if (image == nullptr) return false;
    const Bitmap& picture = image->Picture();
    RECT client;
    GetClientRect(hwnd_, &client);
    // With Stretch the picture fills the client area; otherwise it keeps its own size, scaled from
    // 96 DPI. For example, a 32 by 32 picture at 144 DPI is drawn 48 by 48.
    const int width = image->Stretch() ? client.right : form_.Scaled(picture.Width());
    const int height = image->Stretch() ? client.bottom : form_.Scaled(picture.Height());
    DrawPicture(dc, picture, 0, 0, width, height, GetSysColor(COLOR_BTNFACE));
    return true;
  }
  // A BN_CLICKED code routed to this peer runs the model's Click through the error display; every
  // other code is left unhandled.
  bool Command(WORD code) override {
    if (code != BN_CLICKED) return false;
    Run([this] { static_cast<Image*>(model_)->Click(); });
    return true;
  }

 protected:
  void Apply(const ChangeEvent& change) override {
    Peer::Apply(change);
    // A State change may bring a new picture or a new Stretch setting, and since the picture
    // exists only in Paint, the window must be invalidated.
    if (hwnd_ != nullptr && change.what == Change::State) InvalidateRect(hwnd_, nullptr, TRUE);
  }
};

// ---- buttons ----

class ButtonPeer : public Peer {
 public:
  using Peer::Peer;
  Button& Model() const { return *static_cast<Button*>(model_); }
  void Create(HWND parent) override {
    // The push style follows IsDefault, and a later change is written again in Apply.
    hwnd_ = CreateNative(WC_BUTTONW, Style() | WS_TABSTOP, 0, parent);
  }
  bool Command(WORD code) override {
    if (code != BN_CLICKED) return false;
    // The model's Click runs through the error display, so an exception thrown by the action is
    // shown to the user rather than thrown through the window procedure.
    Run([this] { Model().Click(); });
    return true;
  }

 protected:
  void Apply(const ChangeEvent& change) override {
    Peer::Apply(change);
    // BM_SETSTYLE with TRUE as the redraw flag repaints the button, so the default border appears
    // or goes as soon as IsDefault changes.
    if (hwnd_ != nullptr && change.what == Change::State) SendMessageW(hwnd_, BM_SETSTYLE, Style(), TRUE);
  }

 private:
  DWORD Style() const { return Model().IsDefault() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON; }
};

// Check and radio buttons: the native box does not toggle itself; the
// model's Click does, and the mark is mirrored back.
template <typename ModelType, DWORD kStyle>
class MarkButtonPeer : public Peer {
 public:
  using Peer::Peer;
  void Create(HWND parent) override {
    hwnd_ = CreateNative(WC_BUTTONW, kStyle | WS_TABSTOP, 0, parent);
    // The native box starts unchecked, so the model's initial mark is copied in here; later marks
    // arrive through State changes.
    ApplyMark();
  }
  bool Command(WORD code) override {
    if (code != BN_CLICKED) return false;
    // Only the model's Click changes the mark; the new mark comes back as a State change and then
    // ApplyMark.
    Run([this] { static_cast<ModelType*>(model_)->Click(); });
    return true;
  }

 protected:
  void Apply(const ChangeEvent& change) override {
    Peer::Apply(change);
    if (change.what == Change::State) ApplyMark();
  }

 private:
  void ApplyMark() {
    if (hwnd_ == nullptr || model_ == nullptr) return;
    // Check boxes and radio buttons alike get only BST_CHECKED or BST_UNCHECKED from the model's
    // Checked.
    SendMessageW(hwnd_, BM_SETCHECK, static_cast<ModelType*>(model_)->Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
  }
};

using CheckBoxPeer = MarkButtonPeer<CheckBox, BS_CHECKBOX>;
using RadioButtonPeer = MarkButtonPeer<RadioButton, BS_RADIOBUTTON>;

// ---- text ----

class EditPeer : public Peer {
 public:
  using Peer::Peer;
  Edit& Model() const { return *static_cast<Edit*>(model_); }
  void Create(HWND parent) override {
    // Read-only is fixed into the style at creation; later changes go through EM_SETREADONLY in
    // Apply.
    hwnd_ = CreateNative(WC_EDITW, ES_AUTOHSCROLL | WS_TABSTOP | (Model().ReadOnly() ? ES_READONLY : 0),
                         WS_EX_CLIENTEDGE, parent);
  }
  // EN_CHANGE also arrives when this peer writes the text itself. applying_ then marks the notice
  // as handled without reporting it.
  bool Command(WORD code) override {
    if (code != EN_CHANGE) return false;
    if (applying_) return true;
    const std::string text = WindowText(hwnd_);
    // The model is told only when the native text really differs from its own, so echoes of the
    // model's own text are dropped.
    if (text != Model().Text()) Run([this, text] { Model().UserSetText(text); });
    return true;
  }

 protected:
  // A Caption change carries the edit's text and is handled entirely here. It returns before
  // Peer::Apply, so the base class does not write the text again.
  void Apply(const ChangeEvent& change) override {
    if (hwnd_ == nullptr || model_ == nullptr) return;
    if (change.what == Change::Caption) {
      // Only a real difference: rewriting the same text would move the caret.
      if (WindowText(hwnd_) != Model().Text()) {
        applying_ = true;
        SetWindowTextW(hwnd_, Wide(Model().Text()).c_str());
        applying_ = false;
      }
      return;
    }
    // A State change may switch read-only on or off; the other changes then go on to the base
    // Apply.
    if (change.what == Change::State) SendMessageW(hwnd_, EM_SETREADONLY, Model().ReadOnly() ? TRUE : FALSE, 0);
    Peer::Apply(change);
  }
};

// A multi-line text box that shows the model's lines. It has no Command override, so what the user
// types is never reported to the model.
class MemoPeer : public Peer {
 public:
  using Peer::Peer;
  Memo& Model() const { return *static_cast<Memo*>(model_); }
  void Create(HWND parent) override {
    hwnd_ = CreateNative(WC_EDITW,
                         ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP |
                             (Model().ReadOnly() ? ES_READONLY : 0),
                         WS_EX_CLIENTEDGE, parent);
    // The existing text is written once at creation; after that, Items changes keep the two in
    // step.
    if (hwnd_ != nullptr) SetWindowTextW(hwnd_, Wide(Model().Text()).c_str());
  }

 protected:
  void Apply(const ChangeEvent& change) override {
    if (hwnd_ == nullptr || model_ == nullptr) return;
    if (change.what == Change::Items) {
      const int lines = static_cast<int>(Model().Lines().size());
      if (change.index >= 0 && change.index == lines - 1) {
        // Appending keeps the rest of the text and scrolls to the new line.
        const std::wstring line = (lines > 1 ? L"\r\n" : L"") + Wide(Model().Lines().back());
        const int end = GetWindowTextLengthW(hwnd_);
        // Collapsing the selection at the end makes EM_REPLACESEL insert after all the existing
        // text instead of replacing what the user may have selected.
        SendMessageW(hwnd_, EM_SETSEL, end, end);
        SendMessageW(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line.c_str()));
      } else {
        // An edit, removal or insertion anywhere but the end rewrites everything, and the caret
        // and scroll position are reset.
        SetWindowTextW(hwnd_, Wide(Model().Text()).c_str());
      }
      return;
    }
    // State switches read-only; the remaining kinds of change go to the base Apply.
    if (change.what == Change::State) SendMessageW(hwnd_, EM_SETREADONLY, Model().ReadOnly() ? TRUE : FALSE, 0);
    Peer::Apply(change);
  }
};

// Combo and list boxes differ only in their message numbers.
struct TextListMessages {
  const wchar_t* className;
  DWORD style;
  // Messages for clearing the items, adding one, setting the selection and reading it.
  UINT reset, add, setSelection, getSelection;
  // The notification code sent when the user changes the selection.
  WORD selectionChanged;
  int minimumHeight;  // a drop-down list's height includes its open list
};

// CBS_DROPDOWNLIST makes a combo box the user can choose from but not type into. The minimum
// height is at 96 DPI and is scaled in NativeBounds.
const TextListMessages kComboMessages{WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL, CB_RESETCONTENT,
                                      CB_ADDSTRING, CB_SETCURSEL, CB_GETCURSEL, CBN_SELCHANGE, 200};
// LBS_NOTIFY is needed for LBN_SELCHANGE to be sent at all. LBS_NOINTEGRALHEIGHT keeps the model's
// height exactly instead of rounding it to whole rows. A minimum of 0 leaves the model's height as
// it is.
const TextListMessages kListMessages{WC_LISTBOXW, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER,
                                     LB_RESETCONTENT, LB_ADDSTRING, LB_SETCURSEL, LB_GETCURSEL, LBN_SELCHANGE, 0};

class TextListPeer : public Peer {
 public:
  // The message table is held by reference; both tables are namespace-scope constants, so they
  // outlive every peer.
  TextListPeer(FormWindow& form, Control& model, const TextListMessages& messages)
      : Peer(form, model), messages_(messages) {}
  TextListControl& Model() const { return *static_cast<TextListControl*>(model_); }
  void Create(HWND parent) override {
    hwnd_ = CreateNative(messages_.className, messages_.style | WS_TABSTOP, 0, parent);
    // Fill writes the items and the selection right after creation.
    Fill();
  }
  Bounds NativeBounds() const override {
    Bounds bounds = Peer::NativeBounds();
    // The height is raised to the scaled minimum. For example, a combo box 21 pixels high at 96
    // DPI becomes max(21, 200) = 200, so its drop-down list has room to open.
    bounds.height = std::max(bounds.height, form_.Scaled(messages_.minimumHeight));
    return bounds;
  }
  bool Command(WORD code) override {
    if (code != messages_.selectionChanged) return false;
    const int chosen = static_cast<int>(SendMessageW(hwnd_, messages_.getSelection, 0, 0));
    // Any negative index, meaning no selection, is passed on as -1. A selection set by Apply or
    // Fill is not reported back as the user's.
    if (!applying_) Run([this, chosen] { Model().UserSelect(chosen < 0 ? -1 : chosen); });
    return true;
  }

 protected:
  void Apply(const ChangeEvent& change) override {
    if (hwnd_ == nullptr || model_ == nullptr) return;
    if (change.what == Change::Items) {
      Fill();
    } else if (change.what == Change::Selection) {
      applying_ = true;
      // ItemIndex -1, cast to WPARAM, clears the native selection.
      SendMessageW(hwnd_, messages_.setSelection, static_cast<WPARAM>(Model().ItemIndex()), 0);
      applying_ = false;
    } else {
      Peer::Apply(change);
    }
  }

 private:
  // Clears the native items, adds the model's items in order, then restores the model's selection,
  // since the reset drops it. applying_ hides the selection notices this causes.
  void Fill() {
    if (hwnd_ == nullptr) return;
    applying_ = true;
    SendMessageW(hwnd_, messages_.reset, 0, 0);
    for (const std::string& item : Model().Items()) {
      const std::wstring text = Wide(item);
      SendMessageW(hwnd_, messages_.add, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SendMessageW(hwnd_, messages_.setSelection, static_cast<WPARAM>(Model().ItemIndex()), 0);
    applying_ = false;
  }

  const TextListMessages& messages_;
};

class LabelPeer : public Peer {
 public:
  // link selects the link font, the link colour and the hand cursor.
  LabelPeer(FormWindow& form, Control& model, bool link) : Peer(form, model), link_(link) {}
  Label& Model() const { return *static_cast<Label*>(model_); }
  void Create(HWND parent) override {
    // SS_NOTIFY is what makes the static control send STN_CLICKED.
    hwnd_ = CreateNative(WC_STATICW, SS_NOTIFY | TypeStyle(), 0, parent);
    if (hwnd_ == nullptr) return;
    // Plain labels keep the form's font from CreateNative; only links get the link font.
    if (link_) SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(form_.LinkFont()), FALSE);
  }
  HBRUSH CtlColor(HDC dc) override {
    // Returning null leaves the default colours for a plain label with no colour of its own.
    // Otherwise the label's colour is drawn on the button face.
    if (model_ == nullptr || (!link_ && !Model().TextColor())) return nullptr;
    SetTextColor(dc, TextColor());
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return GetSysColorBrush(COLOR_BTNFACE);
  }
  // A see-through label draws the pictures made before it under its text
  // itself: native transparency depends on the order of painting.
  bool DrawItem(const DRAWITEMSTRUCT& draw) override {
    // Called only for see-through labels, whose style is SS_OWNERDRAW.
    if (model_ == nullptr) return false;
    HDC dc = draw.hDC;
    RECT area = draw.rcItem;
    // The button face is filled first, so pictures and text are drawn over a clean background.
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    if (const Control* parent = Model().Parent()) {
      const Bounds own = form_.Scaled(Model().GetBounds());
      for (const Control* sibling : parent->Children()) {
        // Siblings are walked in the parent's order and the walk stops at the label itself. Only
        // images that come before the label are drawn, and they are the ones that lie under it.
        if (sibling == model_) break;
        const auto* image = dynamic_cast<const Image*>(sibling);
        if (image == nullptr || !image->Visible()) continue;
        const Bounds at = form_.Scaled(image->GetBounds());
        const Bitmap& picture = image->Picture();
        // Image positions are made relative to the label. For example, an image at left 10 under a
        // label at left 30 is drawn at -20, so only the part it shares with the label shows.
        DrawPicture(dc, picture, at.left - own.left, at.top - own.top,
                    image->Stretch() ? at.width : form_.Scaled(picture.Width()),
                    image->Stretch() ? at.height : form_.Scaled(picture.Height()), GetSysColor(COLOR_BTNFACE));
      }
    }
    HGDIOBJ oldFont = SelectObject(dc, link_ ? form_.LinkFont() : form_.Font());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, TextColor());
    const UINT align = Model().TextAlignment() == Alignment::Right    ? DT_RIGHT
                       : Model().TextAlignment() == Alignment::Center ? DT_CENTER
                                                                       : DT_LEFT;
    // DT_WORDBREAK wraps the caption across lines within the label's rectangle.
    DrawTextW(dc, Wide(Model().Caption()).c_str(), -1, &area, align | DT_WORDBREAK);
    SelectObject(dc, oldFont);
    return true;
  }
  bool Command(WORD code) override {
    if (code != STN_CLICKED) return false;
    Run([this] { Model().Click(); });
    return true;
  }
  bool SetCursor() override {
    // Plain labels return false, which leaves the default cursor.
    if (!link_) return false;
    ::SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
    return true;
  }

 protected:
  void Apply(const ChangeEvent& change) override {
    Peer::Apply(change);
    if (hwnd_ == nullptr || model_ == nullptr) return;
    if (change.what == Change::State) {
      // A State change may switch transparency or alignment. The SS_TYPEMASK bits are cleared and
      // replaced by the current type, while the other style bits are kept.
      LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE) & ~static_cast<LONG_PTR>(SS_TYPEMASK);
      SetWindowLongPtrW(hwnd_, GWL_STYLE, style | static_cast<LONG_PTR>(TypeStyle()));
    }
    // Owner-drawn text and colours change only after a repaint, so State and Caption changes
    // invalidate the window.
    if (change.what == Change::State || change.what == Change::Caption) InvalidateRect(hwnd_, nullptr, TRUE);
  }

 private:
  DWORD TypeStyle() const {
    // Transparency wins over alignment: an owner-drawn label handles its alignment in DrawItem.
    if (Model().Transparent()) return SS_OWNERDRAW;
    switch (Model().TextAlignment()) {
      case Alignment::Left: return SS_LEFT;
      case Alignment::Right: return SS_RIGHT;
      case Alignment::Center: return SS_CENTER;
    }
    // Reached only for an alignment value outside the three cases above.
    return SS_LEFT;
  }
  COLORREF TextColor() const {
    if (const std::optional<Color> color = Model().TextColor()) {
      // The model's colour is taken as 0xRRGGBB and unpacked for RGB, which stores the channels in
      // the opposite order. For example, 0x112233 becomes RGB(0x11, 0x22, 0x33).
      return RGB((*color >> 16) & 0xFF, (*color >> 8) & 0xFF, *color & 0xFF);
    }
    return link_ ? RGB(0, 0, 204) : GetSysColor(COLOR_BTNTEXT);
  }
  bool link_;
};

// ---- list view ----

// The native list holds no rows of its own (an owner-data list): it asks the
// model for the texts, image and check mark of the rows it paints, and keeps
// only the selection and focus. Rows added by a scan then cost nothing until
// they are painted, however many there are.
class ListViewPeer : public Peer {
 public:
  using Peer::Peer;
  ListView& List() const { return *static_cast<ListView*>(model_); }

  // The window may already be gone, and MarkSettingProc then removed itself on WM_NCDESTROY; only
  // a live window still has the subclass to remove.
  ~ListViewPeer() override {
    if (hwnd_ != nullptr && IsWindow(hwnd_)) RemoveWindowSubclass(hwnd_, MarkSettingProc, kMarkSubclass);
  }

  void Create(HWND parent) override {
    hwnd_ = CreateNative(WC_LISTVIEWW, Style(), WS_EX_CLIENTEDGE, parent);
    // The subclass is installed before Rebuild, so every LVM_SETITEMSTATE sent from then on goes
    // through MarkSettingProc.
    SetWindowSubclass(hwnd_, MarkSettingProc, kMarkSubclass, 0);
    Rebuild();
  }

  // First the appended rows are counted in, then the held rows that are in view are repainted.
  // applying_ keeps the selection notices this causes from being taken as the user's.
  void Flush() override {
    if (hwnd_ == nullptr || model_ == nullptr) return;
    applying_ = true;
    ShowAppendedRows();
    RedrawHeldRows();
    applying_ = false;
  }

  bool Notify(NMHDR* header, LRESULT* result) override {
    *result = 0;
    switch (header->code) {
      // The owner-data list asks for each cell's text, image and mark as it paints, and
      // FillDisplayInfo answers from the model.
      case LVN_GETDISPINFOW: FillDisplayInfo(reinterpret_cast<NMLVDISPINFOW*>(header)->item); return true;
      case LVN_ODFINDITEMW:
        *result = FindRow(*reinterpret_cast<NMLVFINDITEMW*>(header));
        return true;
      case LVN_ITEMCHANGED:
        if (!applying_) ItemChanged(*reinterpret_cast<NMLISTVIEW*>(header));
        return true;
      case LVN_ODSTATECHANGED:
        if (!applying_) RangeChanged(*reinterpret_cast<NMLVODSTATECHANGE*>(header));
        return true;
      // The space bar toggles the focused row's mark; the key is still reported as handled so the
      // list goes on with it.
      case LVN_KEYDOWN:
        if (reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey == VK_SPACE) ToggleCheckOfClickedRow(FocusedRow());
        return true;
      case NM_CLICK:
        // A click on a check box toggles that row, and every click also runs the list's Click.
        // CheckBoxHit gives -1 for clicks elsewhere, and the toggle ignores -1.
        ToggleCheckOfClickedRow(CheckBoxHit(reinterpret_cast<NMITEMACTIVATE*>(header)->ptAction));
        Run([this] { List().Click(); });
        return true;
      case NM_DBLCLK: Run([this] { List().DoubleClick(); }); return true;
      case NM_RCLICK:
        // A right click shows the list's popup at the cursor. The popup menu, not the row, is what
        // decides what happens next.
        if (List().Popup() != nullptr) form_.ShowPopup(*List().Popup());
        return true;
      // Unhandled codes return false, so the caller can treat them another way.
      default: return false;
    }
  }

  // Below the selected row, or at the list's corner without one.
  bool KeyboardContextMenu() override {
    if (model_ == nullptr || List().Popup() == nullptr) return false;
    RECT row{};
    POINT at{4, 4};
    const int selected = List().ItemIndex();
    // Starting from the list's corner, 4 pixels in, the point moves to the bottom-left of the
    // selected row's label. ClientToScreen then turns it into the screen point that ShowPopup
    // takes.
    if (selected >= 0 && ListView_GetItemRect(hwnd_, selected, &row, LVIR_LABEL)) at = {row.left, row.bottom};
    ClientToScreen(hwnd_, &at);
    form_.ShowPopup(*List().Popup(), &at);
    return true;
  }

 protected:
  void Apply(const ChangeEvent& change) override {
    if (hwnd_ == nullptr || model_ == nullptr) return;
    // Everything Apply writes runs with applying_ set, so the list's notices about its own changes
    // are ignored.
    applying_ = true;
    switch (change.what) {
      case Change::Items: ApplyInsertion(change.index); break;
      // A State change can alter the style, the columns, the check boxes or the images, and
      // rebuilding is how all of them are applied.
      case Change::State: Rebuild(); break;
      case Change::ItemText:
      case Change::ItemChecked:
      case Change::ItemImage:
        // Painted again at the next flush: a row whose text changes many
        // times a second is painted once.
        heldRows_.insert(change.index);
        form_.RequestFlush();
        break;
      case Change::ItemSelected:
        // Rows the native list has not counted in yet take their selection later, in ShowRowsFrom.
        if (IsShown(change.index)) MirrorSelection(change.index);
        break;
      case Change::Repaint:
        // The pending rows and repaints are flushed first, so that the repaint shows everything
        // before the base Apply handles it.
        Flush();
        Peer::Apply(change);
        break;
      default: Peer::Apply(change); break;
    }
    applying_ = false;
  }

 private:
  DWORD Style() const {
    // LVS_OWNERDATA is what makes the list ask for the rows' contents instead of storing them.
    DWORD style = LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | WS_TABSTOP;
    if (!List().MultiSelect()) style |= LVS_SINGLESEL;
    if (!List().ShowColumnHeaders()) style |= LVS_NOCOLUMNHEADER;
    return style;
  }

  void Rebuild() {
    // Rebuild is called both from Apply, where applying_ is already set, and from Create, where it
    // is not, so the flag is restored rather than cleared.
    const bool wasApplying = applying_;
    applying_ = true;
    // Redrawing is off while rows and columns are removed and added again, so the half-built list
    // is never painted.
    SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(hwnd_);
    // Column 0 is deleted until the call fails, which removes every column.
    while (ListView_DeleteColumn(hwnd_, 0)) {
    }
    // Both option bits are cleared before Style is added back, so options turned off in the model
    // go off natively too, while the other style bits are kept.
    const LONG_PTR kept = GetWindowLongPtrW(hwnd_, GWL_STYLE) &
                          ~static_cast<LONG_PTR>(LVS_SINGLESEL | LVS_NOCOLUMNHEADER);
    SetWindowLongPtrW(hwnd_, GWL_STYLE, kept | static_cast<LONG_PTR>(Style()));
    DWORD extended = 0;
    if (List().CheckBoxes()) extended |= LVS_EX_CHECKBOXES;
    if (List().RowSelect()) extended |= LVS_EX_FULLROWSELECT;
    // The mask names both flags, so each is cleared when the model has it off.
    ListView_SetExtendedListViewStyleEx(hwnd_, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT, extended);
    // The check marks are the model's: the list asks for them with the texts.
    ListView_SetCallbackMask(hwnd_, List().CheckBoxes() ? LVIS_STATEIMAGEMASK : 0);
    ListView_SetImageList(hwnd_, form_.NativeImages(List().SmallImages()), LVSIL_SMALL);

    const auto& columns = List().Columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      std::wstring caption = Wide(columns[i].caption);
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
      column.fmt = columns[i].alignment == Alignment::Right    ? LVCFMT_RIGHT
                   : columns[i].alignment == Alignment::Center ? LVCFMT_CENTER
                                                               : LVCFMT_LEFT;
      // Column widths are at 96 DPI in the model and are scaled to the screen's DPI here.
      column.cx = form_.Scaled(columns[i].width);
      column.pszText = caption.data();
      column.iSubItem = static_cast<int>(i);
      SendMessageW(hwnd_, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    // Held rows are dropped because the invalidate below repaints every row.
    heldRows_.clear();
    ShowRowsFrom(0);
    SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd_, nullptr, TRUE);
    applying_ = wasApplying;
  }

  // A scan adds its findings one by one: appended rows are counted in at the
  // next flush, together. A row inserted elsewhere moves the rows below it,
  // so the whole list is shown again, with the model's selection.
  void ApplyInsertion(int row) {
    const int shown = ListView_GetItemCount(hwnd_);
    const int count = List().Count();
    // Three cases. If the new row is last and not yet counted in, for example row 10 of 11 while
    // the list shows 10, it waits for the flush. If a row went in elsewhere while the list was one
    // row behind, for example row 3 of 11 with 10 shown, every row is counted in again and
    // selected again. Anything else rebuilds the list.
    if (row >= 0 && row == count - 1 && shown <= row) {
      form_.RequestFlush();
    } else if (row >= 0 && row < count && shown == count - 1) {
      ShowRowsFrom(0);
      heldRows_.clear();
      InvalidateRect(hwnd_, nullptr, TRUE);
    } else {
      Rebuild();
    }
  }

  // A row is shown once the native count covers it.
  bool IsShown(int row) const { return row >= 0 && row < ListView_GetItemCount(hwnd_); }

  // Counting rows in redraws the scroll bar, which takes about 10 ms under
  // Wine: while a scan adds rows, the timer's flushes count them in twice a
  // second.
  void ShowAppendedRows() {
    const int shown = ListView_GetItemCount(hwnd_);
    // Nothing is pending when the native count has caught up with the model.
    if (shown >= List().Count()) return;
    constexpr ULONGLONG kCountingIntervalMs = 500;
    const ULONGLONG now = GetTickCount64();
    // A timed flush within 500 ms of the last counting asks for another flush, so the rows are
    // counted in later and are not lost. Other flushes count them in at once.
    if (form_.TimedFlush() && now - lastCounted_ < kCountingIntervalMs) {
      form_.RequestFlush();
      return;
    }
    lastCounted_ = now;
    ShowRowsFrom(shown);
  }

  // Counts the model's rows in, keeping the scroll place; the list paints
  // only the new rows that are in view. Rows from FIRST on take their
  // selection from the model.
  void ShowRowsFrom(int first) {
    // LVSICF_NOINVALIDATEALL and LVSICF_NOSCROLL keep the scroll place and the painting of the
    // rows already shown.
    ListView_SetItemCountEx(hwnd_, List().Count(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    // Row -1 stands for every row: counting in from the top clears every native selection before
    // the model's is copied in.
    if (first == 0) ListView_SetItemState(hwnd_, -1, 0, LVIS_SELECTED);
    // Only rows the model has selected are written. Rows further down from first keep the native
    // state, which starts empty for new rows.
    for (int row = first; row < List().Count(); ++row)
      if (List().Item(row).Selected()) MirrorSelection(row);
  }

  void MirrorSelection(int row) {
    ListView_SetItemState(hwnd_, row, List().Item(row).Selected() ? LVIS_SELECTED : 0, LVIS_SELECTED);
  }

  // Only rows in view need painting: the others are asked for when scrolled to.
  void RedrawHeldRows() {
    if (heldRows_.empty()) return;
    const int top = ListView_GetTopIndex(hwnd_);
    // The view runs from the top row for one page, and last is clamped to the final row. The row
    // after a full page, which may show in part, is included.
    const int last = std::min(top + ListView_GetCountPerPage(hwnd_), ListView_GetItemCount(hwnd_) - 1);
    const auto from = heldRows_.lower_bound(top);
    if (from != heldRows_.end() && *from <= last) {
      // One redraw covers the first to the last held row in view. For example, with top 100, 20
      // rows per page and held rows {5, 105, 110, 300}, rows 105 to 110 are redrawn. Rows 5 and
      // 300 are asked for again when scrolled to.
      const int upTo = *std::prev(heldRows_.upper_bound(last));
      ListView_RedrawItems(hwnd_, *from, upTo);
    }
    // Held rows out of view are dropped, since the list asks for them when they are painted.
    heldRows_.clear();
  }

  void FillDisplayInfo(LVITEMW& item) const {
    if (item.iItem < 0 || item.iItem >= List().Count()) return;
    const ListItem& row = List().Item(item.iItem);
    if ((item.mask & LVIF_TEXT) != 0 && item.pszText != nullptr && item.cchTextMax > 0) {
      const std::wstring text = Wide(row.ColumnText(item.iSubItem));
      // The text is cut to fit the buffer, with room for the terminator. For example, a
      // 300-character text in a 260-character buffer gives 259 characters and a null.
      const std::size_t length = std::min(text.size(), static_cast<std::size_t>(item.cchTextMax) - 1);
      text.copy(item.pszText, length);
      item.pszText[length] = L'\0';
    }
    // Images and marks belong to the first column only.
    if (item.iSubItem != 0) return;
    if ((item.mask & LVIF_IMAGE) != 0) item.iImage = row.ImageIndex();
    if ((item.mask & LVIF_STATE) != 0 && List().CheckBoxes()) {
      // State image 2 shows a checked box and 1 an empty one. The mask tells the list that the
      // state image has been filled in.
      item.state = (item.state & ~LVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(row.Checked() ? 2 : 1);
      item.stateMask |= LVIS_STATEIMAGEMASK;
    }
  }

  // Typing a row's first letters: the next row whose caption starts with
  // them, from the row the list names, round to the top.
  LRESULT FindRow(const NMLVFINDITEMW& find) const {
    // Only string searches are answered; -1 means no row matches.
    if ((find.lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) == 0 || find.lvfi.psz == nullptr) return -1;
    const std::wstring_view typed = find.lvfi.psz;
    const int count = List().Count();
    if (count == 0 || typed.empty()) return -1;
    // A start outside the rows begins the search at the top.
    const int start = find.iStart >= 0 && find.iStart < count ? find.iStart : 0;
    for (int i = 0; i < count; ++i) {
      // The search wraps around: with start 8 and 10 rows, rows 8 and 9 come first, then rows 0 to
      // 7.
      const int row = (start + i) % count;
      const std::wstring caption = Wide(List().Item(row).Caption());
      // Only the first characters are compared, as many as were typed, ordinally and without
      // regard to case. Captions shorter than the typed text never match.
      if (caption.size() >= typed.size() &&
          CompareStringOrdinal(caption.data(), static_cast<int>(typed.size()), typed.data(),
                               static_cast<int>(typed.size()), TRUE) == CSTR_EQUAL)
        return row;
    }
    return -1;
  }

  // The marks are the model's, so a mark set from outside the program (an
  // accessibility or test tool sending LVM_SETITEMSTATE) is set there, as a
  // click of the user's; the rest of the state goes to the list.
  static constexpr UINT_PTR kMarkSubclass = 1;
  static LRESULT CALLBACK MarkSettingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR) {
    // On WM_NCDESTROY the subclass removes itself, then still passes the message on.
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, MarkSettingProc, kMarkSubclass);
    // An LVM_SETITEMSTATE without an item, and every other message, goes on to the list unchanged.
    if (message != LVM_SETITEMSTATE || lParam == 0) return DefSubclassProc(window, message, wParam, lParam);
    auto* peer = dynamic_cast<ListViewPeer*>(Peer::Of(window));
    if (peer == nullptr || peer->model_ == nullptr) return DefSubclassProc(window, message, wParam, lParam);
    // The item is copied, so the caller's structure is left as it was when the mark bits are
    // stripped.
    LVITEMW item = *reinterpret_cast<const LVITEMW*>(lParam);
    if ((item.stateMask & LVIS_STATEIMAGEMASK) != 0 && peer->List().CheckBoxes()) {
      // wParam is the row, where -1 means every row. The state image index sits in bits 12 to 15
      // of the state.
      peer->SetMarks(static_cast<int>(wParam), (item.state & LVIS_STATEIMAGEMASK) >> 12);
      item.stateMask &= ~LVIS_STATEIMAGEMASK;
      // When only the mark was asked for, nothing is left for the list to do, and success is
      // reported.
      if (item.stateMask == 0) return TRUE;
    }
    // The rest of the state goes to the list, with the mark removed from its mask.
    return DefSubclassProc(window, message, wParam, reinterpret_cast<LPARAM>(&item));
  }

  // Row -1: every row. Marks other than the check box's two are not kept.
  void SetMarks(int row, UINT mark) {
    // Only the unchecked (1) and checked (2) marks are taken; any other index is ignored.
    if (mark != 1 && mark != 2) return;
    const int first = row < 0 ? 0 : row;
    // A row past the end gives first greater than last, and the loop does nothing. An empty list
    // gives last -1 for row -1.
    const int last = row < 0 ? List().Count() - 1 : std::min(row, List().Count() - 1);
    for (int at = first; at <= last; ++at) {
      ListItem* item = &List().Item(at);
      // Only rows whose mark differs are changed, each by its own UserCheck run through the error
      // display.
      if (item->Checked() != (mark == 2)) Run([this, item, mark] { List().UserCheck(*item, mark == 2); });
    }
  }

  // Searching from -1 finds the first row with the focus, or -1 when no row has it.
  int FocusedRow() const { return ListView_GetNextItem(hwnd_, -1, LVNI_FOCUSED); }

  int CheckBoxHit(POINT at) const {
    LVHITTESTINFO hit{};
    hit.pt = at;
    // Returns the row only when the point is on the row's state icon, which is the check box;
    // otherwise -1.
    if (ListView_SubItemHitTest(hwnd_, &hit) < 0 || (hit.flags & LVHT_ONITEMSTATEICON) == 0) return -1;
    return hit.iItem;
  }

  // A click on a check box or the space bar. Some list views turn the mark
  // themselves (and say so with LVN_ITEMCHANGED, handled below), others
  // leave an owner-data list's marks to its owner: the row is turned once
  // the click is over unless the list has done it already.
  void ToggleCheckOfClickedRow(int row) {
    if (!List().CheckBoxes() || row < 0 || row >= List().Count()) return;
    ListItem* item = &List().Item(row);
    const bool before = item->Checked();
    std::weak_ptr<bool> alive = AliveToken();
    // The toggle is posted to run after the current message. By then the list may have turned the
    // mark itself and reported it through ItemChanged.
    form_.App().Post([this, alive, row, item, before] {
      // The alive token ends the call when the peer has been destroyed, so the captured this is
      // never used after that.
      if (alive.expired() || !*alive.lock() || model_ == nullptr) return;
      // The row must still hold the same item and keep its old mark; otherwise the toggle has
      // already happened or the rows have changed.
      if (row >= List().Count() || &List().Item(row) != item || item->Checked() != before) return;
      Run([this, item, before] { List().UserCheck(*item, !before); });
    });
  }

  void ItemChanged(const NMLISTVIEW& change) {
    if ((change.uChanged & LVIF_STATE) == 0) return;
    // The mark is bits 12 to 15 of the state. An old mark of 0 means the row had no state image
    // yet, so that change is not the user's.
    const UINT oldMark = (change.uOldState & LVIS_STATEIMAGEMASK) >> 12;
    const UINT newMark = (change.uNewState & LVIS_STATEIMAGEMASK) >> 12;
    const int row = change.iItem;
    if (row >= 0 && oldMark != 0 && oldMark != newMark) SetMarks(row, newMark);
    // Only changes of the selection bit go further.
    if (((change.uOldState ^ change.uNewState) & LVIS_SELECTED) == 0) return;
    const bool selected = (change.uNewState & LVIS_SELECTED) != 0;
    // With multiple selection the items are marked directly through SetSelected; row -1 means
    // every row, so the whole selection is read back.
    if (List().MultiSelect()) {
      if (row < 0) {
        ReadSelection(0, List().Count() - 1);
      } else if (row < List().Count()) {
        List().Item(row).SetSelected(selected);
      }
      return;
    }
    // With single selection a newly selected row becomes the model's UserSelect.
    if (selected && row >= 0 && row < List().Count()) {
      Run([this, row] { List().UserSelect(row); });
      return;
    }
    // A click on another row first clears the old one: only when nothing is
    // selected once the click is over has the user cleared the selection.
    std::weak_ptr<bool> alive = AliveToken();
    // The posted check runs after the click is over and clears the model's selection only if the
    // list really has none left.
    form_.App().Post([this, alive] {
      if (alive.expired() || !*alive.lock() || hwnd_ == nullptr) return;
      if (ListView_GetSelectedCount(hwnd_) == 0 && List().ItemIndex() != -1) List().UserSelect(-1);
    });
  }

  // A range selected at once (shift and a click) in a list of many selected rows.
  void RangeChanged(const NMLVODSTATECHANGE& change) {
    // A range change goes through ReadSelection only for multiple selection, and only when the
    // selection bit changed.
    if (List().MultiSelect() && ((change.uOldState ^ change.uNewState) & LVIS_SELECTED) != 0)
      ReadSelection(change.iFrom, change.iTo);
  }

  // Reads the native selection of the rows from first to last into the model. The range is clamped
  // to the model's rows, and a negative first starts at 0.
  void ReadSelection(int first, int last) {
    last = std::min(last, List().Count() - 1);
    for (int row = std::max(first, 0); row <= last; ++row)
      List().Item(row).SetSelected(ListView_GetItemState(hwnd_, row, LVIS_SELECTED) != 0);
  }

  std::set<int> heldRows_;  // rows to paint again at the next flush
  ULONGLONG lastCounted_ = 0;  // GetTickCount64 when appended rows were last counted in
};

// ---- tool bar ----

class ToolButtonPeer;

// The bar is a container; its buttons are placed from the model's PlacedBounds, not by a native
// tool bar.
class ToolBarPeer : public ContainerPeer {
 public:
  using ContainerPeer::ContainerPeer;
  ToolBar& Bar() const { return *static_cast<ToolBar*>(model_); }
  // Layout needs the button peers, which all exist by the time Created runs.
  void Created() override { Layout(); }

 protected:
  void Apply(const ChangeEvent& change) override {
    ContainerPeer::Apply(change);
    // A State change of the bar may move its buttons, so they are placed and repainted again.
    if (change.what == Change::State) Layout();
  }

 private:
  // Each button is moved to its placed bounds and invalidated, so its owner-drawn face is
  // repainted.
  void Layout() {
    for (ToolButton* button : Bar().Buttons()) {
      if (Peer* peer = form_.PeerOf(button)) {
        peer->ApplyBounds();
        if (peer->Handle() != nullptr) InvalidateRect(peer->Handle(), nullptr, TRUE);
      }
    }
  }
};

class ToolButtonPeer : public Peer {
 public:
  using Peer::Peer;
  ToolButton& Model() const { return *static_cast<ToolButton*>(model_); }
  // BS_OWNERDRAW makes every paint of the button come to DrawItem.
  void Create(HWND parent) override { hwnd_ = CreateNative(WC_BUTTONW, BS_OWNERDRAW | WS_TABSTOP, 0, parent); }
  // The bounds come from the bar's placement of the button, scaled to the screen.
  Bounds NativeBounds() const override { return model_ != nullptr ? form_.Scaled(Model().PlacedBounds()) : Bounds{}; }
  bool Command(WORD code) override {
    if (code != BN_CLICKED) return false;
    Run([this] { Model().Click(); });
    return true;
  }
  bool DrawItem(const DRAWITEMSTRUCT& draw) override {
    if (model_ == nullptr) return false;
    RECT area = draw.rcItem;
    HDC dc = draw.hDC;
    const bool pressed = (draw.itemState & ODS_SELECTED) != 0;
    // Flat: the bar's own face; raised: lighter, with a raised edge.
    FillRect(dc, &area, GetSysColorBrush(Model().Flat() && !pressed ? COLOR_BTNFACE : COLOR_3DHILIGHT));
    if (pressed) {
      DrawEdge(dc, &area, EDGE_SUNKEN, BF_RECT);
    } else if (!Model().Flat()) {
      DrawEdge(dc, &area, EDGE_RAISED, BF_RECT);
    }
    // Spacing is at 96 DPI. For example, with 16-pixel images at 96 DPI, the text starts 8 + 16 +
    // 8 = 32 pixels from the left edge.
    const int gap = form_.Scaled(8);
    int textLeft = area.left + gap;
    const ToolBar* bar = Model().Bar();
    HIMAGELIST images = bar != nullptr ? form_.NativeImages(bar->Images()) : nullptr;
    // The image is drawn only for an index within the bar's list; otherwise only the text shows.
    if (images != nullptr && Model().ImageIndex() >= 0 && Model().ImageIndex() < bar->Images()->Count()) {
      const int size = form_.Scaled(bar->Images()->Height());
      // The image is centred vertically in the button.
      ImageList_Draw(images, Model().ImageIndex(), dc, area.left + gap, area.top + (area.bottom - area.top - size) / 2,
                     ILD_TRANSPARENT);
      textLeft += form_.Scaled(bar->Images()->Width()) + gap;
    }
    // The text ends 4 scaled pixels before the right edge.
    RECT text{textLeft, area.top, area.right - form_.Scaled(4), area.bottom};
    HGDIOBJ oldFont = SelectObject(dc, form_.Font());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(Model().Enabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextW(dc, Wide(Model().Caption()).c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    SelectObject(dc, oldFont);
    if ((draw.itemState & ODS_FOCUS) != 0) {
      RECT focus = area;
      // The focus rectangle is drawn 3 scaled pixels inside the edges.
      InflateRect(&focus, -form_.Scaled(3), -form_.Scaled(3));
      DrawFocusRect(dc, &focus);
    }
    return true;
  }

 protected:
  void Apply(const ChangeEvent& change) override {
    Peer::Apply(change);
    // The button's face is drawn only in DrawItem, so State and Caption changes invalidate it.
    if (hwnd_ != nullptr && (change.what == Change::State || change.what == Change::Caption)) {
      InvalidateRect(hwnd_, nullptr, TRUE);
    }
  }
};

// ---- date box ----

class DatePickerPeer : public Peer {
 public:
  using Peer::Peer;
  DatePicker& Model() const { return *static_cast<DatePicker*>(model_); }
  void Create(HWND parent) override {
    // DTS_SHORTDATEFORMAT shows only the date, in the system's short format.
    hwnd_ = CreateNative(DATETIMEPICK_CLASSW, DTS_SHORTDATEFORMAT | WS_TABSTOP, 0, parent);
    // The model's date is written right after creation.
    ApplyDate();
  }
  bool Notify(NMHDR* header, LRESULT* result) override {
    if (header->code != static_cast<UINT>(DTN_DATETIMECHANGE)) return false;
    *result = 0;
    const auto* change = reinterpret_cast<NMDATETIMECHANGE*>(header);
    // Notices caused by ApplyDate, and changes that leave no valid date, are handled but not
    // reported.
    if (applying_ || change->dwFlags != GDT_VALID) return true;
    // Only the date part is taken from the picker; the remaining fields are zero.
    const LocalTime date{change->st.wYear, change->st.wMonth, change->st.wDay, 0, 0, 0, 0};
    Run([this, date] { Model().UserSetDate(date); });
    return true;
  }

 protected:
  void Apply(const ChangeEvent& change) override {
    Peer::Apply(change);
    if (change.what == Change::State) ApplyDate();
  }

 private:
  // Writes the model's date with applying_ set, so a change notice it causes is not reported back
  // as the user's.
  void ApplyDate() {
    if (hwnd_ == nullptr || model_ == nullptr) return;
    const LocalTime& date = Model().Date();
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(date.year);
    time.wMonth = static_cast<WORD>(date.month);
    time.wDay = static_cast<WORD>(date.day);
    time.wDayOfWeek = static_cast<WORD>(date.dayOfWeek);
    applying_ = true;
    DateTime_SetSystemtime(hwnd_, GDT_VALID, &time);
    applying_ = false;
  }
};

// ---- tray icon ----

class TrayIconPeer : public Peer {
 public:
  using Peer::Peer;
  // The icon leaves the tray, its handle is destroyed, and the form no longer routes tray notices
  // to this peer.
  ~TrayIconPeer() override {
    Remove();
    if (icon_ != nullptr) DestroyIcon(icon_);
    form_.SetTrayPeer(nullptr);
  }
  TrayIcon& Model() const { return *static_cast<TrayIcon*>(model_); }
  // A tray icon has no native window for children to go under.
  HWND ChildParent() const override { return nullptr; }
  // No native control is made. Registering with the form routes kTrayMessage notices to Command,
  // and Update adds the icon if the model is visible.
  void Create(HWND) override {
    form_.SetTrayPeer(this);
    Update();
  }
  // Mouse messages of the icon, as the form's window receives them.
  bool Command(WORD mouseMessage) override {
    // The code here is a mouse message number, not a button notice. Every other mouse message is
    // reported as handled and does nothing.
    if (model_ == nullptr) return false;
    if (mouseMessage == WM_LBUTTONUP) Run([this] { Model().Click(); });
    if (mouseMessage == WM_LBUTTONDBLCLK) Run([this] { Model().DoubleClick(); });
    return true;
  }
  bool Added() const { return added_; }

 protected:
  // Only visibility and state reach the tray. The base Apply is skipped because there is no native
  // window to change.
  void Apply(const ChangeEvent& change) override {
    if (change.what == Change::Visible || change.what == Change::State) Update();
  }

 private:
  // Builds the shell's description of the icon. Each call destroys the last icon and loads a new
  // one, so at most one handle is held at a time.
  NOTIFYICONDATAW Data() {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = form_.Handle();
    // The form's window and this ID identify the icon to the shell, and Remove must pass the same
    // pair.
    data.uID = 1;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = FormWindow::kTrayMessage;
    if (icon_ != nullptr) DestroyIcon(icon_);
    // The program's icon drawn for the tray's size; the model's picture
    // where the executable has none.
    icon_ = LoadProgramIcon(GetSystemMetrics(SM_CXSMICON));
    if (icon_ == nullptr && !Model().Icon().Empty()) icon_ = CreateIconFrom(Model().Icon());
    // The system's application icon is used when neither the program nor the model gives one.
    data.hIcon = icon_ != nullptr ? icon_ : LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    const std::wstring hint = Wide(Model().Hint());
    // One character is kept back for the terminator; the structure is zero-filled, so the tip
    // always ends in a null.
    const std::size_t room = sizeof(data.szTip) / sizeof(data.szTip[0]) - 1;
    hint.copy(data.szTip, std::min(hint.size(), room));
    return data;
  }
  void Update() {
    if (model_ == nullptr) return;
    // A hidden model takes the icon out of the tray, and showing it again adds it anew.
    if (!Model().Visible()) {
      Remove();
      return;
    }
    NOTIFYICONDATAW data = Data();
    if (added_) {
      Shell_NotifyIconW(NIM_MODIFY, &data);
    } else {
      // added_ is set only when NIM_ADD succeeds, so a failed add is tried again on the next
      // update.
      added_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    }
  }
  void Remove() {
    // Nothing is removed unless the icon was added.
    if (!added_) return;
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = form_.Handle();
    data.uID = 1;
    Shell_NotifyIconW(NIM_DELETE, &data);
    added_ = false;
  }

  HICON icon_ = nullptr;
  bool added_ = false;
};

}  // namespace

// The form's own window is the FormWindow, and timers and popup menus have no native control, so
// these get no peer. dynamic_cast also matches derived types, so the order of the tests decides
// which peer a model gets: LinkLabel is tested before Label, so a model that is both gets the link
// peer.
std::unique_ptr<Peer> MakePeer(FormWindow& form, Control& model) {
  if (dynamic_cast<Timer*>(&model) != nullptr || dynamic_cast<PopupMenu*>(&model) != nullptr ||
      dynamic_cast<Form*>(&model) != nullptr) {
    return nullptr;
  }
  if (dynamic_cast<ListView*>(&model)) return std::make_unique<ListViewPeer>(form, model);
  if (dynamic_cast<Button*>(&model)) return std::make_unique<ButtonPeer>(form, model);
  if (dynamic_cast<CheckBox*>(&model)) return std::make_unique<CheckBoxPeer>(form, model);
  if (dynamic_cast<RadioButton*>(&model)) return std::make_unique<RadioButtonPeer>(form, model);
  if (dynamic_cast<Edit*>(&model)) return std::make_unique<EditPeer>(form, model);
  if (dynamic_cast<Memo*>(&model)) return std::make_unique<MemoPeer>(form, model);
  if (dynamic_cast<ComboBox*>(&model)) return std::make_unique<TextListPeer>(form, model, kComboMessages);
  if (dynamic_cast<ListBox*>(&model)) return std::make_unique<TextListPeer>(form, model, kListMessages);
  if (dynamic_cast<LinkLabel*>(&model)) return std::make_unique<LabelPeer>(form, model, true);
  if (dynamic_cast<Label*>(&model)) return std::make_unique<LabelPeer>(form, model, false);
  if (dynamic_cast<PageControl*>(&model)) return std::make_unique<PageControlPeer>(form, model);
  if (dynamic_cast<TabSheet*>(&model)) return std::make_unique<TabSheetPeer>(form, model);
  if (dynamic_cast<ToolBar*>(&model)) return std::make_unique<ToolBarPeer>(form, model);
  if (dynamic_cast<ToolButton*>(&model)) return std::make_unique<ToolButtonPeer>(form, model);
  if (dynamic_cast<GroupBox*>(&model)) return std::make_unique<GroupBoxPeer>(form, model);
  if (dynamic_cast<Image*>(&model)) return std::make_unique<ImagePeer>(form, model);
  if (dynamic_cast<DatePicker*>(&model)) return std::make_unique<DatePickerPeer>(form, model);
  if (dynamic_cast<TrayIcon*>(&model)) return std::make_unique<TrayIconPeer>(form, model);
  // Any other model becomes a plain container window.
  return std::make_unique<ContainerPeer>(form, model);  // panels and plain containers
}

}  // namespace qv::win32
