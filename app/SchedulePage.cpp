/*
 * Runs the Schedule page: its controls choose a daily time or a single day and an action,
 * SaveSchedule stores them, and a one-second timer calls CheckSchedule. Each tick reads the stored
 * schedule afresh and, when ScheduleDue says so, calls the main window's scan or backup callback.
 * watchedSince_ is reset whenever the page loads or saves, so only later moments count. Firing
 * first deletes a day schedule or records a daily one as fired, and only then runs the action.
 */
#include "app/SchedulePage.h"

#include <stdexcept>

#include "platform/Platform.h"
#include "settings/Settings.h"
#include "ui/Application.h"

namespace qv {

namespace {
constexpr std::string_view kDayPassedText =
    "The day of the schedule has passed. Please choose today or a later day.";

// Items "0" to count-1, so each item's index equals its number and hours and minutes can be set
// and read as indices.
std::vector<std::string> Numbers(int count) {
  std::vector<std::string> items;
  for (int number = 0; number < count; ++number) items.push_back(std::to_string(number));
  return items;
}

LocalTime Now() { return Platform::LocaleServices().Now(); }

// The schedule timer ticks again however the check ends.
class TimerPause {
 public:
  // Stops the timer for the whole check, so no tick re-enters CheckSchedule while the action or
  // its message boxes process messages; the destructor restarts it on every way out, exceptions
  // included.
  explicit TimerPause(Timer& timer) : timer_(timer) { timer_.SetTimerEnabled(false); }
  ~TimerPause() { timer_.SetTimerEnabled(true); }
  TimerPause(const TimerPause&) = delete;
  TimerPause& operator=(const TimerPause&) = delete;

 private:
  Timer& timer_;
};
}  // namespace

SchedulePage::SchedulePage(Control& page)
    : chkEnableScheduler(&page, "chkEnableScheduler"),
      pnlScheduler(&page, "pnlScheduler"),
      radDaily(&pnlScheduler, "radDaily"),
      lblHour(&pnlScheduler, "lblHour"),
      cbHour(&pnlScheduler, "cbHour"),
      lblMinute(&pnlScheduler, "lblMinute"),
      cbMinute(&pnlScheduler, "cbMinute"),
      radDay(&pnlScheduler, "radDay"),
      DTPicker(&pnlScheduler, "DTPicker"),
      lblAction(&pnlScheduler, "lblAction"),
      cbAction(&pnlScheduler, "cbAction"),
      btnScheduleOK(&pnlScheduler, "btnScheduleOK"),
      tmrSchedule(&page, "tmrSchedule"),
      watchedSince_(Now()) {
  chkEnableScheduler.SetCaption("Enable Scheduler");
  pnlScheduler.SetEnabled(false);
  radDaily.SetCaption("Start action daily at time:");
  lblHour.SetCaption("Hour:");
  cbHour.SetItems(Numbers(24));
  // Shown until a schedule is loaded: 7:00, day mode, today and the backup action.
  cbHour.SetItemIndex(7);
  lblMinute.SetCaption("Minute:");
  cbMinute.SetItems(Numbers(60));
  cbMinute.SetItemIndex(0);
  radDay.SetCaption("Start action at day:");
  radDay.SetChecked(true);
  DTPicker.SetDate(Now());
  lblAction.SetCaption("&Action start when fire:");
  cbAction.SetItems({std::string(kBackupAction), std::string(kScanAction)});
  cbAction.SetItemIndex(0);
  btnScheduleOK.SetCaption("&OK");
  tmrSchedule.SetInterval(1000);
  chkEnableScheduler.OnClick = [this] { chkEnableSchedulerClick(); };
  btnScheduleOK.OnClick = [this] { SaveSchedule(); };
  tmrSchedule.OnTimer = [this] { CheckSchedule(); };
  LayOut();
}

void SchedulePage::LayOut() {
  chkEnableScheduler.SetBounds(12, 12, 200, 20);
  pnlScheduler.SetBounds(4, 40, 455, 250);
  radDaily.SetBounds(8, 8, 230, 20);
  lblHour.SetBounds(28, 38, 40, 18);
  cbHour.SetBounds(72, 35, 60, 22);
  lblMinute.SetBounds(150, 38, 50, 18);
  cbMinute.SetBounds(204, 35, 60, 22);
  radDay.SetBounds(8, 76, 230, 20);
  DTPicker.SetBounds(28, 102, 160, 22);
  lblAction.SetBounds(8, 148, 150, 18);
  cbAction.SetBounds(162, 145, 160, 22);
  btnScheduleOK.SetBounds(8, 200, 90, 25);
}

void SchedulePage::LoadSchedule() {
  // The timer starts whatever is stored; with no schedule, each tick finds nothing to do.
  tmrSchedule.SetTimerEnabled(true);
  watchedSince_ = Now();
  const std::optional<StoredSchedule> stored = ReadSchedule();
  if (!stored) return;
  // Read everything first: a schedule that cannot be read leaves the page
  // as it was, shown as not set.
  if (stored->type == kDailySchedule) {
    const std::optional<ScheduleTime> time = stored->Time();
    if (!time) return;
    radDaily.SetChecked(true);
    cbHour.SetItemIndex(time->hour);
    cbMinute.SetItemIndex(time->minute);
  } else {
    const std::optional<LocalTime> day = stored->Day();
    if (!day) return;
    try {
      DTPicker.SetDate(*day);
    } catch (const std::invalid_argument&) {
      return;  // a year the date box does not hold
    }
    radDay.SetChecked(true);
  }
  chkEnableScheduler.SetChecked(true);
  pnlScheduler.SetEnabled(true);
  // Item 0 is the backup action and item 1 the scan, as filled in the constructor.
  cbAction.SetItemIndex(stored->BacksUp() ? 0 : 1);
}

void SchedulePage::SaveSchedule() {
  const LocalTime now = Now();
  // Only days are compared, so today is accepted.
  if (radDay.Checked() && DateNumber(DTPicker.Date()) < DateNumber(now)) {
    Application& app = Application::Current();
    app.MessageBox(std::string(kDayPassedText), app.Title(), MessageKind::Warning, MessageButtons::Ok);
    return;
  }
  if (radDaily.Checked()) {
    WriteDailySchedule(ScheduleTime{cbHour.ItemIndex(), cbMinute.ItemIndex()}, cbAction.SelectedText());
  } else {
    WriteDaySchedule(DTPicker.Date(), cbAction.SelectedText());
  }
  SetAutoStart(true);
  // The timer follows the checkbox, and the watch restarts at the press, so a daily time that has
  // already passed today waits for tomorrow.
  tmrSchedule.SetTimerEnabled(chkEnableScheduler.Checked());
  watchedSince_ = now;
}

void SchedulePage::chkEnableSchedulerClick() {
  pnlScheduler.SetEnabled(chkEnableScheduler.Checked());
  // Ticking the box stores nothing; only OK writes a schedule.
  if (!chkEnableScheduler.Checked()) DisableSchedule();
}

bool SchedulePage::SomethingUnderWay() const {
  // Inside another handler's message processing: a scan that pumps, a
  // modal form or a message box of ours.
  if (Application::Current().HandlersRunning() > 1) return true;
  // Busy may be unset; then only nested handlers hold the schedule back.
  return Busy && Busy();
}

void SchedulePage::CheckSchedule() {
  TimerPause pause(tmrSchedule);
  if (SomethingUnderWay()) return;
  const std::optional<StoredSchedule> stored = ReadSchedule();
  if (!stored) return;
  const LocalTime now = Now();
  if (!ScheduleDue(*stored, now, watchedSince_)) return;
  // Any stored action other than the backup text runs the scan.
  const std::function<void()>& action = stored->BacksUp() ? OnBackupAction : OnScanAction;
  if (!action) return;  // the program cannot do it (yet): the schedule stays
  // Before the action: a second copy of the program, or the next tick, does
  // not fire it again.
  if (stored->type == kDateSchedule) {
    // A day schedule fires once, so its key is deleted; a daily one stays and is marked with
    // today's date.
    DisableSchedule();
  } else {
    RecordScheduleFired(now);
  }
  action();
}

}  // namespace qv
