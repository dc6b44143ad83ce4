#pragma once
// Date and time as texts: the user's locale formats and the fixed
// "mm-dd-yyyy  hh.mm.ss" stamp that names scan logs and restore-point folders.
#include <optional>
#include <string>
#include <string_view>

#include "platform/Services.h"

namespace qv {

// Applies a Windows date or time picture ("M/d/yyyy", "h:mm:ss tt",
// "ddd, MMM d", ...) with the US English month and day names and AM/PM.
// Text in single quotes is copied as it is.
std::string FormatDateTimePicture(const LocalTime& time, std::string_view picture);

// Short date, a blank and long time as the platform's locale writes them;
// the time is left out when it is exactly midnight.
std::string LocaleDateTimeText(const LocalTime& time);

// "12-31-2011  19.05.09": every field two digits wide but the year.
std::string FileStampText(const LocalTime& time);

// Reads a date written with a date picture (the inverse of
// FormatDateTimePicture for its y, M and d fields: each run is a number, a
// two-digit year falls in 1930-2029). Empty when the text does not follow
// the picture or names no day of the calendar. The time fields are 0.
std::optional<LocalTime> ParseDatePicture(std::string_view text, std::string_view picture);

// "2026-12-31", the same whatever the user's formats.
std::string IsoDateText(const LocalTime& date);
std::optional<LocalTime> ParseIsoDate(std::string_view text);

}  // namespace qv
