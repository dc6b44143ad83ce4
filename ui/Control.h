#pragma once
// The base of every control model. A model holds its state and tells its
// observers (a native peer, a test checker) when that state changes; it never
// knows a native window. Forms and their handlers act on models only.
//
// Parents: each control names its parent (the form, a page, a group box) at
// construction; the parent lists its children in creation order and that
// chain is the ownership chain (FindOwner). A parent does not own its
// children: they are members of the form class that declares them.
#include <functional>
#include <string>
#include <vector>

namespace qv {

// What changed; index and column say where, for models with items.
enum class Change {
  Caption,     // caption or text
  Enabled,
  Visible,
  Bounds,
  State,       // a control-specific state: check mark, active page, flat, interval, picture...
  Items,       // the item list as a whole: added, removed, reordered, columns;
               // index = the new item when exactly one was inserted, else -1
  ItemText,    // index = item, column = 0 for the caption, n for sub-item n - 1
  ItemChecked, // index = item
  ItemSelected,// index = item
  ItemImage,   // index = item
  Selection,   // the selected index of a combo box, list box or page control
  Repaint,     // paint now (the splash window before a blocking wait)
  Focus,       // take the keyboard focus
};

struct ChangeEvent {
  Change what;
  int index = -1;
  int column = -1;
};

class Control;

// A native peer or a checker. Called after the model has changed.
class ControlObserver {
 public:
  virtual ~ControlObserver() = default;
  virtual void ControlChanged(Control& control, const ChangeEvent& change) = 0;
  // The model is being destroyed: forget it.
  virtual void ControlDestroyed(Control& control) = 0;
};

enum class Alignment { Left, Right, Center };

struct Bounds {
  int left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

using EventHandler = std::function<void()>;

class Control {
 public:
  // parent may be null (a form). name is the component name ("btnStartScan").
  explicit Control(Control* parent, std::string name = {});
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& Name() const { return name_; }
  Control* Parent() const { return parent_; }
  const std::vector<Control*>& Children() const { return children_; }

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

  const qv::Bounds& GetBounds() const { return bounds_; }
  void SetBounds(const qv::Bounds& bounds);
  void SetBounds(int left, int top, int width, int height) { SetBounds({left, top, width, height}); }

  // Gives the control the keyboard focus; its form records it as its
  // ActiveControl.
  void SetFocus();

  // Hint text; empty for none. The Win32 binding shows it for the tray icon.
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);

  // Observers are told about every change until they remove themselves.
  void AddObserver(ControlObserver* observer);
  void RemoveObserver(ControlObserver* observer);

  // The nearest control above this one (not this one) of type T, or null.
  template <typename T>
  T* FindOwner() const {
    for (Control* up = parent_; up != nullptr; up = up->parent_) {
      if (auto* found = dynamic_cast<T*>(up)) return found;
    }
    return nullptr;
  }

 protected:
  // Runs after the caption changed and observers were told.
  virtual void CaptionSet() {}
  void Notify(const ChangeEvent& change);
  void Notify(Change what, int index = -1, int column = -1) { Notify(ChangeEvent{what, index, column}); }

 private:
  void AddChild(Control* child);
  void RemoveChild(Control* child);

  Control* parent_;
  std::string name_;
  std::vector<Control*> children_;
  std::vector<ControlObserver*> observers_;
  std::string caption_;
  std::string hint_;
  bool enabled_ = true;
  bool visible_ = true;
  qv::Bounds bounds_;
};

}  // namespace qv
