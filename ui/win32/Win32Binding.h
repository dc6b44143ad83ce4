#pragma once
// The Win32 binding: the native window of a form and one peer per control.
// A peer creates its native control, mirrors every change of its model into
// it and turns the control's notifications into the model's user actions
// (Click, UserCheck, UserSelect...), each run through the application's
// error display. All behaviour stays in the models and the form classes.
//
// Layout: a container model (form, page, group box, panel, tool bar) is a
// native window of its own, so positions are relative to the parent model,
// as the models hold them. Controls must exist when the form is first shown;
// children added later get no native window.
//
// Fast-changing texts: list-view cell texts are written to the native list
// at most once per kFlushMilliseconds (the last text wins), so a scan that
// rewrites "Currently Scanning" for every key does not wait for the screen.
// Rows appended to a list view go in with the same delay, many at once.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "ui/win32/Win32Util.h"  // windows.h first: commctrl.h builds on it

#include <commctrl.h>

#include "ui/Control.h"
#include "ui/Form.h"

namespace qv {

class Win32Application;
class ImageList;
class PopupMenu;

namespace win32 {

inline constexpr UINT kFlushMilliseconds = 50;

class FormWindow;

class Peer : public ControlObserver {
 public:
  Peer(FormWindow& form, Control& model);
  ~Peer() override;
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  Control* Model() const { return model_; }
  HWND Handle() const { return hwnd_; }
  // Where the natives of the model's children go.
  virtual HWND ChildParent() const { return hwnd_; }

  // Creates the native control below parent; null for models without one.
  virtual void Create(HWND parent) = 0;
  // After every peer of the form exists.
  virtual void Created() {}

  void ControlChanged(Control& control, const ChangeEvent& change) final;
  void ControlDestroyed(Control& control) final;

  // Notifications routed from the native parent; true when handled.
  virtual bool Command(WORD code);
  virtual bool Notify(NMHDR* header, LRESULT* result);
  virtual HBRUSH CtlColor(HDC dc);
  virtual bool DrawItem(const DRAWITEMSTRUCT& item);
  virtual bool Paint(HDC dc);
  virtual bool SetCursor();
  // The context-menu key or Shift+F10 on the control (a right click comes as
  // the control's own notice); true when a menu was shown.
  virtual bool KeyboardContextMenu();
  // Writes what was held back for coalescing.
  virtual void Flush() {}

  // Shown natively: the model and every model above it visible (a page also
  // active); a hidden native parent hides the rest.
  virtual bool NativeVisible() const;
  virtual Bounds NativeBounds() const;
  void ApplyVisible();
  void ApplyBounds();

  // The peer of the control whose native window this is, or null.
  static Peer* Of(HWND window);

 protected:
  virtual void Apply(const ChangeEvent& change);
  // Creates a child control with this peer attached and the form's font.
  HWND CreateNative(const wchar_t* className, DWORD style, DWORD exStyle, HWND parent);
  void Attach(HWND window);  // makes window route its notices to this peer
  // Runs a user action of the model through the error display.
  void Run(const std::function<void()>& action);
  // A token that turns false when the peer goes (for deferred calls).
  std::weak_ptr<bool> AliveToken() const { return alive_; }

  FormWindow& form_;
  Control* model_;
  HWND hwnd_ = nullptr;
  // Set while the peer writes to its native control: the notices that the
  // writing causes are not the user's.
  bool applying_ = false;

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class FormWindow : public ControlObserver {
 public:
  FormWindow(Win32Application& app, Form& form);
  ~FormWindow() override;
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  Form* Model() const { return form_; }
  HWND Handle() const { return hwnd_; }
  Win32Application& App() const { return app_; }
  Peer* PeerOf(const Control* control) const;
  // The models' lengths are at 96 DPI; the window's at the screen's.
  int Scaled(int length) const { return MulDiv(length, dpi_, 96); }
  // Edges scaled, so that controls side by side stay so after rounding.
  Bounds Scaled(const Bounds& bounds) const {
    const int left = Scaled(bounds.left), top = Scaled(bounds.top);
    return Bounds{left, top, Scaled(bounds.left + bounds.width) - left, Scaled(bounds.top + bounds.height) - top};
  }
  HFONT Font() const { return font_; }
  HFONT LinkFont() const { return linkFont_; }
  int NextControlId() { return nextId_++; }
  // An image list's native copy, made once per form.
  HIMAGELIST NativeImages(const ImageList* images);
  // Asks for Flush of every peer within kFlushMilliseconds.
  void RequestFlush();
  void FlushNow();
  // Whether the flush under way is the timer's, after which more follow, so
  // a peer may leave costly work to a later one; other flushes (a message
  // box, a repaint) must show everything.
  bool TimedFlush() const { return timedFlush_; }
  // Shows menu at the cursor (or at a screen point) and runs the chosen command.
  void ShowPopup(PopupMenu& menu, const POINT* at = nullptr);
  // The tray icon's notices come to the form's window.
  void SetTrayPeer(Peer* tray) { tray_ = tray; }
  void SetModalRunning(bool running) { modalRunning_ = running; }
  // Alt and a character: the form's control that the character's "&" marks
  // answers it (Form::DialogChar). False when none does.
  bool DialogChar(WPARAM character);
  // Moves the focus to the next (or previous) control that takes it, in the
  // order the controls were declared. false when there is none.
  bool TabFrom(HWND focused, bool backwards);

  void ControlChanged(Control& control, const ChangeEvent& change) override;
  void ControlDestroyed(Control& control) override;

  static void RegisterClasses();
  // Routes WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*, WM_DRAWITEM, WM_SETCURSOR and
  // the keyboard's WM_CONTEXTMENU from a child control to its peer.
  static bool RouteToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  static constexpr UINT kTrayMessage = WM_APP + 2;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void CreatePeers(Control& parent, HWND nativeParent);
  void ApplyStyle();
  void ApplyClientSize();
  void PlaceOnFirstShow();
  void ApplyVisible();
  void ClickButtonMarked(bool isDefault);
  void Run(const std::function<void()>& action);

  Win32Application& app_;
  Form* form_;
  HWND hwnd_ = nullptr;
  int dpi_ = 96;
  HFONT font_ = nullptr;
  HFONT linkFont_ = nullptr;
  int nextId_ = 1000;  // clear of IDOK and IDCANCEL
  bool placed_ = false;
  bool flushPending_ = false;
  bool timedFlush_ = false;
  bool modalRunning_ = false;
  Peer* tray_ = nullptr;
  std::vector<std::unique_ptr<Peer>> peers_;
  std::map<const Control*, Peer*> peerOf_;
  std::map<const ImageList*, HIMAGELIST> imageLists_;
};

// The window class of container controls (pages, groups, panels, pictures):
// paints through its peer's Paint and routes its children's notices.
const wchar_t* ContainerClassName();

// The peer for a control model; null for models without a native side
// (timers, menus).
std::unique_ptr<Peer> MakePeer(FormWindow& form, Control& model);

}  // namespace win32
}  // namespace qv
