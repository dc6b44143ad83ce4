#pragma once
// A Locale with the formats of a US English Windows and a clock that tests
// and the command-line driver can set. Until set, Now() is the host's local
// time.
#include <mutex>
#include <optional>
#include <string>

#include "platform/Services.h"

namespace qv {

class FixedLocale : public Locale {
 public:
  // Fixes the clock at time; its day of the week is derived from the date.
  void SetNow(const LocalTime& time);
  // Moves a set clock on (or back, with a negative count) by whole seconds;
  // starts from the host's time when none was set.
  void AdvanceSeconds(long long seconds);

  LocalTime Now() override;
  std::string ShortDateFormat() override;
  // As the user changes the format in the control panel.
  void SetShortDateFormat(std::string picture);
  std::string LongTimeFormat() override { return "h:mm:ss tt"; }
  // As CompareString with the US English locale for ASCII: letters without
  // regard to case first, then lower case before upper case; punctuation
  // before digits before letters. The word-sort rule that weighs "-" and "'"
  // less than other characters is not followed: they sort as punctuation.
  // Characters beyond ASCII sort after letters by code point.
  int CompareStrings(std::string_view a, std::string_view b) override;

 private:
  std::mutex mutex_;
  std::optional<LocalTime> now_;
  std::string shortDateFormat_ = "M/d/yyyy";
};

// Seconds since 1970-01-01 00:00:00 of a calendar time, and back.
long long SecondsOfLocalTime(const LocalTime& time);
LocalTime LocalTimeOfSeconds(long long seconds);

}  // namespace qv
