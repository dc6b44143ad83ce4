// Writing registry trees as `.reg` files, exactly as regedit writes them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/AnsiCodePage.h"
#include "platform/RegFile.h"
#include "platform/RegistryBackend.h"
#include "platform/TextEncoding.h"
#include "platform/uRegistry.h"

namespace qv {

namespace {
constexpr char kHexDigits[] = "0123456789abcdef";
// regedit breaks hex data after the comma that reaches this column, so a
// line with its trailing backslash never exceeds 80 characters.
constexpr std::size_t kHexWrapColumn = 77;

// The file's text in its encoding, UTF-16LE for version 5 and the ANSI code
// page for REGEDIT4, handed to a sink in chunks: a large export never needs a
// buffer of its whole size.
class RegTextWriter {
 public:
  using Sink = std::function<void(std::string_view)>;

  RegTextWriter(RegFileFormat format, Sink sink)
      : wide_(format == RegFileFormat::Version5), sink_(std::move(sink)), buffer_(kChunk, '\0') {}

  bool Wide() const { return wide_; }

  // Room for at most `bytes` bytes at the end of the text; Commit says how
  // many were written.
  char* Reserve(std::size_t bytes) {
    if (size_ + bytes > buffer_.size()) {
      Flush();
      if (bytes > buffer_.size()) buffer_.resize(bytes);
    }
    return buffer_.data() + size_;
  }
  void Commit(char* end) { size_ = static_cast<std::size_t>(end - buffer_.data()); }

  // Writes one unit at `at` in the file's encoding; returns the new end.
  template <bool Wide>
  static char* PutAs(char* at, char16_t c) {
    if constexpr (Wide) {
      at[0] = static_cast<char>(c & 0xFF);
      at[1] = static_cast<char>(c >> 8);
      return at + 2;
    } else {
      *at = static_cast<char>(c < 0x80 ? c : Utf16ToWindows1252(c));
      return at + 1;
    }
  }
  char* Put(char* at, char16_t c) const { return wide_ ? PutAs<true>(at, c) : PutAs<false>(at, c); }
  // ASCII text.
  void Ascii(std::string_view text) {
    char* at = Reserve(2 * text.size());
    for (char c : text) at = Put(at, static_cast<char16_t>(c));
    Commit(at);
  }
  void Units(std::u16string_view text) {
    char* at = Reserve(2 * text.size());
    for (char16_t c : text) at = Put(at, c);
    Commit(at);
  }

  void Flush() {
    if (size_ > 0) sink_(std::string_view(buffer_.data(), size_));
    size_ = 0;
  }

 private:
  static constexpr std::size_t kChunk = std::size_t{1} << 18;

  bool wide_;
  Sink sink_;
  std::string buffer_;
  std::size_t size_ = 0;
};

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Units of a registry name or text; ASCII without the round trip.
void ToUnits(std::string_view utf8, std::u16string& units) {
  units.clear();
  std::size_t i = 0;
  while (i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80) ++i;
  units.resize(i);
  for (std::size_t k = 0; k < i; ++k) units[k] = static_cast<char16_t>(utf8[k]);
  if (i < utf8.size()) units += Utf8ToUtf16(utf8.substr(i));
}

char16_t UnitAt(const std::vector<std::uint8_t>& data, std::size_t index) {
  return static_cast<char16_t>(data[2 * index] | (data[2 * index + 1] << 8));
}

// REG_SZ data that a quoted string gives back exactly: whole UTF-16 units,
// one terminator at the end and nowhere else. Line breaks would split the
// quoted string over lines, so such text goes as hex(1) too.
bool IsPlainRegSz(const std::vector<std::uint8_t>& data) {
  if (data.size() < 2 || data.size() % 2 != 0) return false;
  const std::size_t units = data.size() / 2;
  if (UnitAt(data, units - 1) != 0) return false;
  for (std::size_t i = 0; i + 1 < units; ++i) {
    const char16_t c = UnitAt(data, i);
    if (c == 0 || c == u'\r' || c == u'\n') return false;
  }
  return true;
}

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
  if (key.path.empty()) return true;
  KeyHandle handle = 0;
  if (backend.OpenKey(RootHandle(key.root), key.path, reg::kRead, &handle) != reg::kSuccess)
    return false;
  backend.CloseKey(handle);
  return true;
}

class RegExporter {
 public:
  RegExporter(RegistryBackend& backend, RegFileFormat format, RegTextWriter::Sink sink)
      : backend_(backend), format_(format), out_(format, std::move(sink)) {
    if (out_.Wide()) {
      char* at = out_.Reserve(2);
      *at++ = '\xFF';
      *at++ = '\xFE';
      out_.Commit(at);
    }
    out_.Ascii(format == RegFileFormat::Version5 ? "Windows Registry Editor Version 5.00\r\n\r\n"
                                                 : "REGEDIT4\r\n\r\n");
  }

  void ExportKey(const std::string& fullName) {
    const ExportedKey exported = ParseExportedKey(fullName);
    KeyHandle key = RootHandle(exported.root);
    if (!exported.path.empty() &&
        backend_.OpenKey(key, exported.path, reg::kRead, &key) != reg::kSuccess)
      throw std::invalid_argument("no such key: '" + fullName + "'");
    std::string name = RootKeyLongName(exported.root);
    if (!exported.path.empty()) name.append("\\").append(exported.path);
    ExportTree(key, name);
    if (!exported.path.empty()) backend_.CloseKey(key);
  }

  void Finish() { out_.Flush(); }

 private:
  // The key, its values in enumeration order, a blank line, then each
  // subkey depth-first.
  void ExportTree(KeyHandle key, std::string& fullName) {
    out_.Ascii("[");
    Text(fullName);
    out_.Ascii("]\r\n");
    std::string name;
    std::uint32_t type = 0, size = 0;
    for (std::uint32_t i = 0; backend_.EnumValue(key, i, &name) == reg::kSuccess; ++i)
      if (backend_.QueryValue(key, name, &type, &data_, &size) == reg::kSuccess)
        ValueLine(name, type, data_);
    out_.Ascii("\r\n");
    for (std::uint32_t i = 0; backend_.EnumKey(key, i, &name) == reg::kSuccess; ++i) {
      KeyHandle subkey = 0;
      if (backend_.OpenKey(key, name, reg::kRead, &subkey) != reg::kSuccess) continue;
      const std::size_t parentLength = fullName.size();
      fullName.append("\\").append(name);
      ExportTree(subkey, fullName);
      fullName.resize(parentLength);
      backend_.CloseKey(subkey);
    }
  }

  void Text(std::string_view utf8) {
    if (IsAscii(utf8)) return out_.Ascii(utf8);
    ToUnits(utf8, units_);
    out_.Units(units_);
  }

  // Writes `count` units read by unit(i) between quotes, with regedit's
  // escapes; the number of characters written.
  template <typename UnitAtIndex>
  std::size_t Quoted(std::size_t count, UnitAtIndex unit, bool escapeLineBreaks) {
    return out_.Wide() ? QuotedAs<true>(count, unit, escapeLineBreaks)
                       : QuotedAs<false>(count, unit, escapeLineBreaks);
  }
  template <bool Wide, typename UnitAtIndex>
  std::size_t QuotedAs(std::size_t count, UnitAtIndex unit, bool escapeLineBreaks) {
    char* at = out_.Reserve(4 * count + 4);
    at = RegTextWriter::PutAs<Wide>(at, u'"');
    std::size_t escapes = 0;
    for (std::size_t i = 0; i < count; ++i) {
      char16_t c = unit(i);
      if (c == u'\\' || c == u'"' || (escapeLineBreaks && (c == u'\n' || c == u'\r'))) {
        at = RegTextWriter::PutAs<Wide>(at, u'\\');
        ++escapes;
        if (c == u'\n') c = u'n';
        if (c == u'\r') c = u'r';
      }
      at = RegTextWriter::PutAs<Wide>(at, c);
    }
    at = RegTextWriter::PutAs<Wide>(at, u'"');
    out_.Commit(at);
    return count + escapes + 2;
  }

  // REG_SZ data between quotes. Its bytes are already UTF-16LE, so in a
  // version 5 file the runs between escapes are copied as they are.
  void QuotedRegSz(const std::vector<std::uint8_t>& data) {
    const std::size_t count = data.size() / 2 - 1;  // without the terminator
    if (!out_.Wide()) {
      QuotedAs<false>(count, [&data](std::size_t i) { return UnitAt(data, i); }, false);
      return;
    }
    char* at = out_.Reserve(4 * count + 4);
    at = RegTextWriter::PutAs<true>(at, u'"');
    std::size_t run = 0;  // first unit not copied yet
    for (std::size_t i = 0; i < count; ++i) {
      const char16_t c = UnitAt(data, i);
      if (c != u'\\' && c != u'"') continue;
      std::memcpy(at, data.data() + 2 * run, 2 * (i - run));
      at = RegTextWriter::PutAs<true>(at + 2 * (i - run), u'\\');
      run = i;  // the escaped unit itself goes with the next run
    }
    std::memcpy(at, data.data() + 2 * run, 2 * (count - run));
    at = RegTextWriter::PutAs<true>(at + 2 * (count - run), u'"');
    out_.Commit(at);
  }

  void ValueLine(std::string_view name, std::uint32_t type, const std::vector<std::uint8_t>& data) {
    std::size_t column = 2;
    if (name.empty()) {
      out_.Ascii("@=");
    } else if (IsAscii(name)) {
      // Names have no other way to hold a line break than the escape Wine writes.
      column = Quoted(name.size(), [name](std::size_t i) { return char16_t(name[i]); }, true) + 1;
      out_.Ascii("=");
    } else {
      ToUnits(name, units_);
      column = Quoted(units_.size(), [this](std::size_t i) { return units_[i]; }, true) + 1;
      out_.Ascii("=");
    }
    if (type == reg::kSz && IsPlainRegSz(data)) {
      QuotedRegSz(data);
    } else if (type == reg::kDword && data.size() == 4) {
      char number[14] = {'d', 'w', 'o', 'r', 'd', ':'};
      for (int i = 0; i < 4; ++i) {
        number[6 + 2 * i] = kHexDigits[data[3 - i] >> 4];
        number[7 + 2 * i] = kHexDigits[data[3 - i] & 0xF];
      }
      out_.Ascii(std::string_view(number, sizeof number));
    } else {
      Hex(type, data, column);
    }
    out_.Ascii("\r\n");
  }

  void Hex(std::uint32_t type, const std::vector<std::uint8_t>& data, std::size_t column) {
    char prefix[16] = "hex:";
    if (type != reg::kBinary) std::snprintf(prefix, sizeof prefix, "hex(%x):", type);
    out_.Ascii(prefix);
    column += std::strlen(prefix);
    const std::vector<std::uint8_t>& bytes = HexBytes(type, data);
    if (out_.Wide()) {
      HexBytesAs<true>(bytes, column);
    } else {
      HexBytesAs<false>(bytes, column);
    }
  }

  // "xx," per byte, wrapped after the comma that reaches column 77.
  template <bool Wide>
  void HexBytesAs(const std::vector<std::uint8_t>& bytes, std::size_t column) {
    // The first line is the shortest: at least 20 bytes a line but for it.
    const std::size_t maxChars = 3 * bytes.size() + 5 * (bytes.size() / 20 + 2);
    char* at = out_.Reserve(2 * maxChars);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      at = RegTextWriter::PutAs<Wide>(at, static_cast<char16_t>(kHexDigits[bytes[i] >> 4]));
      at = RegTextWriter::PutAs<Wide>(at, static_cast<char16_t>(kHexDigits[bytes[i] & 0xF]));
      if (i + 1 == bytes.size()) break;
      at = RegTextWriter::PutAs<Wide>(at, u',');
      column += 3;
      if (column >= kHexWrapColumn) {
        for (char16_t c : std::u16string_view(u"\\\r\n  ")) at = RegTextWriter::PutAs<Wide>(at, c);
        column = 2;
      }
    }
    out_.Commit(at);
  }

  // REGEDIT4 holds expandable and multi-string data in the ANSI code page.
  const std::vector<std::uint8_t>& HexBytes(std::uint32_t type,
                                            const std::vector<std::uint8_t>& data) {
    if (format_ != RegFileFormat::Regedit4 || (type != reg::kExpandSz && type != reg::kMultiSz))
      return data;
    ansi_.resize(data.size() / 2);
    for (std::size_t i = 0; i < ansi_.size(); ++i) ansi_[i] = Utf16ToWindows1252(UnitAt(data, i));
    return ansi_;
  }

  RegistryBackend& backend_;
  RegFileFormat format_;
  RegTextWriter out_;
  std::vector<std::uint8_t> data_;
  std::vector<std::uint8_t> ansi_;
  std::u16string units_;
};
}  // namespace

std::string ExportRegText(RegistryBackend& backend, const std::vector<std::string>& keys,
                          RegFileFormat format) {
  std::string text;
  RegExporter exporter(backend, format, [&text](std::string_view chunk) { text += chunk; });
  for (const std::string& key : keys) exporter.ExportKey(key);
  exporter.Finish();
  return text;
}

bool ExportRegFile(RegistryBackend& backend, const std::string& hostPath,
                   const std::vector<std::string>& keys, RegFileFormat format) {
  try {
    for (const std::string& key : keys)
      if (!KeyExists(backend, key)) return false;
  } catch (const std::invalid_argument&) {
    return false;
  }
  std::FILE* file = std::fopen(hostPath.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = true;
  try {
    RegExporter exporter(backend, format, [file, &written](std::string_view chunk) {
      written = written && std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
    });
    for (const std::string& key : keys) exporter.ExportKey(key);
    exporter.Finish();
  } catch (const std::invalid_argument&) {
    written = false;  // a key went away while the file was written
  }
  if (std::fclose(file) == 0 && written) return true;
  std::remove(hostPath.c_str());  // a cut-off export would import as a smaller tree
  return false;
}

}  // namespace qv
