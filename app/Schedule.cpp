/*
 * Reads and writes the single stored schedule under the schedule key in the current user's
 * registry and decides when it is due. Times are kept as 12-hour text, and days both as short-date
 * text and as ISO text. Every write replaces all five values and removes the last-fired date,
 * which RecordScheduleFired puts back after a daily schedule fires.
 */
#include "app/Schedule.h"

#include <charconv>

#include "platform/Platform.h"
#include "platform/locale/DateTimeText.h"
#include "platform/registry/uRegistry.h"
#include "settings/SettingsKeys.h"

namespace qv {

namespace {
// A whole decimal number and nothing else.
std::optional<int> Number(std::string_view text) {
  int number = 0;
  // from_chars takes no leading blank or plus sign, and the end check rejects anything left over,
  // so "7" gives 7 while "7 " and "7a" give nothing.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

int MinuteOfDay(const LocalTime& time) { return time.hour * 60 + time.minute; }

bool OpenScheduleKey(RegistryAccessor& key, bool create) {
  key.SetRoot(RootKey::CurrentUser);
  return key.Open(kScheduleKey, create);
}

void WriteSchedule(std::string_view type, std::string_view day, std::string_view dayIso, std::string_view daily,
                   std::string_view action) {
  RegistryAccessor key(FullAccess);
  // Opened with creation allowed, and all five values are rewritten, so nothing of a previous
  // schedule remains.
  OpenScheduleKey(key, true);
  key.WriteText(kScheduleDailyValue, daily);
  key.WriteText(kScheduleDayValue, day);
  key.WriteText(kScheduleDayIsoValue, dayIso);
  key.WriteText(kScheduleTypeValue, type);
  key.WriteText(kScheduleActionValue, action);
  // A new schedule has not fired yet.
  key.RemoveValue(kScheduleLastFiredValue);
}
}  // namespace

// Month and day each take two decimal digits below the year, so month 4 day 9 adds 409, and a
// later day always gives a larger number.
int DateNumber(const LocalTime& time) { return time.year * 10000 + time.month * 100 + time.day; }

std::string ScheduleTimeText(int hour, int minute) {
  if (hour <= 12) return std::to_string(hour) + ":" + std::to_string(minute) + " AM";
  return std::to_string(hour - 12) + ":" + std::to_string(minute) + " PM";
}

std::optional<ScheduleTime> ParseScheduleTime(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::optional<int> hour = Number(text.substr(0, colon));
  const std::string_view rest = text.substr(colon + 1);
  // The minute ends at the first blank: "1:45 PM" gives hour "1" and minute "45", and the PM below
  // makes the hour 13.
  const std::optional<int> minute = Number(rest.substr(0, rest.find(' ')));
  if (!hour || !minute) return std::nullopt;
  if (text.find("PM") != std::string_view::npos) *hour += 12;
  if (*hour < 0 || *hour > 23 || *minute < 0 || *minute > 59) return std::nullopt;
  return ScheduleTime{*hour, *minute};
}

std::optional<LocalTime> StoredSchedule::Day() const {
  // The ISO text is tried first because it does not depend on the short date format, which may
  // have changed since the day was stored.
  if (std::optional<LocalTime> iso = ParseIsoDate(dayIso)) return iso;
  return ParseDatePicture(day, Platform::LocaleServices().ShortDateFormat());
}

std::optional<StoredSchedule> ReadSchedule() {
  RegistryAccessor key(FullAccess);
  if (!OpenScheduleKey(key, false)) return std::nullopt;
  try {
    return StoredSchedule{key.ReadText(kScheduleTypeValue),  key.ReadText(kScheduleDayValue),
                          key.ReadText(kScheduleDayIsoValue), key.ReadText(kScheduleDailyValue),
                          key.ReadText(kScheduleActionValue), key.ReadText(kScheduleLastFiredValue)};
  } catch (const RegistryError&) {
    // Values of another type: no schedule this program can follow.
    return std::nullopt;
  }
}

void WriteDailySchedule(ScheduleTime time, std::string_view action) {
  WriteSchedule(kDailySchedule, "", "", ScheduleTimeText(time.hour, time.minute), action);
}

void WriteDaySchedule(const LocalTime& day, std::string_view action) {
  WriteSchedule(kDateSchedule, FormatDateTimePicture(day, Platform::LocaleServices().ShortDateFormat()),
                IsoDateText(day), "", action);
}

void DisableSchedule() {
  RegistryAccessor key(FullAccess);
  key.SetRoot(RootKey::CurrentUser);
  key.RemoveKey(kScheduleKey);
}

void RecordScheduleFired(const LocalTime& today) {
  RegistryAccessor key(FullAccess);
  // Writes only into an existing key, so recording a firing never recreates a deleted schedule.
  if (OpenScheduleKey(key, false)) key.WriteText(kScheduleLastFiredValue, IsoDateText(today));
}

bool ScheduleDue(const StoredSchedule& schedule, const LocalTime& now, const LocalTime& watchedSince) {
  if (schedule.type == kDateSchedule) {
    const std::optional<LocalTime> day = schedule.Day();
    // Due from its day on, but only when that day is not before the watch began; a day that had
    // already passed never fires.
    return day && DateNumber(now) >= DateNumber(*day) && DateNumber(*day) >= DateNumber(watchedSince);
  }
  const std::optional<ScheduleTime> time = schedule.Time();
  if (!time) return false;
  const std::optional<LocalTime> fired = ParseIsoDate(schedule.lastFired);
  // Already fired today, by this or another running copy: not due again until tomorrow.
  if (fired && DateNumber(*fired) == DateNumber(now)) return false;
  const int due = time->hour * 60 + time->minute;
  if (MinuteOfDay(now) < due) return false;
  // Example with due 7:00 (420): watching since 6:50 today (410) fires at 7:00; watching since
  // 7:10 today (430) waits, and fires the next day at 7:00, because the watch then began on an
  // earlier day.
  return DateNumber(watchedSince) < DateNumber(now) || MinuteOfDay(watchedSince) <= due;
}

}  // namespace qv
