/*
 * Each Control keeps its own state and reports changes to its observers. Every setter compares the
 * new value with the stored one, stores it and calls Notify with a Change tag, so an unchanged
 * value reports nothing. Parent and child links are made in the constructor and undone in the
 * destructor. The outermost Form above a control records which control took the focus and forgets
 * it when that control is destroyed.
 */
#include "ui/Control.h"

#include <algorithm>

#include "ui/Form.h"

namespace qv {

// The child is added here, so a parent's Children come out in the order their constructors ran.
Control::Control(Control* parent, std::string name) : parent_(parent), name_(std::move(name)) {
  if (parent_ != nullptr) parent_->AddChild(this);
}

namespace {
// Walks all the way to the root and keeps overwriting the result, so this gives the outermost
// Form, not the nearest one; a null start gives null.
Form* TopForm(Control* control) {
  Form* form = nullptr;
  for (Control* up = control; up != nullptr; up = up->Parent()) {
    if (auto* found = dynamic_cast<Form*>(up)) form = found;
  }
  return form;
}
}  // namespace

Control::~Control() {
  // This starts from parent_, so a form with no parent never looks itself up; the outermost form
  // clears ActiveControl if it points here.
  if (Form* form = TopForm(parent_)) form->ControlGone(*this);
  // Copies: an observer may remove itself while it is told.
  for (ControlObserver* observer : std::vector<ControlObserver*>(observers_)) {
    observer->ControlDestroyed(*this);
  }
  // Children get a null parent so their own destructors do not call RemoveChild on this control
  // after it has gone.
  for (Control* child : children_) child->parent_ = nullptr;
  if (parent_ != nullptr) parent_->RemoveChild(this);
}

void Control::SetCaption(const std::string& caption) {
  if (caption_ == caption) return;
  caption_ = caption;
  Notify(Change::Caption);
  // The hook runs only when the caption really changed, and after the observers were told.
  CaptionSet();
}

void Control::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Notify(Change::Enabled);
}

void Control::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  Notify(Change::Visible);
}

void Control::SetBounds(const qv::Bounds& bounds) {
  if (bounds_ == bounds) return;
  bounds_ = bounds;
  Notify(Change::Bounds);
}

void Control::SetFocus() {
  if (Form* form = TopForm(this)) form->FocusSet(*this);
  // There is no equality check here, so every call notifies, even when this control already has
  // the focus.
  Notify(Change::Focus);
}

void Control::SetHint(const std::string& hint) {
  if (hint_ == hint) return;
  hint_ = hint;
  Notify(Change::State);
}

void Control::AddObserver(ControlObserver* observer) {
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
    observers_.push_back(observer);
  }
}

void Control::RemoveObserver(ControlObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void Control::Notify(const ChangeEvent& change) {
  if (observers_.empty()) return;
  // A copy, and a check before each call: an observer may remove another.
  for (ControlObserver* observer : std::vector<ControlObserver*>(observers_)) {
    // An observer that an earlier one removed during this loop is skipped; one added during the
    // loop is not in the copy and misses this change.
    if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) {
      observer->ControlChanged(*this, change);
    }
  }
}

void Control::AddChild(Control* child) { children_.push_back(child); }

void Control::RemoveChild(Control* child) {
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

}  // namespace qv
