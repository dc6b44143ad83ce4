// Clock, formats and string comparison of the user's locale over kernel32.
#include "platform/Win32Api.h"
#include "platform/ServicesWin32.h"

#include <vector>

namespace qv {

namespace {

// A text of the formatting functions, which answer with the size they need
// (terminator included) when given no buffer; "" when they fail.
template <typename Format>
std::string FormattedText(Format format) {
  // The first call passes no buffer and gets the size needed; the second call fills a buffer of
  // exactly that size.
  const int size = format(nullptr, 0);
  if (size <= 0) return "";
  std::vector<wchar_t> buffer(static_cast<std::size_t>(size));
  const int written = format(buffer.data(), size);
  if (written <= 0) return "";
  // written counts the terminator, so written - 1 drops it: "M/d/yyyy" gives 9, and 8 characters
  // are narrowed.
  return Narrow(std::wstring_view(buffer.data(), static_cast<std::size_t>(written - 1)));
}

std::string LocaleText(LCTYPE item) {
  return FormattedText([item](wchar_t* buffer, int size) {
    return GetLocaleInfoW(LOCALE_USER_DEFAULT, item, buffer, size);
  });
}

SYSTEMTIME SystemTimeOf(const LocalTime& time) {
  // Fields that are not copied, such as wDayOfWeek and wMilliseconds, stay 0 from the value
  // initialisation.
  SYSTEMTIME system{};
  system.wYear = static_cast<WORD>(time.year);
  system.wMonth = static_cast<WORD>(time.month);
  system.wDay = static_cast<WORD>(time.day);
  system.wHour = static_cast<WORD>(time.hour);
  system.wMinute = static_cast<WORD>(time.minute);
  system.wSecond = static_cast<WORD>(time.second);
  return system;
}

}  // namespace

LocalTime Win32Locale::Now() {
  SYSTEMTIME time;
  GetLocalTime(&time);
  return LocalTime{time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond,
                   time.wDayOfWeek};
}

std::string Win32Locale::ShortDateFormat() { return LocaleText(LOCALE_SSHORTDATE); }

std::string Win32Locale::LongTimeFormat() { return LocaleText(LOCALE_STIMEFORMAT); }

std::string Win32Locale::ShortDateText(const LocalTime& time) {
  const SYSTEMTIME system = SystemTimeOf(time);
  const std::string text = FormattedText([&](wchar_t* buffer, int size) {
    return GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &system, nullptr, buffer,
                           size, nullptr);
  });
  // An empty text means the Win32 call failed, so the base Locale's formatting is used instead.
  return text.empty() ? Locale::ShortDateText(time) : text;
}

std::string Win32Locale::LongTimeText(const LocalTime& time) {
  const SYSTEMTIME system = SystemTimeOf(time);
  const std::string text = FormattedText([&](wchar_t* buffer, int size) {
    return GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &system, nullptr, buffer, size);
  });
  // As for the date: a failed call falls back to the base Locale's text.
  return text.empty() ? Locale::LongTimeText(time) : text;
}

int Win32Locale::CompareStrings(std::string_view a, std::string_view b) {
  const std::wstring x = Wide(a);
  const std::wstring y = Wide(b);
  // The lengths are given explicitly, so the strings are compared in full without relying on
  // terminators.
  const int result = CompareStringW(LOCALE_USER_DEFAULT, 0, x.data(), static_cast<int>(x.size()),
                                    y.data(), static_cast<int>(y.size()));
  if (result == 0) return CompareRegistryNames(a, b);  // the locale cannot compare them
  // CompareStringW gives CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN (1, 2, 3), so subtracting
  // CSTR_EQUAL yields -1, 0 or 1.
  return result - CSTR_EQUAL;
}

}  // namespace qv
