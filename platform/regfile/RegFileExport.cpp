// Writing registry trees as `.reg` files, exactly as regedit writes them.
#include <algorithm>
#include <array>
#include <bit>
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
    if constexpr (Wide) {
      // Indexed, so that the compiler widens many characters at once.
      for (std::size_t i = 0; i < text.size(); ++i) {
        at[2 * i] = text[i];
        at[2 * i + 1] = 0;
      }
      return at + 2 * text.size();
    } else {
      std::memcpy(at, text.data(), text.size());
      return at + text.size();
    }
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

// Eight characters at a time: every key and value name is tested.
bool IsAscii(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if ((word & 0x8080808080808080ull) != 0) return false;
  }
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char16_t UnitAt(std::span<const std::uint8_t> data, std::size_t index) {
  return static_cast<char16_t>(data[2 * index] | (data[2 * index + 1] << 8));
}

char16_t Unit(char c) { return static_cast<unsigned char>(c); }
char16_t Unit(char16_t c) { return c; }

// The units of the next 8 bytes of text (characters or UTF-16LE units) that
// need care inside quotes: a control character (line breaks, the
// terminator), '"' or a backslash. The top bit of each such lane is set, of
// no other. Texts are mostly runs without any.
template <typename Char>
std::uint64_t CareLanes(const void* text) {
  static_assert(std::endian::native == std::endian::little);
  constexpr int kBits = 8 * sizeof(Char);
  constexpr std::uint64_t kLanes = ~std::uint64_t{0} / ((std::uint64_t{1} << kBits) - 1);
  constexpr std::uint64_t kLow = kLanes * ((std::uint64_t{1} << (kBits - 1)) - 1);
  std::uint64_t word;
  std::memcpy(&word, text, 8);
  // Each lane's low bits plus a constant stay inside the lane.
  const auto zero = [](std::uint64_t x) { return ~(((x & kLow) + kLow) | x | kLow); };
  const std::uint64_t control =
      ~(((word & kLow) + kLanes * ((std::uint64_t{1} << (kBits - 1)) - 0x0E)) | word | kLow);
  return control | zero(word ^ (kLanes * '"')) | zero(word ^ (kLanes * '\\'));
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
  // A value name between quotes, with regedit's escapes; names have no
  // other way to hold a line break than the escape Wine writes. Char is
  // char for an ASCII name, char16_t for the units of any other.
  // *columns grows by the characters written.
  template <typename Char>
  static char* QuotedName(char* at, std::basic_string_view<Char> name, std::size_t* columns) {
    constexpr std::size_t kBlock = 8 / sizeof(Char);
    at = Out::Put(at, u'"');
    std::size_t escapes = 0;
    for (std::size_t i = 0; i < name.size(); i += kBlock) {
      const std::size_t block = std::min(kBlock, name.size() - i);
      if (block == kBlock && CareLanes<Char>(name.data() + i) == 0) {
        at = AsItIs(at, name.substr(i, kBlock));
        continue;
      }
      for (std::size_t k = 0; k < block; ++k) {
        char16_t c = Unit(name[i + k]);
        if (c == u'\\' || c == u'"' || c == u'\n' || c == u'\r') {
          at = Out::Put(at, u'\\');
          ++escapes;
          if (c == u'\n') c = u'n';
          if (c == u'\r') c = u'r';
        }
        at = Out::Put(at, c);
      }
    }
    *columns += name.size() + escapes + 2;
    return Out::Put(at, u'"');
  }

  static char* AsItIs(char* at, std::string_view ascii) { return Out::Ascii(at, ascii); }
  static char* AsItIs(char* at, std::u16string_view units) {
    for (char16_t c : units) at = Out::Put(at, c);
    return at;
  }

  // REG_SZ data between quotes, or null when a quoted string cannot give it
  // back exactly: it must be whole UTF-16 units with one terminator at the
  // end and nowhere else, and line breaks would split the string over lines
  // (such text goes as hex(1)). Its bytes are already UTF-16LE, so in a
  // version 5 file the units between those that need care are copied as
  // they are.
  static char* QuotedRegSz(char* at, std::span<const std::uint8_t> data) {
    if (data.size() < 2 || data.size() % 2 != 0 || UnitAt(data, data.size() / 2 - 1) != 0)
      return nullptr;
    const std::size_t count = data.size() / 2 - 1;  // without the terminator
    at = Out::Put(at, u'"');
    for (std::size_t i = 0; i < count;) {
      if (Wide && count - i >= 4) {
        // Copies four units, of which those before the first that needs
        // care are kept. The line's room holds the rest of the text, so
        // the copy stays inside it.
        std::memcpy(at, data.data() + 2 * i, 8);
        const std::uint64_t care = CareLanes<char16_t>(data.data() + 2 * i);
        const std::size_t plain = care == 0 ? 4 : std::countr_zero(care) / 16;
        at += 2 * plain;
        i += plain;
        if (plain == 4) continue;
      }
      const char16_t c = UnitAt(data, i++);
      if (c == 0 || c == u'\r' || c == u'\n') return nullptr;
      if (c == u'\\' || c == u'"') at = Out::Put(at, u'\\');
      at = Out::Put(at, c);
    }
    return Out::Put(at, u'"');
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
      ExportTree<true>(key, name, IsAscii(name));
    } else {
      ExportTree<false>(key, name, IsAscii(name));
    }
  }

  void Finish() { out_.Flush(); }

 private:
  void Ascii(std::string_view text) {
    char* at = out_.Reserve(2 * text.size());
    out_.Commit(wide_ ? Encoding<true>::Ascii(at, text) : Encoding<false>::Ascii(at, text));
  }

  // The key, its values in enumeration order, a blank line, then each
  // subkey depth-first. asciiName: fullName is ASCII throughout.
  template <bool Wide>
  void ExportTree(KeyHandle key, std::string& fullName, bool asciiName) {
    KeyLine<Wide>(fullName, asciiName);
    backend_.ForEachValue(key, [this](const ValueView& value) { ValueLine<Wide>(value); });
    char* at = out_.Reserve(4);
    out_.Commit(Encoding<Wide>::Ascii(at, "\r\n"));
    std::vector<std::string> names;
    backend_.ForEachSubkey(key, [&names](std::string_view name) { names.emplace_back(name); });
    for (const std::string& name : names) {
      ScopedKey subkey(backend_);
      if (subkey.Open(key, name, reg::kRead) != reg::kSuccess) continue;
      const std::size_t parentLength = fullName.size();
      fullName.append("\\").append(name);
      ExportTree<Wide>(subkey.Get(), fullName, asciiName && IsAscii(name));
      fullName.resize(parentLength);
    }
  }

  template <bool Wide>
  void KeyLine(std::string_view fullName, bool ascii) {
    if (!ascii) units_ = Utf8ToUtf16(fullName);
    const std::size_t count = ascii ? fullName.size() : units_.size();
    char* at = out_.Reserve((count + 4) * Encoding<Wide>::kBytesPerChar);
    at = Encoding<Wide>::Put(at, u'[');
    if (ascii) {
      at = Encoding<Wide>::Ascii(at, fullName);
    } else {
      for (char16_t c : units_) at = Encoding<Wide>::Put(at, c);
    }
    out_.Commit(Encoding<Wide>::Ascii(at, "]\r\n"));
  }

  template <bool Wide>
  void ValueLine(const ValueView& value) {
    const std::string_view name = value.name;
    const std::uint32_t type = value.type;
    using Line = LineWriter<Wide>;
    const bool asciiName = IsAscii(name);
    if (!asciiName) units_ = Utf8ToUtf16(name);
    const std::size_t nameUnits = asciiName ? name.size() : units_.size();
    const std::span<const std::uint8_t> data = HexData(value);
    char* at = out_.Reserve(Line::MaxValueLine(nameUnits, data.size()));
    std::size_t column = 1;
    if (nameUnits == 0) {
      at = Encoding<Wide>::Put(at, u'@');
    } else {
      at = asciiName ? Line::QuotedName(at, name, &column)
                     : Line::QuotedName(at, std::u16string_view(units_), &column);
      column -= 1;
    }
    at = Encoding<Wide>::Put(at, u'=');
    ++column;
    char* quoted = type == reg::kSz ? Line::QuotedRegSz(at, data) : nullptr;
    if (quoted != nullptr) {
      at = quoted;
    } else if (type == reg::kDword && data.size() == 4) {
      at = Encoding<Wide>::Ascii(at, "dword:");
      for (int i = 3; i >= 0; --i) {
        const std::uint8_t byte = data[static_cast<std::size_t>(i)];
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
  std::span<const std::uint8_t> HexData(const ValueView& value) {
    if (wide_ || (value.type != reg::kExpandSz && value.type != reg::kMultiSz)) return value.data;
    ansi_.resize(value.data.size() / 2);
    for (std::size_t i = 0; i < ansi_.size(); ++i)
      ansi_[i] = Utf16ToWindows1252(UnitAt(value.data, i));
    return ansi_;
  }

  RegistryBackend& backend_;
  bool wide_;
  ChunkedOutput out_;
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
