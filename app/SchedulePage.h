#pragma once
// The Schedule page of the main window: one scheduled action (a registry
// backup or a scan) for a day or for a time of day, stored in the settings
// store, and the timer that fires it. Setting a schedule also registers the
// program to start at logon ("/AutoStart"), so that it is there to fire it.
// A due action waits while something of ours is under way (a scan, a
// repair, a backup or restore, a modal dialog or message box) and fires at
// the first free tick.
#include <functional>

#include "app/Schedule.h"
#include "ui/StdControls.h"
#include "ui/Timer.h"

namespace qv {

class SchedulePage {
 public:
  // page: the tab sheet the controls are placed on.
  explicit SchedulePage(Control& page);

  CheckBox chkEnableScheduler;
  Panel pnlScheduler;
  RadioButton radDaily;
  Label lblHour;
  ComboBox cbHour;
  Label lblMinute;
  ComboBox cbMinute;
  RadioButton radDay;
  DatePicker DTPicker;
  Label lblAction;
  ComboBox cbAction;
  Button btnScheduleOK;
  Timer tmrSchedule;

  // Wired by the main window. Busy: an operation of the program runs (the
  // schedule waits); the actions do what the user's clicks would.
  std::function<bool()> Busy;
  std::function<void()> OnScanAction;
  std::function<void()> OnBackupAction;

  // At the main window's creation: starts the timer and fills the page from
  // the stored schedule. A schedule that cannot be read is shown as not set.
  void LoadSchedule();
  // "&OK": stores the schedule and the autostart value. A day in the past is
  // refused with a message.
  void SaveSchedule();
  void chkEnableSchedulerClick();
  // tmrSchedule's tick: fires the stored schedule when it is due and nothing
  // of ours is under way.
  void CheckSchedule();

 private:
  void LayOut();
  bool SomethingUnderWay() const;

  // Since when this program watches the stored schedule (minutes count).
  LocalTime watchedSince_;
};

}  // namespace qv
