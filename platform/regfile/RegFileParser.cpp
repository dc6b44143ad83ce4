// The `.reg` format as read: the file's encoding, its header, key lines and
// value lines with their escapes and hex data.
#include "platform/regfile/RegFileParser.h"

#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/regfile/RegTextParser.h"
#include "platform/text/AnsiCodePage.h"
#include "platform/text/TextEncoding.h"

namespace qv {

// ---------------------------------------------------------------------------
// Errors and key names

namespace {
std::string WithFile(const std::string& fileName, const std::string& what) {
  return fileName + ": " + what;
}
std::string WithLine(const std::string& fileName, std::size_t line, const std::string& what) {
  return fileName + ", line " + std::to_string(line) + ": " + what;
}

struct RootName {
  const char* longName;
  const char* shortName;
  RootKey root;
};
// The roots regedit imports and exports; HKEY_DYN_DATA and
// HKEY_PERFORMANCE_DATA hold nothing a file could name.
constexpr RootName kRootNames[] = {
    {"HKEY_CLASSES_ROOT", "HKCR", RootKey::ClassesRoot},
    {"HKEY_CURRENT_USER", "HKCU", RootKey::CurrentUser},
    {"HKEY_LOCAL_MACHINE", "HKLM", RootKey::LocalMachine},
    {"HKEY_USERS", "HKU", RootKey::Users},
    {"HKEY_CURRENT_CONFIG", "HKCC", RootKey::CurrentConfig},
};
}  // namespace

RegFileError::RegFileError(const std::string& fileName, std::size_t line, const std::string& what)
    : std::runtime_error(WithLine(fileName, line, what)), line_(line) {}

RegFileError::RegFileError(const std::string& fileName, const std::string& what)
    : std::runtime_error(WithFile(fileName, what)) {}

bool ParseRegKeyName(std::string_view fullName, RootKey* root, std::string_view* path) {
  const std::size_t slash = fullName.find('\\');
  const std::string_view rootName = fullName.substr(0, slash);
  const auto sameName = [rootName](std::string_view name) {
    if (rootName.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
      if ((rootName[i] & ~0x20) != name[i]) return false;  // names are upper-case letters and _
    return true;
  };
  for (const RootName& known : kRootNames) {
    if (!sameName(known.longName) && !sameName(known.shortName)) continue;
    std::string_view rest = slash == std::string_view::npos ? "" : fullName.substr(slash + 1);
    if (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
    *root = known.root;
    *path = rest;
    return true;
  }
  return false;
}

// Position of the next line feed at or after `from`, or npos. Looks at four
// units at a time: finding line ends is a good part of reading a large file.
std::size_t FindLineFeed(std::u16string_view text, std::size_t from) {
  const char16_t* at = text.data() + from;
  const char16_t* const end = text.data() + text.size();
  constexpr std::uint64_t kLanes = 0x0001000100010001ull;
  while (end - at >= 4) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    const std::uint64_t x = word ^ (kLanes * u'\n');  // a zero lane where a line feed was
    if (((x - kLanes) & ~x & (kLanes << 15)) != 0) break;
    at += 4;
  }
  for (; at < end; ++at)
    if (*at == u'\n') return static_cast<std::size_t>(at - text.data());
  return std::u16string_view::npos;
}

// ---------------------------------------------------------------------------
// Decoding: the BOM decides; without one, REGEDIT4 files are ANSI and other
// files UTF-8 when they are valid UTF-8 (ANSI otherwise).

namespace {
bool StartsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

bool IsValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 1;
    if (lead >= 0x80) {
      if ((lead & 0xE0) == 0xC0 && lead >= 0xC2) length = 2;
      else if ((lead & 0xF0) == 0xE0) length = 3;
      else if ((lead & 0xF8) == 0xF0 && lead <= 0xF4) length = 4;
      else return false;
      if (i + length > bytes.size()) return false;
      for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

std::size_t LineCount(std::u16string_view text) {
  std::size_t lines = 1;
  for (char16_t c : text) lines += c == u'\n';
  return lines;
}

std::u16string DecodeRegBytes(std::string_view bytes, const std::string& fileName) {
  if (StartsWith(bytes, "\xFF\xFE")) {
    const std::string_view body = bytes.substr(2);
    std::u16string text(body.size() / 2, u'\0');
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(text.data(), body.data(), 2 * text.size());
    } else {
      for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(body[2 * i]) |
                                        (static_cast<unsigned char>(body[2 * i + 1]) << 8));
    }
    if (body.size() % 2 != 0)
      throw RegFileError(fileName, LineCount(text), "odd number of bytes in a UTF-16 file");
    return text;
  }
  if (StartsWith(bytes, "\xFE\xFF"))
    throw RegFileError(fileName, 1, "bad header (big-endian UTF-16 is not a registry file)");
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return Utf8ToUtf16(bytes.substr(3));
  if (StartsWith(bytes, "REGEDIT4") || !IsValidUtf8(bytes)) return Windows1252ToUtf16(bytes);
  return Utf8ToUtf16(bytes);
}

void AppendUtf8(std::string& out, std::u16string_view text) {
  // Names are mostly ASCII: narrow every unit (a loop the compiler
  // vectorises) and convert properly only when one was not ASCII.
  const std::size_t start = out.size();
  out.resize(start + text.size());
  char* narrow = out.data() + start;
  unsigned bits = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bits |= text[i];
    narrow[i] = static_cast<char>(text[i]);
  }
  if (bits < 0x80) return;
  out.resize(start);
  out += Utf16ToUtf8(text);
}

void AppendUtf16Le(std::vector<std::uint8_t>& out, std::u16string_view text) {
  const std::size_t start = out.size();
  out.resize(start + 2 * text.size());
  if constexpr (std::endian::native == std::endian::little) {
    if (!text.empty()) std::memcpy(out.data() + start, text.data(), 2 * text.size());
  } else {
    std::uint8_t* at = out.data() + start;
    for (char16_t c : text) {
      *at++ = static_cast<std::uint8_t>(c & 0xFF);
      *at++ = static_cast<std::uint8_t>(c >> 8);
    }
  }
}

// REGEDIT4 keeps expandable and multi-string data in the ANSI code page;
// the registry holds them as UTF-16, so regedit converts them on import.
std::vector<std::uint8_t> AnsiDataToUtf16(const std::vector<std::uint8_t>& ansi) {
  std::vector<std::uint8_t> wide;
  wide.reserve(ansi.size() * 2);
  for (std::uint8_t byte : ansi) {
    const char16_t unit = Windows1252ToUtf16(byte);
    wide.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    wide.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return wide;
}

constexpr auto kHexValues = [] {
  std::array<signed char, 128> values{};
  for (auto& value : values) value = -1;
  for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<signed char>(i);
  for (int i = 0; i < 6; ++i) {
    values['a' + i] = static_cast<signed char>(10 + i);
    values['A' + i] = static_cast<signed char>(10 + i);
  }
  return values;
}();

int HexDigit(char16_t c) { return c < 128 ? kHexValues[c] : -1; }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The key path as the registry reads it: repeated backslashes separate
// nothing, so regedit creates "A\\\\B\\" as "A\\B".
void NormaliseKeyPath(std::string_view path, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '\\' && (out.empty() || out.back() == '\\')) continue;
    out += path[i];
  }
  if (!out.empty() && out.back() == '\\') out.pop_back();
}

std::string Ascii(std::u16string_view text) {
  std::string out;
  AppendUtf8(out, text);
  return out;
}
// ---------------------------------------------------------------------------
// The parser: one line at a time; a value's hex data may continue over
// several lines ending in a backslash.

class RegTextParser {
 public:
  // Parses `part` of a file: the whole file, or a piece of it that starts
  // after linesBefore lines.
  RegTextParser(std::u16string_view part, const std::string& fileName, std::uint32_t linesBefore,
                RegBadLines badLines)
      : text_(part), fileName_(fileName), badLines_(badLines), lineNumber_(linesBefore) {
    // Operations take about half the text's units in bytes (hex data shrinks
    // to a third, text stays UTF-16); one reservation avoids copying it while it grows.
    result_.operations.Reserve(text_.size());
  }

  // The part that starts the file, header included.
  ParsedRegFile RunFromHeader() {
    if (!NextLine()) Fail("bad header (the file is empty)");
    ParseHeader();
    ParseLines();
    return std::move(result_);
  }

  // A later part, which starts at a key line, of a file in `format`.
  ParsedRegFile RunAfterHeader(RegFileFormat format) {
    result_.format = format;
    ParseLines();
    return std::move(result_);
  }

 private:
  // Values go to an Open key only; those below a deleted key or a key line
  // that could not be read are passed over.
  enum class KeyState { None, Open, Deleted, Unreadable };

  [[noreturn]] void Fail(const std::string& what) const {
    throw RegFileError(fileName_, lineNumber_, what);
  }

  bool NextLine() {
    if (next_ == std::u16string_view::npos) return false;
    const std::size_t end = FindLineFeed(text_, next_);
    line_ = text_.substr(next_, end == std::u16string_view::npos ? end : end - next_);
    if (!line_.empty() && line_.back() == u'\r') line_.remove_suffix(1);
    // The line break that ends the file starts no further line.
    next_ = end == std::u16string_view::npos || end + 1 == text_.size() ? std::u16string_view::npos
                                                                        : end + 1;
    ++lineNumber_;
    pos_ = 0;
    return true;
  }

  bool AtEnd() const { return pos_ >= line_.size(); }
  char16_t Peek() const { return AtEnd() ? u'\0' : line_[pos_]; }
  bool Take(char16_t c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }
  bool TakeWord(std::u16string_view word) {
    if (line_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  void SkipBlanks() {
    while (!AtEnd() && IsBlank(line_[pos_])) ++pos_;
  }
  // After a value only blanks and a comment may follow.
  void ExpectLineEnd() {
    SkipBlanks();
    if (!AtEnd() && Peek() != u';') Fail("unexpected text after the value");
  }

  // A bad line raises, or is passed over and kept in `skipped`: a line
  // adds its operation only once it was read whole.
  void ParseLines() {
    while (NextLine()) {
      if (badLines_ == RegBadLines::Refuse) {
        ParseLine();
        continue;
      }
      try {
        ParseLine();
      } catch (const RegFileError& error) {
        result_.skipped.push_back(error);
      }
    }
  }

  void ParseHeader() {
    std::u16string_view header = line_;
    while (!header.empty() && IsBlank(header.back())) header.remove_suffix(1);
    if (header == u"Windows Registry Editor Version 5.00") {
      result_.format = RegFileFormat::Version5;
    } else if (header == u"REGEDIT4") {
      result_.format = RegFileFormat::Regedit4;
    } else {
      Fail("bad header (expected \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\")");
    }
  }

  void ParseLine() {
    SkipBlanks();
    if (AtEnd() || Peek() == u';') return;
    if (Peek() == u'[') {
      ParseKeyLine();
    } else if (Peek() == u'"' || Peek() == u'@') {
      ParseValueLine();
    } else {
      Fail("unrecognised line");
    }
  }

  // [HKEY_...\path] or [-HKEY_...\path]. Key names may hold ']', so the last
  // one closes the name; regedit ignores whatever follows it.
  void ParseKeyLine() {
    keyState_ = KeyState::Unreadable;  // until the line is read whole
    ++pos_;
    const bool deletion = Take(u'-');
    const std::size_t close = line_.rfind(u']');
    if (close == std::u16string_view::npos || close < pos_) Fail("unterminated key name");
    keyName_.clear();
    AppendUtf8(keyName_, line_.substr(pos_, close - pos_));
    RootKey root = RootKey::CurrentUser;
    std::string_view path;
    if (!ParseRegKeyName(keyName_, &root, &path))
      Fail("unknown root key '" + keyName_.substr(0, keyName_.find('\\')) + "'");
    NormaliseKeyPath(path, keyPath_);
    if (deletion && keyPath_.empty()) Fail("a root key cannot be deleted");
    result_.operations.AddKey(deletion ? RegOpKind::DeleteKey : RegOpKind::OpenKey,
                              lineNumber_, root, keyPath_);
    keyState_ = deletion ? KeyState::Deleted : KeyState::Open;
  }

  void ParseValueLine() {
    const std::uint32_t line = lineNumber_;
    if (keyState_ == KeyState::None) Fail("value outside a key");
    units_.clear();
    if (!Take(u'@')) {
      ++pos_;
      if (!ReadQuoted(units_)) Fail("unterminated value name");
    }
    valueName_.clear();
    AppendUtf8(valueName_, units_);
    SkipBlanks();
    if (!Take(u'=')) Fail("'=' expected after the value name");
    SkipBlanks();

    if (Take(u'-')) {
      ExpectLineEnd();
      if (keyState_ == KeyState::Open) result_.operations.AddValueDeletion(line, valueName_);
      return;
    }
    std::uint32_t type = reg::kSz;
    data_.clear();
    if (Take(u'"')) {
      if (!ReadQuoted(data_)) Fail("unterminated string");
      data_.insert(data_.end(), {0, 0});
    } else if (TakeWord(u"dword:")) {
      type = reg::kDword;
      ReadDword();
    } else if (TakeWord(u"hex")) {
      type = ReadHexType();
      ReadHexList();
      if (result_.format == RegFileFormat::Regedit4 &&
          (type == reg::kExpandSz || type == reg::kMultiSz))
        data_ = AnsiDataToUtf16(data_);
    } else {
      Fail("unknown value type");
    }
    ExpectLineEnd();
    if (keyState_ == KeyState::Open) result_.operations.AddValue(line, valueName_, type, data_);
  }

  // Reads up to the closing quote (the opening one is taken), undoing the
  // escapes regedit writes: \\ and \" (and \n, \r as Wine writes them).
  // Into units, or as UTF-16LE bytes (REG_SZ data). False when the line ends
  // first.
  static void Append(std::u16string& out, std::u16string_view units) { out.append(units); }
  static void Append(std::u16string& out, char16_t unit) { out += unit; }
  static void Append(std::vector<std::uint8_t>& out, std::u16string_view units) {
    AppendUtf16Le(out, units);
  }
  static void Append(std::vector<std::uint8_t>& out, char16_t unit) {
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  template <typename Out>
  bool ReadQuoted(Out& out) {
    while (pos_ < line_.size()) {
      std::size_t run = pos_;
      while (run < line_.size() && line_[run] != u'"' && line_[run] != u'\\') ++run;
      Append(out, line_.substr(pos_, run - pos_));
      pos_ = run;
      if (pos_ >= line_.size()) return false;
      if (line_[pos_++] == u'"') return true;
      if (pos_ >= line_.size()) return false;
      const char16_t escaped = line_[pos_++];
      switch (escaped) {
        case u'\\': Append(out, u'\\'); break;
        case u'"': Append(out, u'"'); break;
        case u'n': Append(out, u'\n'); break;
        case u'r': Append(out, u'\r'); break;
        default: Fail("bad escape '\\" + Ascii(std::u16string_view(&escaped, 1)) + "'");
      }
    }
    return false;
  }

  // Blanks may stand between "dword:" and the digits, as regedit reads them.
  void ReadDword() {
    SkipBlanks();
    std::uint32_t number = 0;
    int digits = 0;
    for (int digit; (digit = HexDigit(Peek())) >= 0; ++pos_, ++digits) {
      if (digits == 8) Fail("bad dword value (more than 8 hex digits)");
      number = number << 4 | static_cast<std::uint32_t>(digit);
    }
    if (digits == 0) Fail("bad dword value");
    for (int i = 0; i < 4; ++i) data_.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
  }

  // After "hex": ":" for REG_BINARY, or "(N):" with N the type in hex.
  std::uint32_t ReadHexType() {
    if (Take(u':')) return reg::kBinary;
    if (!Take(u'(')) Fail("unknown value type");
    std::uint32_t type = 0;
    int digits = 0;
    for (int digit; (digit = HexDigit(Peek())) >= 0; ++pos_, ++digits) {
      if (digits == 8) Fail("bad value type (more than 8 hex digits)");
      type = type << 4 | static_cast<std::uint32_t>(digit);
    }
    if (digits == 0 || !Take(u')') || !Take(u':')) Fail("bad value type");
    return type;
  }

  // Comma-separated bytes of one or two hex digits. A backslash at the end
  // of a line continues the list on the next line that is not a comment; a
  // trailing comma is tolerated, as regedit does.
  void ReadHexList() {
    bool expectByte = true;  // at the start or after a comma
    for (;;) {
      if (expectByte) ReadPlainHexBytes();
      SkipBlanks();
      if (AtEnd() || Peek() == u';') return;
      if (Take(u'\\')) {
        SkipBlanks();  // a comment may follow the backslash, as regedit reads it
        if (!AtEnd() && Peek() != u';') Fail("bad hex data (text after the continuation backslash)");
        if (!ContinueOnNextLine()) return;
        continue;
      }
      if (!expectByte) {
        if (!Take(u',')) Fail("bad hex data");
        expectByte = true;
        continue;
      }
      const int high = HexDigit(Peek());
      if (high < 0) Fail("bad hex data");
      ++pos_;
      int byte = high;
      if (const int low = HexDigit(Peek()); low >= 0) {
        byte = byte << 4 | low;
        ++pos_;
        if (HexDigit(Peek()) >= 0) Fail("bad hex data (more than 2 digits in a byte)");
      }
      data_.push_back(static_cast<std::uint8_t>(byte));
      expectByte = false;
    }
  }

  // The bulk of hex data: runs of "hh," as regedit writes them.
  void ReadPlainHexBytes() {
    const char16_t* at = line_.data() + pos_;
    const char16_t* const end = line_.data() + line_.size();
    const std::size_t start = data_.size();
    data_.resize(start + static_cast<std::size_t>(end - at) / 3);
    std::uint8_t* out = data_.data() + start;
    while (end - at >= 3 && at[2] == u',') {
      const int high = HexDigit(at[0]);
      const int low = HexDigit(at[1]);
      if ((high | low) < 0) break;
      *out++ = static_cast<std::uint8_t>(high << 4 | low);
      at += 3;
    }
    data_.resize(static_cast<std::size_t>(out - data_.data()));
    pos_ = static_cast<std::size_t>(at - line_.data());
  }

  // Moves to the line that continues hex data. False when a blank line ends
  // the data; raises at the end of the file.
  bool ContinueOnNextLine() {
    for (;;) {
      if (!NextLine()) Fail("unterminated hex data (the file ends after a backslash)");
      SkipBlanks();
      if (AtEnd()) return false;
      if (Peek() != u';') return true;
    }
  }

  std::u16string_view text_;
  const std::string& fileName_;
  const RegBadLines badLines_;
  std::size_t next_ = 0;
  std::u16string_view line_;
  std::size_t pos_ = 0;
  std::uint32_t lineNumber_ = 0;
  KeyState keyState_ = KeyState::None;

  // Reused buffers: one value at a time.
  std::u16string units_;
  std::string keyName_;
  std::string keyPath_;
  std::string valueName_;
  std::vector<std::uint8_t> data_;

  ParsedRegFile result_;
};
}  // namespace

ParsedRegFile ParseRegTextFromHeader(std::u16string_view text, const std::string& fileName,
                                     RegBadLines badLines) {
  return RegTextParser(text, fileName, 0, badLines).RunFromHeader();
}

ParsedRegFile ParseRegTextAfterHeader(std::u16string_view part, const std::string& fileName,
                                      std::uint32_t linesBefore, RegFileFormat format,
                                      RegBadLines badLines) {
  return RegTextParser(part, fileName, linesBefore, badLines).RunAfterHeader(format);
}

RegFileFormat RegHeaderFormat(std::u16string_view text) {
  std::u16string_view header = text.substr(0, FindLineFeed(text, 0));
  while (!header.empty() && (IsBlank(header.back()) || header.back() == u'\r'))
    header.remove_suffix(1);
  return header == u"REGEDIT4" ? RegFileFormat::Regedit4 : RegFileFormat::Version5;
}

ParsedRegFile ParseRegText(std::string_view fileBytes, const std::string& fileName,
                           RegBadLines badLines) {
  return ParseRegUtf16(DecodeRegBytes(fileBytes, fileName), fileName, kTwoPartUnits, badLines);
}

}  // namespace qv
