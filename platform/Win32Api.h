#pragma once
// <windows.h> for the Win32 implementations, with the text conversions of the
// Win32 boundary and the owners of what the API hands out (Win32Owned.h).
// Windows builds only.
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/Win32Owned.h"
#include "platform/text/TextEncoding.h"

namespace qv {

inline std::wstring Wide(std::string_view text) {
  const std::u16string wide = Utf8ToUtf16(text);
  return std::wstring(wide.begin(), wide.end());
}

inline std::string Narrow(std::wstring_view text) {
  return Utf16ToUtf8(std::u16string(text.begin(), text.end()));
}

// A Windows API text argument: false when the text holds a zero character,
// which the API would take as its end and so name something else.
inline bool IsApiText(std::string_view text) { return text.find('\0') == std::string_view::npos; }

}  // namespace qv
