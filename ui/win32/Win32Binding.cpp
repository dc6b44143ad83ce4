/*
 * Connects form models to native Win32 windows. A FormWindow owns the top-level window, its fonts,
 * native image lists and one Peer for each control that gets one, made in model order by
 * CreatePeers. Each Peer observes its model and mirrors its changes into the native window, while
 * a map from handles to peers lets the form and container procedures route command, notify,
 * colour, drawing, cursor and keyboard-menu notices to the owning peer. User actions reach the
 * models through Run, under the application's guarded call. When a model is destroyed, its peer
 * drops its window and a form window deletes itself.
 */
#include "ui/win32/Win32Binding.h"

#include <unordered_map>

#include "ui/Graphics.h"
#include "ui/PopupMenu.h"
#include "ui/StdControls.h"
#include "ui/win32/Win32Application.h"

namespace qv::win32 {
namespace {
// The peers by their native windows (a peer may have more than one). Not a
// window property: the common controls may use GWLP_USERDATA of windows
// they make, and a property costs a round trip to Wine's server on every
// look-up, which a list view makes for each cell it paints.
std::unordered_map<HWND, Peer*>& PeersByWindow() {
  static std::unordered_map<HWND, Peer*> peers;
  return peers;
}

void ForgetPeer(const Peer* peer) {
  // Removes every handle of the peer, since Attach may register more than one window for it.
  std::erase_if(PeersByWindow(), [peer](const auto& entry) { return entry.second == peer; });
}
constexpr const wchar_t* kFormProperty = L"QuorvaneForm";
constexpr const wchar_t* kFormClass = L"QuorvaneForm";
constexpr const wchar_t* kContainerClass = L"QuorvaneContainer";
constexpr UINT_PTR kFlushTimer = 1;

LRESULT CALLBACK ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // Windows sends WM_COMMAND and WM_NOTIFY to a child's direct parent, so container windows relay
  // them to the child's peer just as the form does.
  if (FormWindow::RouteToChild(message, wParam, lParam, &result)) return result;
  if (message == WM_PAINT) {
    Peer* peer = Peer::Of(window);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    // BeginPaint and EndPaint pair even without a peer, so the update region is still validated.
    if (peer != nullptr) peer->Paint(dc);
    EndPaint(window, &paint);
    return 0;
  }
  if (message == WM_LBUTTONUP) {
    // A left button-up on a container is reported to its peer as a BN_CLICKED command.
    if (Peer* peer = Peer::Of(window)) peer->Command(BN_CLICKED);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Dialog and ToolWindow are captioned popups without a minimise box, and None has no frame at all.
DWORD FormStyle(BorderStyle border) {
  switch (border) {
    case BorderStyle::Sizeable: return WS_OVERLAPPEDWINDOW;
    case BorderStyle::Single: return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    case BorderStyle::Dialog: return WS_POPUP | WS_CAPTION | WS_SYSMENU;
    case BorderStyle::ToolWindow: return WS_POPUP | WS_CAPTION;
    case BorderStyle::None: return WS_POPUP;
  }
  return WS_OVERLAPPEDWINDOW;
}

DWORD FormExStyle(const Form& form) {
  DWORD style = WS_EX_CONTROLPARENT;
  if (form.Border() == BorderStyle::ToolWindow) style |= WS_EX_TOOLWINDOW;
  if (form.Border() == BorderStyle::Dialog) style |= WS_EX_DLGMODALFRAME;
  // An alpha below 255 needs WS_EX_LAYERED before SetLayeredWindowAttributes takes effect.
  if (form.AlphaBlend() < 255) style |= WS_EX_LAYERED;
  return style;
}
}  // namespace

// ---- Peer ----

Peer::Peer(FormWindow& form, Control& model) : form_(form), model_(&model) { model.AddObserver(this); }

Peer::~Peer() {
  *alive_ = false;
  // model_ is null once ControlDestroyed has run, and then there is no observer to remove.
  if (model_ != nullptr) model_->RemoveObserver(this);
  ForgetPeer(this);
  // IsWindow skips a handle whose window is already gone, for example one destroyed with its
  // parent.
  if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

Peer* Peer::Of(HWND window) {
  if (window == nullptr) return nullptr;
  const auto found = PeersByWindow().find(window);
  return found != PeersByWindow().end() ? found->second : nullptr;
}

void Peer::ControlChanged(Control&, const ChangeEvent& change) { Apply(change); }

void Peer::ControlDestroyed(Control&) {
  model_ = nullptr;
  *alive_ = false;
  ForgetPeer(this);
  // The native window goes with its model, but the Peer object stays in the form's list until the
  // FormWindow is destroyed.
  if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  hwnd_ = nullptr;
}

// These are the default hooks: false or null means not handled, so RouteToChild falls back to the
// default procedure.
bool Peer::Command(WORD) { return false; }
bool Peer::Notify(NMHDR*, LRESULT*) { return false; }
HBRUSH Peer::CtlColor(HDC) { return nullptr; }
bool Peer::DrawItem(const DRAWITEMSTRUCT&) { return false; }
bool Peer::Paint(HDC) { return false; }
bool Peer::SetCursor() { return false; }
bool Peer::KeyboardContextMenu() { return false; }

bool Peer::NativeVisible() const { return model_ != nullptr && model_->Visible(); }

Bounds Peer::NativeBounds() const { return model_ != nullptr ? form_.Scaled(model_->GetBounds()) : Bounds{}; }

void Peer::ApplyVisible() {
  if (hwnd_ == nullptr) return;
  const bool visible = NativeVisible();
  // Returns early only when the window is already showing, so a hide is always sent; SW_SHOWNA
  // shows the window without activating it.
  if ((IsWindowVisible(hwnd_) != FALSE) == visible && visible) return;
  ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
}

void Peer::ApplyBounds() {
  if (hwnd_ == nullptr) return;
  const Bounds bounds = NativeBounds();
  MoveWindow(hwnd_, bounds.left, bounds.top, bounds.width, bounds.height, TRUE);
}

void Peer::Apply(const ChangeEvent& change) {
  if (hwnd_ == nullptr || model_ == nullptr) return;
  applying_ = true;
  switch (change.what) {
    case Change::Caption: SetWindowTextW(hwnd_, Wide(model_->Caption()).c_str()); break;
    case Change::Enabled: EnableWindow(hwnd_, model_->Enabled() ? TRUE : FALSE); break;
    case Change::Visible: ApplyVisible(); break;
    case Change::Bounds: ApplyBounds(); break;
    case Change::Repaint: RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); break;
    case Change::Focus: ::SetFocus(hwnd_); break;
    default: break;
  }
  applying_ = false;
}

HWND Peer::CreateNative(const wchar_t* className, DWORD style, DWORD exStyle, HWND parent) {
  const Bounds bounds = NativeBounds();
  // Every peer window is a child, and WS_CLIPSIBLINGS keeps overlapping siblings from painting
  // over each other.
  style |= WS_CHILD | WS_CLIPSIBLINGS;
  if (NativeVisible()) style |= WS_VISIBLE;
  if (model_ != nullptr && !model_->Enabled()) style |= WS_DISABLED;
  HWND window = CreateWindowExW(exStyle, className, Wide(model_ != nullptr ? model_->Caption() : "").c_str(),
                                style, bounds.left, bounds.top, bounds.width, bounds.height, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(form_.NextControlId())),
                                GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) return nullptr;
  // The window is attached before WM_SETFONT, so any notice the new control sends already routes
  // to this peer.
  Attach(window);
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(form_.Font()), FALSE);
  return window;
}

void Peer::Attach(HWND window) { PeersByWindow()[window] = this; }

void Peer::Run(const std::function<void()>& action) { form_.App().RunGuarded(action); }

// ---- FormWindow ----

void FormWindow::RegisterClasses() {
  // Registration is attempted until it succeeds; the flag is set only after both classes are
  // registered.
  static bool registered = false;
  if (registered) return;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW form{};
  form.cbSize = sizeof(form);
  form.lpfnWndProc = &FormWindow::WindowProc;
  form.hInstance = instance;
  form.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // The class keeps its icons for the program's life.
  form.hIcon = LoadProgramIcon(GetSystemMetrics(SM_CXICON));
  form.hIconSm = LoadProgramIcon(GetSystemMetrics(SM_CXSMICON));
  // Without a program icon the large icon falls back to the system's application icon, while the
  // small icon stays null.
  if (form.hIcon == nullptr) form.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  form.lpszClassName = kFormClass;
  // The container class copies the form class's cursor and background but has its own procedure
  // and no icons.
  WNDCLASSEXW container = form;
  container.lpfnWndProc = &ContainerProc;
  container.hIcon = nullptr;
  container.hIconSm = nullptr;
  container.lpszClassName = kContainerClass;
  if (RegisterClassExW(&form) == 0 || RegisterClassExW(&container) == 0) {
    throw std::runtime_error("the window classes cannot be registered");
  }
  registered = true;
}

const wchar_t* ContainerClassName() { return kContainerClass; }

FormWindow::FormWindow(Win32Application& app, Form& form)
    : app_(app), form_(&form), dpi_(ScreenDpi()) {
  RegisterClasses();
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  // The fonts are made only when the metrics can be read; the link font is the message font
  // underlined.
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
    font_ = CreateFontIndirectW(&metrics.lfMessageFont);
    metrics.lfMessageFont.lfUnderline = TRUE;
    linkFont_ = CreateFontIndirectW(&metrics.lfMessageFont);
  }
  HWND owner = nullptr;
  // An owner form that has no window yet gives no owner.
  if (form.OwnerForm() != nullptr) owner = app.HandleOf(*form.OwnerForm());
  // The client size is scaled to the screen DPI, then grown by AdjustWindowRectEx to the outer
  // size the style needs.
  RECT frame{0, 0, Scaled(form.ClientWidth()), Scaled(form.ClientHeight())};
  AdjustWindowRectEx(&frame, FormStyle(form.Border()), FALSE, FormExStyle(form));
  hwnd_ = CreateWindowExW(FormExStyle(form), kFormClass, Wide(form.Caption()).c_str(),
                          FormStyle(form.Border()) | WS_CLIPCHILDREN, Scaled(form.GetBounds().left),
                          Scaled(form.GetBounds().top), frame.right - frame.left, frame.bottom - frame.top, owner,
                          nullptr, GetModuleHandleW(nullptr), nullptr);
  if (hwnd_ == nullptr) throw std::runtime_error("the window of " + form.Name() + " cannot be created");
  // This property is how WindowProc finds this object; messages sent during CreateWindowExW arrive
  // before it exists and go to DefWindowProcW.
  SetPropW(hwnd_, kFormProperty, this);
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  if (form.AlphaBlend() < 255) SetLayeredWindowAttributes(hwnd_, 0, static_cast<BYTE>(form.AlphaBlend()), LWA_ALPHA);
  form.AddObserver(this);
  CreatePeers(form, hwnd_);
  // Created runs only after every peer and its native window exist.
  for (auto& peer : peers_) peer->Created();
}

FormWindow::~FormWindow() {
  if (form_ != nullptr) form_->RemoveObserver(this);
  // Children before their parents.
  while (!peers_.empty()) peers_.pop_back();
  for (auto& [list, native] : imageLists_) ImageList_Destroy(native);
  if (hwnd_ != nullptr) {
    RemovePropW(hwnd_, kFormProperty);
    // The property is removed first, so messages sent during destruction reach DefWindowProcW
    // rather than this object.
    DestroyWindow(hwnd_);
  }
  if (font_ != nullptr) DeleteObject(font_);
  if (linkFont_ != nullptr) DeleteObject(linkFont_);
}

void FormWindow::CreatePeers(Control& parent, HWND nativeParent) {
  for (Control* child : parent.Children()) {
    std::unique_ptr<Peer> peer = MakePeer(*this, *child);
    // A control without a peer adds no native window, and its children are placed on the nearest
    // native ancestor.
    HWND childParent = nativeParent;
    if (peer != nullptr) {
      peer->Create(nativeParent);
      // As in the models, a later sibling lies over an earlier one (natively
      // a new child goes under its siblings). Tab moves in model order
      // instead of z-order: see TabFrom.
      if (peer->Handle() != nullptr) {
        SetWindowPos(peer->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      }
      // A peer may give its children another native parent through ChildParent; otherwise they
      // share this one.
      if (peer->ChildParent() != nullptr) childParent = peer->ChildParent();
      peerOf_[child] = peer.get();
      peers_.push_back(std::move(peer));
    }
    // The recursion is depth-first, so peers_ holds the model tree in pre-order.
    CreatePeers(*child, childParent);
  }
}

Peer* FormWindow::PeerOf(const Control* control) const {
  const auto found = peerOf_.find(control);
  return found == peerOf_.end() ? nullptr : found->second;
}

HIMAGELIST FormWindow::NativeImages(const ImageList* images) {
  if (images == nullptr) return nullptr;
  const auto found = imageLists_.find(images);
  // Each model image list is converted once per form window and cached by its pointer, including a
  // null result.
  if (found != imageLists_.end()) return found->second;
  const int width = Scaled(images->Width()), height = Scaled(images->Height());
  // The size is scaled to the form's DPI; each image is resized to it and added with a mask built
  // from it. The list starts with room for all the images and grows by 4.
  HIMAGELIST native = ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, images->Count(), 4);
  for (int i = 0; native != nullptr && i < images->Count(); ++i) {
    const Bitmap image = Resized(images->Image(i), width, height);
    HBITMAP color = CreateBitmap32(image);
    HBITMAP mask = CreateMask(image);
    ImageList_Add(native, color, mask);
    DeleteObject(color);
    DeleteObject(mask);
  }
  imageLists_[images] = native;
  return native;
}

void FormWindow::RequestFlush() {
  if (flushPending_ || hwnd_ == nullptr) return;
  // One timer per form collects requests, so several requests before it fires cost a single Flush
  // of every peer; if SetTimer fails, the flush happens at once.
  flushPending_ = SetTimer(hwnd_, kFlushTimer, kFlushMilliseconds, nullptr) != 0;
  if (!flushPending_) FlushNow();
}

void FormWindow::FlushNow() {
  // The pending timer is killed first, so an early flush, such as MessageBox asks for, is not
  // repeated when the timer would have fired.
  if (flushPending_) KillTimer(hwnd_, kFlushTimer);
  flushPending_ = false;
  for (auto& peer : peers_) peer->Flush();
}

void FormWindow::ShowPopup(PopupMenu& menu, const POINT* place) {
  // menu.Popup runs first and may change the items, which are read only afterwards; when
  // RunGuarded reports failure, no menu is shown.
  if (!app_.RunGuarded([&menu] { menu.Popup(); })) return;
  HMENU native = CreatePopupMenu();
  if (native == nullptr) return;
  const auto& items = menu.Items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Command ids are index + 1 because TrackPopupMenu returns 0 for no choice; for example, the
    // third item returns 3 and clicks index 2.
    AppendMenuW(native, MF_STRING | (items[i].enabled ? 0 : MF_GRAYED), i + 1, Wide(items[i].caption).c_str());
  }
  POINT at;
  if (place != nullptr) {
    at = *place;
  } else {
    GetCursorPos(&at);
  }
  const int chosen = static_cast<int>(
      TrackPopupMenu(native, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, hwnd_, nullptr));
  DestroyMenu(native);
  if (chosen > 0) Run([&menu, chosen] { menu.Click(chosen - 1); });
}

void FormWindow::ControlChanged(Control&, const ChangeEvent& change) {
  if (hwnd_ == nullptr || form_ == nullptr) return;
  switch (change.what) {
    case Change::Caption: SetWindowTextW(hwnd_, Wide(form_->Caption()).c_str()); break;
    case Change::Enabled: EnableWindow(hwnd_, form_->Enabled() ? TRUE : FALSE); break;
    case Change::Visible: ApplyVisible(); break;
    // A size change refits the outer frame to the model's client size.
    case Change::Bounds: ApplyClientSize(); break;
    case Change::State: ApplyStyle(); break;
    case Change::Repaint:
      // Held-back peer updates are written before the full repaint, so the repaint shows current
      // contents.
      FlushNow();
      RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      break;
    default: break;
  }
}

void FormWindow::ControlDestroyed(Control&) {
  // form_ is cleared first, so the destructor does not touch the destroyed model.
  form_ = nullptr;
  app_.ForgetWindow(this);  // deletes this
}

void FormWindow::ApplyStyle() {
  SetWindowLongPtrW(hwnd_, GWL_STYLE,
                    static_cast<LONG_PTR>(FormStyle(form_->Border()) | WS_CLIPCHILDREN |
                                          (IsWindowVisible(hwnd_) ? WS_VISIBLE : 0)));
  SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, static_cast<LONG_PTR>(FormExStyle(*form_)));
  if (form_->AlphaBlend() < 255) {
    SetLayeredWindowAttributes(hwnd_, 0, static_cast<BYTE>(form_->AlphaBlend()), LWA_ALPHA);
  }
  // SWP_FRAMECHANGED makes Windows recompute the frame for the new style before the client size is
  // refitted.
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  ApplyClientSize();
}

void FormWindow::ApplyClientSize() {
  RECT frame{0, 0, Scaled(form_->ClientWidth()), Scaled(form_->ClientHeight())};
  AdjustWindowRectEx(&frame, FormStyle(form_->Border()), FALSE, FormExStyle(*form_));
  SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FormWindow::PlaceOnFirstShow() {
  if (placed_) return;
  placed_ = true;
  RECT window;
  GetWindowRect(hwnd_, &window);
  const int width = window.right - window.left, height = window.bottom - window.top;
  RECT area{};
  switch (form_->Position()) {
    // A designed position keeps the bounds given at creation; placed_ is already set, so this is
    // never repeated.
    case FormPosition::Designed: return;
    case FormPosition::OwnerCenter:
      if (form_->OwnerForm() != nullptr && app_.HandleOf(*form_->OwnerForm()) != nullptr) {
        GetWindowRect(app_.HandleOf(*form_->OwnerForm()), &area);
        break;
      }
      // An owner without a window makes owner centring fall back to the work area.
      [[fallthrough]];
    case FormPosition::ScreenCenter: SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0); break;
  }
  // Example: a 400-wide window in a 1920-wide work area at left 0 goes to x = 0 + (1920 - 400) / 2
  // = 760.
  SetWindowPos(hwnd_, nullptr, area.left + (area.right - area.left - width) / 2,
               area.top + (area.bottom - area.top - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FormWindow::ApplyVisible() {
  if (form_->Visible()) {
    PlaceOnFirstShow();
    // A minimised window is restored rather than only shown.
    ShowWindow(hwnd_, IsIconic(hwnd_) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(hwnd_);
  } else {
    ShowWindow(hwnd_, SW_HIDE);
  }
}

void FormWindow::ClickButtonMarked(bool isDefault) {
  for (auto& peer : peers_) {
    auto* button = dynamic_cast<Button*>(peer->Model());
    // Disabled and hidden buttons are passed over; the first marked button in creation order wins.
    if (button == nullptr || !button->Enabled() || !button->Visible()) continue;
    if (isDefault ? button->IsDefault() : button->IsCancel()) {
      Run([button] { button->Click(); });
      return;
    }
  }
  // Escape with no cancel button closes the form, but only while it runs modally.
  if (!isDefault && modalRunning_) Run([this] { form_->Close(); });
}

void FormWindow::Run(const std::function<void()>& action) { app_.RunGuarded(action); }

bool FormWindow::TabFrom(HWND focused, bool backwards) {
  std::vector<HWND> stops;
  int at = -1;
  for (const auto& peer : peers_) {
    HWND window = peer->Handle();
    if (window == nullptr) continue;
    // The stops are visible, enabled windows with WS_TABSTOP, taken in peer order, which follows
    // the model rather than the z-order.
    if ((GetWindowLongPtrW(window, GWL_STYLE) & WS_TABSTOP) != 0 && IsWindowVisible(window) &&
        IsWindowEnabled(window)) {
      // IsChild catches focus inside a part of a control, such as the edit box of a combo box.
      if (window == focused || IsChild(window, focused)) at = static_cast<int>(stops.size());
      stops.push_back(window);
    }
  }
  if (stops.empty()) return false;
  const int count = static_cast<int>(stops.size());
  int next;
  if (at < 0) {
    // With the focus on no stop, Tab starts at the first stop and Shift+Tab at the last.
    next = backwards ? count - 1 : 0;
  } else {
    // The order wraps around: with 3 stops and the focus on stop 0, Shift+Tab goes to (0 + 3 - 1)
    // % 3 = 2.
    next = backwards ? (at + count - 1) % count : (at + 1) % count;
  }
  SetFocus(stops[static_cast<std::size_t>(next)]);
  return true;
}

bool FormWindow::DialogChar(WPARAM character) {
  // Only ASCII characters are offered to the model's "&" search.
  if (form_ == nullptr || character == 0 || character > 0x7F) return false;
  // The focus may sit in a part of a control (the edit box of a combo box).
  const Control* focused = nullptr;
  // Walks up from the focused window to the first window with a peer, stopping at the form itself.
  for (HWND window = GetFocus(); window != nullptr && window != hwnd_; window = GetParent(window)) {
    if (Peer* peer = Peer::Of(window)) {
      focused = peer->Model();
      break;
    }
  }
  bool handled = false;
  // handled stays false when the model's handler does not return under RunGuarded.
  Run([&] { handled = form_->DialogChar(static_cast<char>(character), focused); });
  return handled;
}

bool FormWindow::RouteToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_COMMAND: {
      Peer* peer = Peer::Of(reinterpret_cast<HWND>(lParam));
      if (peer == nullptr) return false;
      *result = 0;
      return peer->Command(HIWORD(wParam));
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      Peer* peer = Peer::Of(header->hwndFrom);
      // The peer writes its own result for the notices it handles.
      return peer != nullptr && peer->Notify(header, result);
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX: {
      Peer* peer = Peer::Of(reinterpret_cast<HWND>(lParam));
      HBRUSH brush = peer != nullptr ? peer->CtlColor(reinterpret_cast<HDC>(wParam)) : nullptr;
      if (brush == nullptr) return false;
      *result = reinterpret_cast<LRESULT>(brush);
      return true;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      Peer* peer = Peer::Of(item->hwndItem);
      if (peer == nullptr || !peer->DrawItem(*item)) return false;
      *result = TRUE;
      return true;
    }
    case WM_CONTEXTMENU: {
      // (-1, -1): from the keyboard; a right click has its own notice.
      if (static_cast<short>(LOWORD(lParam)) != -1 || static_cast<short>(HIWORD(lParam)) != -1) return false;
      Peer* peer = Peer::Of(reinterpret_cast<HWND>(wParam));
      if (peer == nullptr || !peer->KeyboardContextMenu()) return false;
      *result = 0;
      return true;
    }
    case WM_SETCURSOR: {
      Peer* peer = Peer::Of(reinterpret_cast<HWND>(wParam));
      if (peer == nullptr || !peer->SetCursor()) return false;
      *result = TRUE;
      return true;
    }
    default: return false;
  }
}

LRESULT CALLBACK FormWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<FormWindow*>(GetPropW(window, kFormProperty));
  // Messages that arrive before SetPropW, or after the model is gone, take the default procedure.
  if (self == nullptr || self->form_ == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return self->HandleMessage(message, wParam, lParam);
}

LRESULT FormWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (RouteToChild(message, wParam, lParam, &result)) return result;
  switch (message) {
    case WM_CLOSE:
      // The model decides: a modal form ends its modal state, the main form the run.
      Run([this] { form_->Close(); });
      return 0;
    case WM_COMMAND:
      // lParam 0 means the dialog manager sent the command for Enter or Escape rather than a
      // control: IDOK clicks the default button and IDCANCEL the cancel one.
      if (lParam == 0 && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        ClickButtonMarked(LOWORD(wParam) == IDOK);
        return 0;
      }
      break;
    case WM_TIMER:
      if (wParam == kFlushTimer) {
        // timedFlush_ is true only during a flush that the timer triggered.
        timedFlush_ = true;
        FlushNow();
        timedFlush_ = false;
        return 0;
      }
      break;
    case WM_SIZE:
      // When the model's UserMinimize takes the minimise, for example by hiding the form in the
      // tray, the default handling is skipped.
      if (wParam == SIZE_MINIMIZED && form_->UserMinimize()) return 0;
      break;
    case kTrayMessage:
      // The tray notice carries the mouse message in the low word of lParam, and that word is
      // passed to the tray peer's Command.
      if (tray_ != nullptr) tray_->Command(LOWORD(lParam));
      return 0;
    default: break;
  }
  // Everything else, including child notices no peer handled, takes the form window's default
  // procedure.
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

}  // namespace qv::win32
