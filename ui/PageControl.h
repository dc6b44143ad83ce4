#pragma once
// Pages on top of each other, one shown at a time. The pages are the
// TabSheet children of the PageControl, in creation order. With the tabs
// hidden (the main window) the program's own buttons switch the pages.
#include <vector>

#include "ui/Control.h"

namespace qv {

class TabSheet;

class PageControl : public Control {
 public:
  using Control::Control;

  std::vector<TabSheet*> Pages() const;
  int PageCount() const;
  TabSheet& Page(int index) const;  // throws std::out_of_range

  // The page shown; null only while the control has no page. The first page
  // created becomes the active one.
  TabSheet* ActivePage() const { return active_; }
  int ActivePageIndex() const;  // -1 without pages
  // Shows page (one of this control's pages, else std::invalid_argument).
  void SetActivePage(TabSheet& page);
  void SetActivePageIndex(int index);  // throws std::out_of_range

  bool TabsVisible() const { return tabsVisible_; }
  void SetTabsVisible(bool visible);

  // The user chose a tab.
  EventHandler OnChange;
  void UserSelect(int index);

 private:
  friend class TabSheet;
  void PageAdded(TabSheet& page);
  void PageRemoved(TabSheet& page);

  TabSheet* active_ = nullptr;
  bool tabsVisible_ = true;
};

// One page; its caption is the tab's text.
class TabSheet : public Control {
 public:
  TabSheet(PageControl* pages, std::string name = {});
  ~TabSheet() override;
  PageControl& Pages() const { return *pages_; }
  int PageIndex() const;
  bool Active() const { return Parent() == pages_ && pages_->ActivePage() == this; }

 private:
  PageControl* pages_;
};

}  // namespace qv
