/*
 * Converts between Windows-1252 bytes and UTF-16 code units, one unit per byte. Bytes outside
 * 0x80-0x9F keep their number, so 0xE9 becomes U+00E9; bytes inside that range go through the
 * 32-entry table.
 */
#include "platform/text/AnsiCodePage.h"

namespace qv {

namespace {
// 0x80..0x9F; the rest of the code page is Latin-1.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
}  // namespace

char16_t Windows1252ToUtf16(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHighControls[byte - 0x80];
  return byte;
}

std::u16string Windows1252ToUtf16(std::string_view bytes) {
  std::u16string out(bytes.size(), u'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    out[i] = Windows1252ToUtf16(static_cast<unsigned char>(bytes[i]));
  return out;
}

unsigned char Utf16ToWindows1252(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<unsigned char>(unit);
  // A linear search of the table; a match at index i gives byte 0x80 + i.
  for (unsigned i = 0; i < 32; ++i)
    if (kHighControls[i] == unit) return static_cast<unsigned char>(0x80 + i);
  return '?';
}

}  // namespace qv
