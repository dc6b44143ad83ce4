// The "&" keys of captions: which control answers Alt+key on a form.
#include <cctype>
#include <optional>
#include <vector>

#include "ui/Form.h"
#include "ui/PageControl.h"
#include "ui/StdControls.h"

namespace qv {
namespace {

// A control that answers its key, and the control that then has the focus
// (a label's FocusControl; a page's page control, whose tab strip takes it).
struct Answer {
  Control* control;
  Control* target;
};

bool Usable(const Control& control) { return control.Visible() && control.Enabled(); }

// Visible and enabled up to the form, on the active page of every page control.
bool Showing(const Control& control) {
  for (const Control* up = &control; up != nullptr && dynamic_cast<const Form*>(up) == nullptr;
       up = up->Parent()) {
    if (!Usable(*up)) return false;
    const auto* page = dynamic_cast<const TabSheet*>(up);
    if (page != nullptr && !page->Active()) return false;
  }
  return true;
}

// A page's tab shows while its page control shows its tabs, active or not.
bool TabShowing(const TabSheet& page) {
  return Usable(page) && page.Pages().TabsVisible() && Showing(page.Pages());
}

std::optional<Answer> AnswerOf(Control& control) {
  if (auto* page = dynamic_cast<TabSheet*>(&control)) {
    if (TabShowing(*page)) return Answer{page, &page->Pages()};
    return std::nullopt;
  }
  if (!Showing(control)) return std::nullopt;
  if (dynamic_cast<Button*>(&control) != nullptr || dynamic_cast<CheckBox*>(&control) != nullptr ||
      dynamic_cast<RadioButton*>(&control) != nullptr) {
    return Answer{&control, &control};
  }
  if (auto* label = dynamic_cast<Label*>(&control)) {
    if (label->FocusControl != nullptr && Showing(*label->FocusControl)) return Answer{label, label->FocusControl};
  }
  return std::nullopt;
}

// Depth first, in the order the controls were made; the place of every
// control is kept so the one after the focused control can be found.
void Collect(Control& parent, char key, const Control* focused, std::vector<Answer>& answers,
             std::size_t& afterFocused) {
  for (Control* child : parent.Children()) {
    if (child == focused) afterFocused = answers.size();
    if (AcceleratorKey(child->Caption()) == key) {
      if (std::optional<Answer> answer = AnswerOf(*child)) answers.push_back(*answer);
    }
    Collect(*child, key, focused, answers, afterFocused);
  }
}

void SelectPage(TabSheet& page) {
  page.Pages().UserSelect(page.PageIndex());
  page.Pages().SetFocus();
}

void Act(const Answer& answer) {
  if (auto* page = dynamic_cast<TabSheet*>(answer.control)) {
    SelectPage(*page);
  } else if (auto* button = dynamic_cast<Button*>(answer.control)) {
    button->Click();
  } else if (auto* check = dynamic_cast<CheckBox*>(answer.control)) {
    check->SetFocus();
    check->Click();
  } else if (auto* radio = dynamic_cast<RadioButton*>(answer.control)) {
    radio->SetFocus();
    radio->Click();
  } else {
    answer.target->SetFocus();
  }
}

void MoveFocus(const Answer& answer) {
  if (auto* page = dynamic_cast<TabSheet*>(answer.control)) {
    SelectPage(*page);
  } else {
    answer.target->SetFocus();
  }
}

}  // namespace

char AcceleratorKey(const std::string& caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;  // a shown ampersand
      continue;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(caption[i + 1])));
  }
  return '\0';
}

bool Form::DialogChar(char key, const Control* focused) {
  key = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
  if (key == '\0') return false;
  if (focused == nullptr) focused = activeControl_;
  std::vector<Answer> answers;
  std::size_t afterFocused = 0;
  Collect(*this, key, focused, answers, afterFocused);
  if (answers.empty()) return false;
  if (answers.size() == 1) {
    Act(answers.front());
    return true;
  }
  std::size_t next = afterFocused;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    if (focused != nullptr && answers[i].target == focused) next = i + 1;
  }
  MoveFocus(answers[next % answers.size()]);
  return true;
}

}  // namespace qv
