// Writing registry trees as `.reg` files, exactly as regedit writes them.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/regfile/ChunkedOutput.h"
#include "platform/regfile/RegFile.h"
#include "platform/registry/RegistryBackend.h"
#include "platform/registry/ScopedKey.h"
#include "platform/registry/uRegistry.h"
#include "platform/text/AnsiCodePage.h"
#include "platform/text/TextEncoding.h"

namespace qv {

namespace {
constexpr char kHexDigits[] = "0123456789abcdef";
// regedit breaks hex data after the comma that reaches this column, so a
// line with its trailing backslash never exceeds 80 characters.
constexpr std::size_t kHexWrapColumn = 77;

// Characters in the file's encoding: UTF-16LE for version 5 (Wide), the ANSI
// code page for REGEDIT4. Each writes at `at` and returns the new end.
template <bool Wide>
struct Encoding {
  static constexpr std::size_t kBytesPerChar = Wide ? 2 : 1;

  static char* Put(char* at, char16_t c) {
    if constexpr (Wide) {
      at[0] = static_cast<char>(c & 0xFF);
      at[1] = static_cast<char>(c >> 8);
      return at + 2;
    } else {
      *at = static_cast<char>(c < 0x80 ? c : Utf16ToWindows1252(c));
      return at + 1;
    }
  }
  static char* Ascii(char* at, std::string_view text) {
    for (char c : text) at = Put(at, static_cast<char16_t>(c));
    return at;
  }
};

// "xx," for every byte in either encoding, padded to 8 bytes so that one
// unaligned copy writes it.
template <bool Wide>
constexpr auto MakeHexCommaTable() {
  std::array<std::array<char, 8>, 256> table{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    const char chars[3] = {kHexDigits[byte >> 4], kHexDigits[byte & 0xF], ','};
    for (std::size_t k = 0; k < 3; ++k) table[byte][k * (Wide ? 2 : 1)] = chars[k];
  }
  return table;
}
template <bool Wide>
constexpr auto kHexCommaTable = MakeHexCommaTable<Wide>();

// ---------------------------------------------------------------------------
// Text helpers

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void ToUnits(std::string_view utf8, std::u16string& units) {
  units.clear();
  if (IsAscii(utf8)) {
    units.assign(utf8.begin(), utf8.end());
  } else {
    units = Utf8ToUtf16(utf8);
  }
}

char16_t UnitAt(const std::vector<std::uint8_t>& data, std::size_t index) {
  return static_cast<char16_t>(data[2 * index] | (data[2 * index + 1] << 8));
}

// "hex:" for REG_BINARY, "hex(N):" with N in lower-case hex otherwise.
std::string_view HexPrefix(std::uint32_t type, char (&buffer)[16]) {
  if (type == reg::kBinary) return "hex:";
  char digits[8];
  int count = 0;
  do {
    digits[count++] = kHexDigits[type & 0xF];
    type >>= 4;
  } while (type != 0);
  std::size_t length = 0;
  for (char c : std::string_view("hex(")) buffer[length++] = c;
  while (count > 0) buffer[length++] = digits[--count];
  buffer[length++] = ')';
  buffer[length++] = ':';
  return std::string_view(buffer, length);
}

// ---------------------------------------------------------------------------
// Lines

template <bool Wide>
class LineWriter {
  using Out = Encoding<Wide>;

 public:
  // Writes `count` units read by unit(i) between quotes, with regedit's
  // escapes. *columns grows by the characters written.
  template <typename UnitAtIndex>
  static char* Quoted(char* at, std::size_t count, UnitAtIndex unit, bool escapeLineBreaks,
                      std::size_t* columns) {
    at = Out::Put(at, u'"');
    std::size_t escapes = 0;
    for (std::size_t i = 0; i < count; ++i) {
      char16_t c = unit(i);
      if (c == u'\\' || c == u'"' || (escapeLineBreaks && (c == u'\n' || c == u'\r'))) {
        at = Out::Put(at, u'\\');
        ++escapes;
        if (c == u'\n') c = u'n';
        if (c == u'\r') c = u'r';
      }
      at = Out::Put(at, c);
    }
    *columns += count + escapes + 2;
    return Out::Put(at, u'"');
  }

  // REG_SZ data between quotes, or null when a quoted string cannot give it
  // back exactly: it must be whole UTF-16 units with one terminator at the
  // end and nowhere else, and line breaks would split the string over lines
  // (such text goes as hex(1)). Its bytes are already UTF-16LE, so in a
  // version 5 file the runs between escapes are copied as they are.
  static char* QuotedRegSz(char* at, const std::vector<std::uint8_t>& data) {
    if (data.size() < 2 || data.size() % 2 != 0 || UnitAt(data, data.size() / 2 - 1) != 0)
      return nullptr;
    const std::size_t count = data.size() / 2 - 1;  // without the terminator
    at = Out::Put(at, u'"');
    std::size_t run = 0;  // first unit not written yet
    for (std::size_t i = 0; i < count; ++i) {
      const char16_t c = UnitAt(data, i);
      if (c > u'\\') continue;
      if (c == 0 || c == u'\r' || c == u'\n') return nullptr;
      if (c != u'\\' && c != u'"') continue;
      at = Units(at, data, run, i);
      at = Out::Put(at, u'\\');
      run = i;  // the escaped unit itself goes with the next run
    }
    return Out::Put(Units(at, data, run, count), u'"');
  }

  // Units [from, to) of UTF-16LE data.
  static char* Units(char* at, const std::vector<std::uint8_t>& data, std::size_t from,
                     std::size_t to) {
    if constexpr (Wide) {
      std::memcpy(at, data.data() + 2 * from, 2 * (to - from));
      return at + 2 * (to - from);
    } else {
      for (std::size_t i = from; i < to; ++i) at = Out::Put(at, UnitAt(data, i));
      return at;
    }
  }

  // "xx," per byte, wrapped after the comma that reaches column 77 with a
  // backslash and a continuation line indented by two blanks.
  static char* Hex(char* at, std::span<const std::uint8_t> bytes, std::size_t column) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      // The comma after the k-th byte of this line reaches column + 3k.
      const std::size_t room = column + 3 >= kHexWrapColumn ? 1 : (kHexWrapColumn - column + 2) / 3;
      for (const std::size_t last = std::min(bytes.size(), i + room); i < last; ++i) {
        std::memcpy(at, kHexCommaTable<Wide>[bytes[i]].data(), 8);
        at += 3 * Out::kBytesPerChar;
      }
      if (i == bytes.size()) return at - Out::kBytesPerChar;  // no comma after the last byte
      at = Out::Ascii(at, "\\\r\n  ");
      column = 2;
    }
    return at;
  }

  // The most bytes a value line can take.
  static std::size_t MaxValueLine(std::size_t nameUnits, std::size_t dataBytes) {
    const std::size_t hexChars = 16 + 3 * dataBytes + 5 * (dataBytes / 20 + 2);
    return (2 * nameUnits + 3 + std::max(hexChars, dataBytes + 2) + 2) * Out::kBytesPerChar + 8;
  }
};

// ---------------------------------------------------------------------------
// The walk

// The root and path of a key to export; raises std::invalid_argument when the
// root is unknown.
struct ExportedKey {
  RootKey root = RootKey::CurrentUser;
  std::string_view path;
};
ExportedKey ParseExportedKey(const std::string& fullName) {
  ExportedKey key;
  if (!ParseRegKeyName(fullName, &key.root, &key.path))
    throw std::invalid_argument("unknown root key in '" + fullName + "'");
  return key;
}

bool KeyExists(RegistryBackend& backend, const std::string& fullName) {
  const ExportedKey key = ParseExportedKey(fullName);
  return key.path.empty() ||
         ScopedKey(backend).Open(RootHandle(key.root), key.path, reg::kRead) == reg::kSuccess;
}

class RegExporter {
 public:
  RegExporter(RegistryBackend& backend, RegFileFormat format, ChunkedOutput::Sink sink)
      : backend_(backend), wide_(format == RegFileFormat::Version5), out_(std::move(sink)) {
    if (wide_) {
      char* at = out_.Reserve(2);
      *at++ = '\xFF';
      *at++ = '\xFE';
      out_.Commit(at);
    }
    Ascii(wide_ ? "Windows Registry Editor Version 5.00\r\n\r\n" : "REGEDIT4\r\n\r\n");
  }

  void ExportKey(const std::string& fullName) {
    const ExportedKey exported = ParseExportedKey(fullName);
    ScopedKey opened(backend_);
    if (!exported.path.empty() &&
        opened.Open(RootHandle(exported.root), exported.path, reg::kRead) != reg::kSuccess)
      throw std::invalid_argument("no such key: '" + fullName + "'");
    const KeyHandle key = exported.path.empty() ? RootHandle(exported.root) : opened.Get();
    std::string name = RootKeyLongName(exported.root);
    if (!exported.path.empty()) name.append("\\").append(exported.path);
    if (wide_) {
      ExportTree<true>(key, name);
    } else {
      ExportTree<false>(key, name);
    }
  }

  void Finish() { out_.Flush(); }

 private:
  void Ascii(std::string_view text) {
    char* at = out_.Reserve(2 * text.size());
    out_.Commit(wide_ ? Encoding<true>::Ascii(at, text) : Encoding<false>::Ascii(at, text));
  }

  // The key, its values in enumeration order, a blank line, then each
  // subkey depth-first.
  template <bool Wide>
  void ExportTree(KeyHandle key, std::string& fullName) {
    KeyLine<Wide>(fullName);
    std::string name;
    std::uint32_t type = 0, size = 0;
    for (std::uint32_t i = 0; backend_.EnumValue(key, i, &name) == reg::kSuccess; ++i)
      if (backend_.QueryValue(key, name, &type, &data_, &size) == reg::kSuccess)
        ValueLine<Wide>(name, type);
    char* at = out_.Reserve(4);
    out_.Commit(Encoding<Wide>::Ascii(at, "\r\n"));
    for (std::uint32_t i = 0; backend_.EnumKey(key, i, &name) == reg::kSuccess; ++i) {
      ScopedKey subkey(backend_);
      if (subkey.Open(key, name, reg::kRead) != reg::kSuccess) continue;
      const std::size_t parentLength = fullName.size();
      fullName.append("\\").append(name);
      ExportTree<Wide>(subkey.Get(), fullName);
      fullName.resize(parentLength);
    }
  }

  template <bool Wide>
  void KeyLine(std::string_view fullName) {
    ToUnits(fullName, units_);
    char* at = out_.Reserve((units_.size() + 4) * Encoding<Wide>::kBytesPerChar);
    at = Encoding<Wide>::Put(at, u'[');
    for (char16_t c : units_) at = Encoding<Wide>::Put(at, c);
    out_.Commit(Encoding<Wide>::Ascii(at, "]\r\n"));
  }

  template <bool Wide>
  void ValueLine(std::string_view name, std::uint32_t type) {
    using Line = LineWriter<Wide>;
    const bool asciiName = IsAscii(name);
    if (!asciiName) ToUnits(name, units_);
    const std::size_t nameUnits = asciiName ? name.size() : units_.size();
    const std::vector<std::uint8_t>& data = HexData(type);
    char* at = out_.Reserve(Line::MaxValueLine(nameUnits, data.size()));
    std::size_t column = 1;
    if (nameUnits == 0) {
      at = Encoding<Wide>::Put(at, u'@');
    } else if (asciiName) {
      // Names have no other way to hold a line break than the escape Wine writes.
      at = Line::Quoted(at, nameUnits, [name](std::size_t i) { return char16_t(name[i]); }, true,
                        &column);
      column -= 1;
    } else {
      at = Line::Quoted(at, nameUnits, [this](std::size_t i) { return units_[i]; }, true, &column);
      column -= 1;
    }
    at = Encoding<Wide>::Put(at, u'=');
    ++column;
    char* quoted = type == reg::kSz ? Line::QuotedRegSz(at, data_) : nullptr;
    if (quoted != nullptr) {
      at = quoted;
    } else if (type == reg::kDword && data_.size() == 4) {
      at = Encoding<Wide>::Ascii(at, "dword:");
      for (int i = 3; i >= 0; --i) {
        const std::uint8_t byte = data_[static_cast<std::size_t>(i)];
        at = Encoding<Wide>::Put(at, static_cast<char16_t>(kHexDigits[byte >> 4]));
        at = Encoding<Wide>::Put(at, static_cast<char16_t>(kHexDigits[byte & 0xF]));
      }
    } else {
      char buffer[16];
      const std::string_view prefix = HexPrefix(type, buffer);
      at = Line::Hex(Encoding<Wide>::Ascii(at, prefix), data, column + prefix.size());
    }
    out_.Commit(Encoding<Wide>::Ascii(at, "\r\n"));
  }

  // The value's data as its hex form shows it: REGEDIT4 holds expandable and
  // multi-string data in the ANSI code page.
  const std::vector<std::uint8_t>& HexData(std::uint32_t type) {
    if (wide_ || (type != reg::kExpandSz && type != reg::kMultiSz)) return data_;
    ansi_.resize(data_.size() / 2);
    for (std::size_t i = 0; i < ansi_.size(); ++i) ansi_[i] = Utf16ToWindows1252(UnitAt(data_, i));
    return ansi_;
  }

  RegistryBackend& backend_;
  bool wide_;
  ChunkedOutput out_;
  std::vector<std::uint8_t> data_;
  std::vector<std::uint8_t> ansi_;
  std::u16string units_;
};
}  // namespace

std::string ExportRegText(RegistryBackend& backend, const std::vector<std::string>& keys,
                          RegFileFormat format) {
  std::string text;
  RegExporter exporter(backend, format, [&text](std::string& buffer, std::size_t size) {
    text.append(buffer, 0, size);
  });
  for (const std::string& key : keys) exporter.ExportKey(key);
  exporter.Finish();
  return text;
}

namespace {
bool AllKeysExist(RegistryBackend& backend, const std::vector<std::string>& keys) {
  try {
    for (const std::string& key : keys)
      if (!KeyExists(backend, key)) return false;
  } catch (const std::invalid_argument&) {
    return false;
  }
  return true;
}

// False when a key went away while it was written.
bool ExportInto(RegistryBackend& backend, const std::vector<std::string>& keys,
                RegFileFormat format, const ChunkedOutput::Sink& sink) {
  try {
    RegExporter exporter(backend, format, sink);
    for (const std::string& key : keys) exporter.ExportKey(key);
    exporter.Finish();
  } catch (const std::invalid_argument&) {
    return false;
  }
  return true;
}
}  // namespace

bool ExportRegStream(RegistryBackend& backend, const std::vector<std::string>& keys,
                     RegFileFormat format, const std::function<bool(std::string_view)>& write) {
  if (!AllKeysExist(backend, keys)) return false;
  struct Ended {};
  try {
    return ExportInto(backend, keys, format, [&write](std::string& buffer, std::size_t size) {
      if (!write(std::string_view(buffer.data(), size))) throw Ended{};
    });
  } catch (const Ended&) {
    return false;
  }
}

bool ExportRegFile(RegistryBackend& backend, const std::string& hostPath,
                   const std::vector<std::string>& keys, RegFileFormat format) {
  if (!AllKeysExist(backend, keys)) return false;
  return WriteChunkedFile(hostPath, [&](const ChunkedOutput::Sink& sink) {
    return ExportInto(backend, keys, format, sink);
  });
}

}  // namespace qv
