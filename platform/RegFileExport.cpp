// Writing registry trees as `.reg` files, exactly as regedit writes them.
#include <algorithm>
#include <cstdio>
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

// The file's text in its encoding: UTF-16LE for version 5, the ANSI code
// page for REGEDIT4. Grows in large steps; one file is one buffer.
class RegTextWriter {
 public:
  explicit RegTextWriter(RegFileFormat format) : wide_(format == RegFileFormat::Version5) {}

  void Unit(char16_t c) {
    char* at = Reserve(2);
    if (wide_) {
      at[0] = static_cast<char>(c & 0xFF);
      at[1] = static_cast<char>(c >> 8);
      size_ += 2;
    } else {
      at[0] = static_cast<char>(Utf16ToWindows1252(c));
      size_ += 1;
    }
  }
  // ASCII only.
  void Ascii(std::string_view text) {
    char* at = Reserve(2 * text.size());
    if (wide_) {
      for (char c : text) {
        *at++ = c;
        *at++ = 0;
      }
      size_ += 2 * text.size();
    } else {
      for (char c : text) *at++ = c;
      size_ += text.size();
    }
  }
  void HexByte(std::uint8_t byte) {
    const char digits[2] = {kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
    Ascii(std::string_view(digits, 2));
  }
  void Bom() {
    if (wide_) {
      char* at = Reserve(2);
      at[0] = '\xFF';
      at[1] = '\xFE';
      size_ += 2;
    }
  }

  std::string Take() {
    buffer_.resize(size_);
    size_ = 0;
    return std::move(buffer_);
  }

 private:
  char* Reserve(std::size_t bytes) {
    if (size_ + bytes > buffer_.size())
      buffer_.resize(std::max<std::size_t>(2 * buffer_.size(), size_ + bytes + (1u << 16)));
    return buffer_.data() + size_;
  }

  bool wide_;
  std::string buffer_;
  std::size_t size_ = 0;
};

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

class RegExporter {
 public:
  RegExporter(RegistryBackend& backend, RegFileFormat format)
      : backend_(backend), format_(format), out_(format) {
    out_.Bom();
    out_.Ascii(format == RegFileFormat::Version5 ? "Windows Registry Editor Version 5.00\r\n\r\n"
                                                 : "REGEDIT4\r\n\r\n");
  }

  void ExportKey(const std::string& fullName) {
    RootKey root = RootKey::CurrentUser;
    std::string_view path;
    if (!ParseRegKeyName(fullName, &root, &path))
      throw std::invalid_argument("unknown root key in '" + fullName + "'");
    KeyHandle key = RootHandle(root);
    if (!path.empty() && backend_.OpenKey(key, path, reg::kRead, &key) != reg::kSuccess)
      throw std::invalid_argument("no such key: '" + fullName + "'");
    std::string name = RootKeyLongName(root);
    if (!path.empty()) name.append("\\").append(path);
    ExportTree(key, name);
    if (!path.empty()) backend_.CloseKey(key);
  }

  std::string Take() { return out_.Take(); }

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
    ToUnits(utf8, units_);
    for (char16_t c : units_) out_.Unit(c);
  }

  // Writes text between quotes with regedit's escapes; the number of
  // characters written.
  std::size_t Quoted(std::u16string_view text, bool escapeLineBreaks) {
    std::size_t written = 2;
    out_.Ascii("\"");
    for (char16_t c : text) {
      const char* escape = nullptr;
      if (c == u'\\') escape = "\\\\";
      else if (c == u'"') escape = "\\\"";
      else if (escapeLineBreaks && c == u'\n') escape = "\\n";
      else if (escapeLineBreaks && c == u'\r') escape = "\\r";
      if (escape != nullptr) {
        out_.Ascii(escape);
        written += 2;
      } else {
        out_.Unit(c);
        ++written;
      }
    }
    out_.Ascii("\"");
    return written;
  }

  void ValueLine(std::string_view name, std::uint32_t type, const std::vector<std::uint8_t>& data) {
    std::size_t column = 2;
    if (name.empty()) {
      out_.Ascii("@=");
    } else {
      // Names have no other way to hold a line break than the escape Wine writes.
      ToUnits(name, units_);
      column = Quoted(units_, true) + 1;
      out_.Ascii("=");
    }
    if (type == reg::kSz && IsPlainRegSz(data)) {
      units_.resize(data.size() / 2 - 1);
      for (std::size_t i = 0; i < units_.size(); ++i) units_[i] = UnitAt(data, i);
      Quoted(units_, false);
    } else if (type == reg::kDword && data.size() == 4) {
      out_.Ascii("dword:");
      for (int i = 3; i >= 0; --i) out_.HexByte(data[static_cast<std::size_t>(i)]);
    } else {
      Hex(type, data, column);
    }
    out_.Ascii("\r\n");
  }

  void Hex(std::uint32_t type, const std::vector<std::uint8_t>& data, std::size_t column) {
    if (type == reg::kBinary) {
      out_.Ascii("hex:");
      column += 4;
    } else {
      char prefix[16];
      const int length = std::snprintf(prefix, sizeof prefix, "hex(%x):", type);
      out_.Ascii(std::string_view(prefix, static_cast<std::size_t>(length)));
      column += static_cast<std::size_t>(length);
    }
    const std::vector<std::uint8_t>& bytes = HexBytes(type, data);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      out_.HexByte(bytes[i]);
      if (i + 1 == bytes.size()) break;
      out_.Ascii(",");
      column += 3;
      if (column >= kHexWrapColumn) {
        out_.Ascii("\\\r\n  ");
        column = 2;
      }
    }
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
  RegExporter exporter(backend, format);
  for (const std::string& key : keys) exporter.ExportKey(key);
  return exporter.Take();
}

bool ExportRegFile(RegistryBackend& backend, const std::string& hostPath,
                   const std::vector<std::string>& keys, RegFileFormat format) {
  std::string bytes;
  try {
    bytes = ExportRegText(backend, keys, format);
  } catch (const std::invalid_argument&) {
    return false;
  }
  std::FILE* file = std::fopen(hostPath.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) == 0 && written) return true;
  std::remove(hostPath.c_str());  // a cut-off export would import as a smaller tree
  return false;
}

}  // namespace qv
