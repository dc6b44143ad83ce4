/*
 * Manages stacked pages without a list of its own: the pages are found on each call by scanning
 * the control's children for TabSheet objects, and only the active page is stored. A TabSheet
 * announces itself from its constructor through PageAdded and from its destructor through
 * PageRemoved. Together these keep active_ pointing at a live page.
 */
#include "ui/PageControl.h"

#include <stdexcept>

namespace qv {

std::vector<TabSheet*> PageControl::Pages() const {
  std::vector<TabSheet*> pages;
  for (Control* child : Children()) {
    if (auto* page = dynamic_cast<TabSheet*>(child)) pages.push_back(page);
  }
  return pages;
}

// Builds the whole page vector on each call.
int PageControl::PageCount() const { return static_cast<int>(Pages().size()); }

TabSheet& PageControl::Page(int index) const {
  const std::vector<TabSheet*> pages = Pages();
  if (index < 0 || index >= static_cast<int>(pages.size())) {
    throw std::out_of_range(Name() + ": page " + std::to_string(index) + " of " +
                            std::to_string(pages.size()));
  }
  return *pages[static_cast<std::size_t>(index)];
}

int PageControl::ActivePageIndex() const { return active_ == nullptr ? -1 : active_->PageIndex(); }

void PageControl::SetActivePage(TabSheet& page) {
  if (&page.Pages() != this) throw std::invalid_argument(page.Name() + " is not a page of " + Name());
  if (active_ == &page) return;
  active_ = &page;
  Notify(Change::Selection);
}

void PageControl::SetActivePageIndex(int index) { SetActivePage(Page(index)); }

void PageControl::SetTabsVisible(bool visible) {
  if (tabsVisible_ == visible) return;
  tabsVisible_ = visible;
  Notify(Change::State);
}

void PageControl::UserSelect(int index) {
  TabSheet* before = active_;
  SetActivePageIndex(index);
  // Choosing the tab that is already shown runs no handler.
  if (before != active_ && OnChange) OnChange();
}

void PageControl::PageAdded(TabSheet& page) {
  Notify(Change::Items);
  // The Items notice comes before the Selection notice for the first page.
  if (active_ == nullptr) SetActivePage(page);
}

void PageControl::PageRemoved(TabSheet& page) {
  // Called from the page's destructor, while it is still a child.
  if (active_ == &page) {
    active_ = nullptr;
    // The first remaining page in child order takes over; if there is none, active_ stays null.
    for (TabSheet* other : Pages()) {
      if (other != &page) {
        active_ = other;
        break;
      }
    }
  }
  Notify(Change::Items);
}

TabSheet::TabSheet(PageControl* pages, std::string name) : Control(pages, std::move(name)), pages_(pages) {
  if (pages_ == nullptr) throw std::invalid_argument("a page needs its page control");
  pages_->PageAdded(*this);
}

TabSheet::~TabSheet() {
  // A page that is no longer a child of its control sends nothing.
  if (pages_ != nullptr && Parent() == pages_) pages_->PageRemoved(*this);
}

int TabSheet::PageIndex() const {
  const std::vector<TabSheet*> pages = pages_->Pages();
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i] == this) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace qv
