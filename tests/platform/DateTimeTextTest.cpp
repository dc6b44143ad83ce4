/*
 * Tests the date and time text helpers: formatting a LocalTime with a picture, locale text built
 * from a fake Locale installed through ScopedPlatform, fixed-width file stamps, and parsing dates
 * back with the picture they were written in, plus ISO dates.
 */
#include <gtest/gtest.h>

#include "platform/locale/DateTimeText.h"
#include "platform/Platform.h"

namespace qv {
namespace {

// Fake locale with fixed US pictures; the tests here use only its two format pictures.
class UsLocale : public Locale {
 public:
  LocalTime Now() override { return {}; }
  std::string ShortDateFormat() override { return "M/d/yyyy"; }
  std::string LongTimeFormat() override { return "h:mm:ss tt"; }
  int CompareStrings(std::string_view a, std::string_view b) override { return a.compare(b); }
};

// LocalTime fields run year, month, day, hour, minute, second. Single letters are unpadded and
// doubled letters are padded. "h" turns hour 0 into 12, "tt" gives AM or PM, quoted text is copied
// literally, and three or four letters spell day and month names.
TEST(DateTimeText, PicturesAsWindowsAppliesThem) {
  const LocalTime evening{2011, 12, 31, 19, 5, 9};
  const LocalTime morning{2026, 3, 7, 0, 4, 0};
  struct Case {
    LocalTime time;
    const char* picture;
    const char* text;
  } cases[] = {
      {evening, "M/d/yyyy", "12/31/2011"},
      {morning, "M/d/yyyy", "3/7/2026"},
      {morning, "MM/dd/yy", "03/07/26"},
      {evening, "h:mm:ss tt", "7:05:09 PM"},
      {morning, "h:mm:ss tt", "12:04:00 AM"},
      {evening, "HH:mm", "19:05"},
      {evening, "dd'th of 'MM", "31th of 12"},
      {evening, "ddd, MMM d", "Sat, Dec 31"},
      {morning, "dddd d MMMM yyyy", "Saturday 7 March 2026"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTimePicture(c.time, c.picture), c.text) << c.picture;
}

// Only exactly 00:00:00 drops the time; one second later the time is shown in the locale's long
// time picture.
TEST(DateTimeText, LocaleTextLeavesOutMidnight) {
  UsLocale locale;
  ScopedPlatform platform(PlatformServices{.locale = &locale});
  EXPECT_EQ(LocaleDateTimeText({2011, 12, 31, 19, 5, 9}), "12/31/2011 7:05:09 PM");
  EXPECT_EQ(LocaleDateTimeText({2011, 12, 31, 0, 0, 0}), "12/31/2011");
  EXPECT_EQ(LocaleDateTimeText({2011, 12, 31, 0, 0, 1}), "12/31/2011 12:00:01 AM");
}

// The stamp is MM-dd-yyyy, two blanks, then HH.mm.ss in 24-hour time, every field zero-padded.
TEST(DateTimeText, FileStampHasFixedWidthsAndTwoBlanks) {
  EXPECT_EQ(FileStampText({2011, 12, 31, 19, 5, 9}), "12-31-2011  19.05.09");
  EXPECT_EQ(FileStampText({2026, 1, 2, 3, 4, 5}), "01-02-2026  03.04.05");
}

// A two-digit year of 26 reads as 2026 but 30 as 1930. Impossible days, month 13, another
// separator, a trailing blank and empty text all yield no date. ISO input needs four-digit years
// and two-digit parts, and year 999 is written back padded.
TEST(DateTimeText, DatesReadBackWithThePictureTheyWereWrittenWith) {
  struct Case {
    const char* text;
    const char* picture;
    const char* iso;  // "" when the text names no day in that picture
  } cases[] = {
      {"12/31/2026", "M/d/yyyy", "2026-12-31"},
      {"3/7/2026", "M/d/yyyy", "2026-03-07"},
      {"07.03.26", "dd.MM.yy", "2026-03-07"},
      {"07.03.30", "dd.MM.yy", "1930-03-07"},
      {"2024-02-29", "yyyy-MM-dd", "2024-02-29"},
      {"7 of 3, 2026", "d' of 'M, yyyy", "2026-03-07"},
      {"2/29/2026", "M/d/yyyy", ""},   // not a leap year
      {"13/1/2026", "M/d/yyyy", ""},
      {"12-31-2026", "M/d/yyyy", ""},  // another separator: written with another picture
      {"31.12.2026", "M/d/yyyy", ""},
      {"12/31/2026 ", "M/d/yyyy", ""},
      {"", "M/d/yyyy", ""},
  };
  for (const Case& c : cases) {
    const std::optional<LocalTime> date = ParseDatePicture(c.text, c.picture);
    EXPECT_EQ(date ? IsoDateText(*date) : "", c.iso) << c.text << " as " << c.picture;
  }
  EXPECT_EQ(IsoDateText(*ParseIsoDate("0999-01-02")), "0999-01-02");
  EXPECT_FALSE(ParseIsoDate("2026-1-2"));
  EXPECT_FALSE(ParseIsoDate("1/2/2026"));
}

}  // namespace
}  // namespace qv
