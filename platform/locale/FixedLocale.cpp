/*
 * Converts between calendar dates and seconds counted from 1970-01-01 with no time zone, and
 * implements a locale whose clock and short date picture can be set. Dates go to days with
 * DaysFromCivil and back with CivilFromDays, with whole days split off by FloorDivide; a round
 * trip through both normalises a date. The clock and picture sit behind mutex_, and the clock
 * follows the host until SetNow or AdvanceSeconds pins it. CompareStrings sorts UTF-16 units by a
 * primary weight, then by length, then by case.
 */
#include "platform/locale/FixedLocale.h"

#include <ctime>

#include "platform/text/TextEncoding.h"

namespace qv {

namespace {

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
long long DaysFromCivil(long long year, int month, int day) {
  // Years are counted from March, so a leap day falls at the end of its year; January and February
  // belong to the year before.
  year -= month <= 2 ? 1 : 0;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long yearOfEra = year - era * 400;
  // Day of the year counted from March 1: March gives 0, January gives 306.
  const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 1970-01-01 becomes year 1969, era 4, day of era 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(long long days, int& year, int& month, int& day) {
  days += 719468;
  // Floors the era for days before year 0.
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long mp = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// Rounds toward minus infinity: -1 second gives day -1, so it reads as 1969-12-31 23:59:59.
long long FloorDivide(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

LocalTime HostNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
#ifdef _WIN32
  localtime_s(&parts, &now);
#else
  localtime_r(&now, &parts);
#endif
  LocalTime time;
  time.year = parts.tm_year + 1900;
  time.month = parts.tm_mon + 1;
  time.day = parts.tm_mday;
  time.hour = parts.tm_hour;
  time.minute = parts.tm_min;
  time.second = parts.tm_sec;
  time.dayOfWeek = parts.tm_wday;
  return time;
}

// Primary weight of a UTF-16 unit: control characters, then punctuation in
// the order Windows sorts it, digits, letters (case folded), the rest.
int PrimaryWeight(char16_t c) {
  static constexpr std::string_view kPunctuation =
      "'- !\"#$%&()*,./:;?@[\\]^_`{|}~+<=>";
  if (c < 0x20 || c == 0x7F) return c == 0x7F ? 0x1F : c;
  if (c < 0x80) {
    const std::size_t punctuation = kPunctuation.find(static_cast<char>(c));
    // Punctuation weighs below digits, digits below letters, and both cases of a letter weigh the
    // same.
    if (punctuation != std::string_view::npos) return 0x100 + static_cast<int>(punctuation);
    if (c >= '0' && c <= '9') return 0x200 + (c - '0');
    if (c >= 'a' && c <= 'z') return 0x300 + (c - 'a');
    if (c >= 'A' && c <= 'Z') return 0x300 + (c - 'A');
  }
  // Every printable ASCII unit is placed above, so only units from 0x80 reach here, and they sort
  // after all of them.
  return 0x1000 + c;
}

}  // namespace

long long SecondsOfLocalTime(const LocalTime& time) {
  return DaysFromCivil(time.year, time.month, time.day) * 86400LL + time.hour * 3600LL +
         time.minute * 60LL + time.second;
}

LocalTime LocalTimeOfSeconds(long long seconds) {
  const long long days = FloorDivide(seconds, 86400);
  const long long inDay = seconds - days * 86400;
  LocalTime time;
  CivilFromDays(days, time.year, time.month, time.day);
  time.hour = static_cast<int>(inDay / 3600);
  time.minute = static_cast<int>(inDay / 60 % 60);
  time.second = static_cast<int>(inDay % 60);
  // days % 7 lies in -6..6; adding 11 keeps it non-negative and shifts day 0 to 4.
  time.dayOfWeek = static_cast<int>((days % 7 + 11) % 7);  // 1970-01-01 was a Thursday
  return time;
}

void FixedLocale::SetNow(const LocalTime& time) {
  std::lock_guard lock(mutex_);
  // The round trip fills dayOfWeek and rolls over fields that are out of range, e.g. hour 25
  // becomes 1:00 the next day.
  now_ = LocalTimeOfSeconds(SecondsOfLocalTime(time));
}

void FixedLocale::AdvanceSeconds(long long seconds) {
  std::lock_guard lock(mutex_);
  // Without a pinned time the step starts from the host clock, and the result stays pinned from
  // then on.
  const LocalTime from = now_ ? *now_ : HostNow();
  now_ = LocalTimeOfSeconds(SecondsOfLocalTime(from) + seconds);
}

std::string FixedLocale::ShortDateFormat() {
  std::lock_guard lock(mutex_);
  return shortDateFormat_;
}

void FixedLocale::SetShortDateFormat(std::string picture) {
  std::lock_guard lock(mutex_);
  shortDateFormat_ = std::move(picture);
}

LocalTime FixedLocale::Now() {
  std::lock_guard lock(mutex_);
  return now_ ? *now_ : HostNow();
}

int FixedLocale::CompareStrings(std::string_view a, std::string_view b) {
  const std::u16string x = Utf8ToUtf16(a);
  const std::u16string y = Utf8ToUtf16(b);
  const std::size_t n = x.size() < y.size() ? x.size() : y.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int wx = PrimaryWeight(x[i]);
    const int wy = PrimaryWeight(y[i]);
    if (wx != wy) return wx < wy ? -1 : 1;
  }
  // Once the common part weighs equal, a shorter string sorts first, before case counts: "ab"
  // sorts before "ABC".
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  // Reached only for equal lengths and weights; the first differing unit decides, with a
  // lower-case letter first: "abc" sorts before "Abc".
  for (std::size_t i = 0; i < n; ++i) {
    if (x[i] == y[i]) continue;
    const bool xLower = x[i] >= 'a' && x[i] <= 'z';
    return xLower ? -1 : 1;  // same letter, other case: lower case first
  }
  return 0;
}

}  // namespace qv
