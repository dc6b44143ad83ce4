// Clock, formats and string comparison of the user's locale over kernel32.
#include "platform/Win32Api.h"
#include "platform/ServicesWin32.h"

#include <vector>

namespace qv {

namespace {

std::string LocaleText(LCTYPE item) {
  const int size = GetLocaleInfoW(LOCALE_USER_DEFAULT, item, nullptr, 0);
  if (size <= 0) return "";
  std::vector<wchar_t> buffer(static_cast<std::size_t>(size));
  const int written = GetLocaleInfoW(LOCALE_USER_DEFAULT, item, buffer.data(), size);
  if (written <= 0) return "";
  return Narrow(std::wstring_view(buffer.data(), static_cast<std::size_t>(written - 1)));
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

int Win32Locale::CompareStrings(std::string_view a, std::string_view b) {
  const std::wstring x = Wide(a);
  const std::wstring y = Wide(b);
  const int result = CompareStringW(LOCALE_USER_DEFAULT, 0, x.data(), static_cast<int>(x.size()),
                                    y.data(), static_cast<int>(y.size()));
  if (result == 0) return CompareRegistryNames(a, b);  // the locale cannot compare them
  return result - CSTR_EQUAL;
}

}  // namespace qv
