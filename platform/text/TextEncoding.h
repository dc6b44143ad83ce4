#pragma once
// UTF-8 inside the program, UTF-16 where Windows stores or expects text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Invalid UTF-8 bytes become U+FFFD; unpaired surrogates are kept as they are
// (Windows names may hold them) and round-trip through Utf16ToUtf8.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// REG_SZ data as Windows stores it: UTF-16LE code units plus a terminating zero.
std::vector<std::uint8_t> ToRegSzBytes(std::string_view text);
// The text of REG_SZ data up to its first zero code unit (an odd last byte is ignored).
std::string FromRegSzBytes(const std::vector<std::uint8_t>& data);
// The entries of REG_MULTI_SZ data, each ended by a zero code unit; the list
// ends at the first empty entry or with the data (a last entry without its
// terminator counts). An odd last byte is ignored.
std::vector<std::string> FromRegMultiSzBytes(const std::vector<std::uint8_t>& data);

// Registry names compare as Windows compares them: code unit by code unit
// after upper-casing. This covers ASCII, Latin-1, Latin Extended-A, Greek
// and Cyrillic.
char16_t RegistryUpcase(char16_t c);
int CompareRegistryNames(std::u16string_view a, std::u16string_view b);
int CompareRegistryNames(std::string_view a, std::string_view b);
bool SameRegistryName(std::string_view a, std::string_view b);
// A key that is equal for two names exactly when SameRegistryName takes them
// as the same (for hash lookups).
std::string FoldedRegistryName(std::string_view name);

// Upper-/lower-cases A-Z only, leaving every other character as it is.
std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);
bool SameTextAsciiCase(std::string_view a, std::string_view b);

}  // namespace qv
