/*
 * These tests pin FixedLocale's results. String comparison is checked in both argument orders
 * against fixed expected signs, and the date and time formats are US English. The clock stays at
 * the moment SetNow gives and moves only through AdvanceSeconds, carrying across year ends and
 * leap days. Without SetNow, Now reads the host's clock.
 */
#include <gtest/gtest.h>

#include "platform/locale/FixedLocale.h"

namespace qv {
namespace {

// Reduces any comparison result to -1, 0 or 1, so only its sign is tested. For example, -7 gives 0
// - 1 = -1.
int Sign(int n) { return (n > 0) - (n < 0); }

// Case is ignored first ("apple" before "Banana"), and only on a tie does lower case come first
// ("a" before "A"). Space, punctuation and digits come before letters, '_' comes before 'Z' as
// well as 'a', a prefix comes before its extension, and the non-ASCII letter comes after z.
TEST(FixedLocale, ComparesAsWindowsSortsForAscii) {
  FixedLocale locale;
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"COM/ActiveX", "com/activex", 1},
      {"apple", "Banana", -1},
      {"Banana", "apple", 1},
      {"a", "A", -1},
      {"Abc", "abd", -1},
      {"abc", "abc", 0},
      {"ab", "abc", -1},
      {"_x", "a", -1},
      {"9", "a", -1},
      {"Z", "_", 1},
      {" x", "!x", -1},
      {"File Extensions", "Firewall settings", -1},
      {"Shared DLLs", "Shared Folder", -1},
      {"", "a", -1},
      {"\xC3\xA9", "z", 1},
  };
  // Each pair is also checked reversed, so the comparison must be antisymmetric, and equal strings
  // must give 0 both ways.
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(locale.CompareStrings(c.a, c.b)), c.order) << c.a << " vs " << c.b;
    EXPECT_EQ(Sign(locale.CompareStrings(c.b, c.a)), -c.order) << c.b << " vs " << c.a;
  }
}

TEST(FixedLocale, FormatsAreUsEnglish) {
  FixedLocale locale;
  EXPECT_EQ(locale.ShortDateFormat(), "M/d/yyyy");
  EXPECT_EQ(locale.LongTimeFormat(), "h:mm:ss tt");
}

// The weekday numbers count Sunday as 0, so the first moment checked is a Tuesday, 2. A second
// read still gives 9 seconds, so the clock does not run between calls.
TEST(FixedLocale, ClockStaysWhereSetAndMovesOnAcrossCalendarBoundaries) {
  FixedLocale locale;
  locale.SetNow({2011, 5, 17, 14, 3, 9});
  LocalTime now = locale.Now();
  EXPECT_EQ(now.dayOfWeek, 2) << "a Tuesday";
  EXPECT_EQ(locale.Now().second, 9) << "does not run by itself";

  locale.SetNow({2011, 12, 31, 23, 59, 59});
  // One second past the last second of a year carries through every field at once, into the first
  // instant of the next year, which is a Sunday.
  locale.AdvanceSeconds(1);
  now = locale.Now();
  EXPECT_EQ((std::vector<int>{now.year, now.month, now.day, now.hour, now.minute, now.second}),
            (std::vector<int>{2012, 1, 1, 0, 0, 0}));
  EXPECT_EQ(now.dayOfWeek, 0) << "a Sunday";

  locale.SetNow({2012, 3, 1, 0, 0, 30});
  // Sixty seconds back from half a minute past midnight on the first of March land on 29 February,
  // because that year is a leap year.
  locale.AdvanceSeconds(-60);
  now = locale.Now();
  EXPECT_EQ((std::vector<int>{now.month, now.day, now.hour, now.minute, now.second}),
            (std::vector<int>{2, 29, 23, 59, 30}))
      << "leap day";
}

// Only loose bounds are checked, since the host's time is not fixed.
TEST(FixedLocale, UnsetClockIsTheHostsTime) {
  FixedLocale locale;
  const LocalTime now = locale.Now();
  EXPECT_GE(now.year, 2024);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
}

}  // namespace
}  // namespace qv
