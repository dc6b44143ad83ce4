/*
 * Converts text between the program's UTF-8 and the UTF-16 that registry data holds, and compares
 * registry names without regard to case. Utf8ToUtf16 and Utf16ToUtf8 handle one code point at a
 * time through DecodeUtf8 and AppendUtf8. The REG_SZ and REG_MULTI_SZ helpers read and write
 * little-endian UTF-16 bytes through them. The comparison, equality and folded-key functions all
 * upper-case each UTF-16 unit with RegistryUpcase.
 */
#include "platform/text/TextEncoding.h"

namespace qv {

namespace {
// The byte count follows the range of cp. Surrogates take the three-byte form, which DecodeUtf8
// reads back. Example: U+00E9 gives 0xC3 (0xC0|3), 0xA9 (0x80|0x29).
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 sequence at text[i]; advances i. Surrogate code points
// encoded in UTF-8 (as produced for unpaired surrogates) are accepted.
char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // A truncated sequence, a bad continuation byte, or an overlong or out-of-range value consumes
  // only the lead byte. The bytes after it are then decoded again on their own, so a valid
  // character that follows a stray byte survives.
  if (i + length > text.size()) {
    ++i;
    return 0xFFFD;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Indexed by length to reject overlong forms: 0xC0 0x80 decodes to 0, which is below 0x80, so it
  // becomes U+FFFD.
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[length] || cp > 0x10FFFF) {
    ++i;
    return 0xFFFD;
  }
  i += length;
  return cp;
}
}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = DecodeUtf8(text, i);
    // U+1F600 minus 0x10000 is 0xF600, which gives the pair 0xD83D (0xD800+0x3D) and 0xDE00
    // (0xDC00+0x200).
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // Only a high unit followed by a low unit is combined. Any other surrogate is written alone as
    // three bytes.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::vector<std::uint8_t> ToRegSzBytes(std::string_view text) {
  const std::u16string wide = Utf8ToUtf16(text);
  std::vector<std::uint8_t> bytes;
  // Each unit plus the terminating zero takes two bytes, low byte first.
  bytes.reserve((wide.size() + 1) * 2);
  for (char16_t c : wide) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

std::string FromRegSzBytes(const std::vector<std::uint8_t>& data) {
  std::u16string wide;
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c == 0) break;
    wide += c;
  }
  return Utf16ToUtf8(wide);
}

std::vector<std::string> FromRegMultiSzBytes(const std::vector<std::uint8_t>& data) {
  std::vector<std::string> entries;
  std::u16string entry;
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c != 0) {
      entry += c;
    } else if (entry.empty()) {
      return entries;
    } else {
      entries.push_back(Utf16ToUtf8(entry));
      entry.clear();
    }
  }
  if (!entry.empty()) entries.push_back(Utf16ToUtf8(entry));
  return entries;
}

char16_t RegistryUpcase(char16_t c) {
  // Latin-1 letters 0xE0-0xFE move down by 32 except 0xF7, and 0xFF maps to U+0178.
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? static_cast<char16_t>(c - 32) : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs: upper case even before U+0138, odd after it.
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    // Example: U+0101 is odd below 0x138 and becomes U+0100. U+014A is even between 0x149 and
    // 0x178, so it stays as it is.
    if ((c < 0x138 && (c & 1)) || (c > 0x138 && c < 0x149 && !(c & 1)) ||
        (c > 0x149 && c < 0x178 && (c & 1)) || (c > 0x178 && !(c & 1)))
      return static_cast<char16_t>(c - 1);
    return c;
  }
  // Greek shifts by 32 except U+03C2. Cyrillic shifts by 32 for U+0430-U+044F and by 80 for
  // U+0450-U+045F.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 32);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
  return c;
}

int CompareRegistryNames(std::u16string_view a, std::u16string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = RegistryUpcase(a[i]);
    const char16_t y = RegistryUpcase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int CompareRegistryNames(std::string_view a, std::string_view b) {
  // Fast path for the common all-ASCII case.
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  std::size_t i = 0;
  for (; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]);
    const unsigned char y = static_cast<unsigned char>(b[i]);
    // At the first non-ASCII byte, only the remaining suffixes are converted. The equal ASCII
    // prefixes would give equal units, so the result is the same.
    if (x >= 0x80 || y >= 0x80) break;
    const char16_t ux = RegistryUpcase(x);
    const char16_t uy = RegistryUpcase(y);
    if (ux != uy) return ux < uy ? -1 : 1;
  }
  if (i == n) {
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
  }
  return CompareRegistryNames(std::u16string_view(Utf8ToUtf16(a.substr(i))),
                              std::u16string_view(Utf8ToUtf16(b.substr(i))));
}

bool SameRegistryName(std::string_view a, std::string_view b) {
  return CompareRegistryNames(a, b) == 0;
}

std::string FoldedRegistryName(std::string_view name) {
  std::string folded(name);
  bool ascii = true;
  for (char& c : folded) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  // Otherwise the whole name is converted and upper-cased unit by unit, the way
  // CompareRegistryNames treats it.
  if (ascii) return folded;
  std::u16string units = Utf8ToUtf16(name);
  for (char16_t& unit : units) unit = RegistryUpcase(unit);
  return Utf16ToUtf8(units);
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

bool SameTextAsciiCase(std::string_view a, std::string_view b) {
  // Checking the size first avoids building both copies when the lengths differ.
  return a.size() == b.size() && AsciiUpper(a) == AsciiUpper(b);
}

}  // namespace qv
