#pragma once
// The one scheduled action (a registry backup or a scan) as the settings
// store keeps it, and the rules that say when it is due. A "Date" schedule
// fires once, on its day; a "Daily" one at its time on every day the
// program runs at that time. The Schedule page shows and fires it.
#include <optional>
#include <string>
#include <string_view>

#include "platform/Services.h"

namespace qv {

inline constexpr std::string_view kDateSchedule = "Date";
inline constexpr std::string_view kDailySchedule = "Daily";
inline constexpr std::string_view kBackupAction = "Backup Registry";
inline constexpr std::string_view kScanAction = "Scan Registry";

struct ScheduleTime {
  int hour = 0;
  int minute = 0;
  friend bool operator==(const ScheduleTime&, const ScheduleTime&) = default;
};

// "7:0 AM", "12:30 AM", "1:45 PM": the hour (less 12 after noon, so 12 stays
// AM), ":", the minute, no leading zeros. Stored schedules rely on this text.
std::string ScheduleTimeText(int hour, int minute);
// The time a stored text names: the number before the first ":" (plus 12
// when the text holds "PM") and the one after it up to the first blank.
// Empty when they are not numbers of an hour and a minute.
std::optional<ScheduleTime> ParseScheduleTime(std::string_view text);

struct StoredSchedule {
  std::string type;  // "Date", "Daily"; any other is shown as a day and tested as a time
  std::string day;   // in the short date format of the day it was stored
  std::string dayIso;
  std::string daily;  // ScheduleTimeText
  std::string action;
  std::string lastFired;  // yyyy-mm-dd

  // The day of a day schedule: "Day ISO", else "Day" read in the short date
  // format of the moment; empty when neither is a date.
  std::optional<LocalTime> Day() const;
  std::optional<ScheduleTime> Time() const { return ParseScheduleTime(daily); }
  bool BacksUp() const { return action == kBackupAction; }
};

// The stored schedule; empty when there is none (or it cannot be read).
std::optional<StoredSchedule> ReadSchedule();
// Replace the stored schedule (the key is created when missing).
void WriteDailySchedule(ScheduleTime time, std::string_view action);
void WriteDaySchedule(const LocalTime& day, std::string_view action);
// Deletes the schedule's key.
void DisableSchedule();
// A "Daily" schedule fired today: a second program running does not fire it again.
void RecordScheduleFired(const LocalTime& today);

// yyyymmdd as a number, for comparing days.
int DateNumber(const LocalTime& time);

// Whether the schedule is due at now, for a program that has been watching
// it since watchedSince (its start, or the OK that stored the schedule): a
// day schedule from the start of its day on, a time schedule from its time
// on until the end of that day, unless it fired that day. Only moments that
// came while the program watched count: a day or time that had passed
// before waits for the next one.
bool ScheduleDue(const StoredSchedule& schedule, const LocalTime& now, const LocalTime& watchedSince);

}  // namespace qv
