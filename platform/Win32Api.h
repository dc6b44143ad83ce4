#pragma once
// <windows.h> for the Win32 implementations, with the text conversions of the
// Win32 boundary. The A/W macros that share names with the platform service
// operations (CreateDirectory, DeleteFile, RemoveDirectory) are removed, so
// this header can stand before platform/Services.h; call the W functions by
// their full names. Windows builds only.
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/text/TextEncoding.h"

#undef CreateDirectory
#undef DeleteFile
#undef RemoveDirectory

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

// A kernel handle closed when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace qv
