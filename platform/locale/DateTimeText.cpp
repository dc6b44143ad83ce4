/*
 * Turns a LocalTime into text through a Windows-style picture, and reads a date back through one.
 * FormatDateTimePicture walks the picture run by run and hands each run of a field letter to
 * PictureField. ParseDatePicture walks picture and text in step, then checks its result by a round
 * trip through SecondsOfLocalTime and LocalTimeOfSeconds, which DayOfWeek also uses to find
 * weekdays. The locale texts take their pictures from the Locale object; the ISO and stamp texts
 * are fixed.
 */
#include "platform/locale/DateTimeText.h"

#include <cctype>
#include <cstdio>

#include "platform/locale/FixedLocale.h"
#include "platform/Platform.h"
#include "platform/locale/FixedLocale.h"

namespace qv {

namespace {
// Zero-pads to at least width digits without cutting wider numbers: Padded(7, 2) is "07", and
// Padded(2026, 2) stays "2026".
std::string Padded(int number, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, number);
  return text;
}

constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",
                                       "May",     "June",     "July",      "August",
                                       "September", "October", "November", "December"};
// Indexed by dayOfWeek with Sunday as 0, the numbering LocalTimeOfSeconds produces.
constexpr const char* kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};

// "MMM"/"ddd" give the first three letters of the name, "MMMM"/"dddd" all of it.
std::string Name(const char* name, std::size_t count) {
  const std::string text(name);
  // Only called with count 3 or more, so four or more letters give the whole name.
  return count == 3 ? text.substr(0, 3) : text;
}

// From the date itself: callers build times by hand without the weekday.
int DayOfWeek(const LocalTime& time) {
  // Rebuilds the date at midnight and converts it to seconds and back, which fills in dayOfWeek (0
  // to 6).
  return LocalTimeOfSeconds(SecondsOfLocalTime({time.year, time.month, time.day})).dayOfWeek;
}

// The replacement of one run of a picture letter (e.g. "yyyy", "h", "tt").
std::string PictureField(const LocalTime& time, char letter, std::size_t count) {
  // 0 and 12 both show as 12, and 13 shows as 1.
  const int hour12 = time.hour % 12 == 0 ? 12 : time.hour % 12;
  const int wide = count >= 2 ? 2 : 1;
  switch (letter) {
    // Three or more y give the full year padded to four; "yy" gives 2009 as "09", and "y" gives it
    // as "9".
    case 'y': return count >= 3 ? Padded(time.year, 4) : Padded(time.year % 100, count == 1 ? 1 : 2);
    case 'M':
      // A month outside 1-12 falls back to its number, so the name table is never indexed out of
      // range.
      if (count >= 3 && time.month >= 1 && time.month <= 12)
        return Name(kMonthNames[time.month - 1], count);
      return Padded(time.month, wide);
    case 'd': return count >= 3 ? Name(kDayNames[DayOfWeek(time)], count) : Padded(time.day, wide);
    case 'H': return Padded(time.hour, wide);
    case 'h': return Padded(hour12, wide);
    case 'm': return Padded(time.minute, wide);
    case 's': return Padded(time.second, wide);
    // One t gives "A" or "P", two or more give "AM" or "PM".
    case 't': return count >= 2 ? (time.hour < 12 ? "AM" : "PM") : (time.hour < 12 ? "A" : "P");
    // Not reached from FormatDateTimePicture, which only passes the letters it lists.
    default: return std::string(count, letter);
  }
}
}  // namespace

std::string FormatDateTimePicture(const LocalTime& time, std::string_view picture) {
  std::string text;
  for (std::size_t i = 0; i < picture.size();) {
    const char letter = picture[i];
    // Quoted text runs to the next quote or to the end; two quotes in a row copy nothing.
    if (letter == '\'') {
      const std::size_t end = picture.find('\'', i + 1);
      const std::size_t stop = end == std::string_view::npos ? picture.size() : end;
      text.append(picture.substr(i + 1, stop - i - 1));
      i = stop + 1;
      continue;
    }
    // Counts the run of one letter, so "yyyy" is one field of count 4.
    std::size_t count = 1;
    while (i + count < picture.size() && picture[i + count] == letter) ++count;
    if (std::string_view("yMdHhmst").find(letter) != std::string_view::npos)
      text += PictureField(time, letter, count);
    else
      text.append(count, letter);
    i += count;
  }
  return text;
}

std::string Locale::ShortDateText(const LocalTime& time) {
  return FormatDateTimePicture(time, ShortDateFormat());
}

std::string Locale::LongTimeText(const LocalTime& time) {
  return FormatDateTimePicture(time, LongTimeFormat());
}

std::string LocaleDateTimeText(const LocalTime& time) {
  Locale& locale = Platform::LocaleServices();
  std::string text = locale.ShortDateText(time);
  // Midnight counts as a date alone, so a date-only value prints no time.
  if (time.hour != 0 || time.minute != 0 || time.second != 0)
    text += " " + locale.LongTimeText(time);
  return text;
}

std::optional<LocalTime> ParseDatePicture(std::string_view text, std::string_view picture) {
  LocalTime date{0, 0, 0, 0, 0, 0, 0};
  std::size_t at = 0;
  // The date starts all zero, so a picture without M or d fails the month and day checks below.
  for (std::size_t i = 0; i < picture.size();) {
    const char letter = picture[i];
    std::size_t count = 1;
    while (i + count < picture.size() && picture[i + count] == letter) ++count;
    if (letter == '\'') {  // quoted text stands as it is
      const std::size_t end = picture.find('\'', i + 1);
      const std::size_t stop = end == std::string_view::npos ? picture.size() : end;
      const std::string_view quoted = picture.substr(i + 1, stop - i - 1);
      if (text.substr(at, quoted.size()) != quoted) return std::nullopt;
      at += quoted.size();
      i = stop + 1;
      continue;
    }
    // Any letter but y, M and d, including time letters and separators, must appear literally in
    // the text.
    if (letter != 'y' && letter != 'M' && letter != 'd') {
      if (text.substr(at, count) != picture.substr(i, count)) return std::nullopt;
      at += count;
      i += count;
      continue;
    }
    const std::size_t start = at;
    int number = 0;
    // Reads up to four digits whatever the run length, so fields need separators: "yyyyMMdd" on
    // "20111231" takes 2011, then month 1231, which fails.
    while (at < text.size() && at - start < 4 && std::isdigit(static_cast<unsigned char>(text[at]))) {
      number = number * 10 + (text[at] - '0');
      ++at;
    }
    if (at == start) return std::nullopt;
    // One or two digits pick the century: "29" is 2029, "30" is 1930, "5" is 2005; longer numbers
    // are taken as they are.
    if (letter == 'y') date.year = at - start <= 2 ? (number < 30 ? 2000 + number : 1900 + number) : number;
    if (letter == 'M') date.month = number;
    if (letter == 'd') date.day = number;
    i += count;
  }
  // Leftover text fails; the day's upper bound is left to the round trip.
  if (at != text.size() || date.month < 1 || date.month > 12 || date.day < 1) return std::nullopt;
  // A day the calendar does not have comes back as another one.
  const LocalTime checked = LocalTimeOfSeconds(SecondsOfLocalTime(date));
  // For example, 2011-02-30 normalises to 2011-03-02, which differs, so it is refused.
  if (checked.year != date.year || checked.month != date.month || checked.day != date.day) return std::nullopt;
  return checked;
}

std::string IsoDateText(const LocalTime& date) {
  return Padded(date.year, 4) + "-" + Padded(date.month, 2) + "-" + Padded(date.day, 2);
}

std::optional<LocalTime> ParseIsoDate(std::string_view text) {
  // The length check refuses short forms such as "2011-1-5" that the picture alone would accept.
  if (text.size() != 10) return std::nullopt;
  return ParseDatePicture(text, "yyyy-MM-dd");
}

// Two blanks separate date and time, and dots stand in for colons, which Windows file names cannot
// hold.
std::string FileStampText(const LocalTime& time) {
  return Padded(time.month, 2) + "-" + Padded(time.day, 2) + "-" + Padded(time.year, 4) + "  " +
         Padded(time.hour, 2) + "." + Padded(time.minute, 2) + "." + Padded(time.second, 2);
}

}  // namespace qv
