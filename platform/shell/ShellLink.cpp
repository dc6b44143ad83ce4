#include "platform/shell/ShellLink.h"

#include <optional>

#include "platform/text/AnsiCodePage.h"
#include "platform/text/TextEncoding.h"

namespace qv {

using namespace shell_link;

namespace {

// A bounded window on the file: every read checks its own end, so no field,
// offset or count of the file can take a read outside it.
class Bytes {
 public:
  explicit Bytes(std::string_view bytes) : bytes_(bytes) {}

  std::size_t Size() const { return bytes_.size(); }

  std::optional<std::uint32_t> U16(std::size_t at) const { return Number(at, 2); }
  std::optional<std::uint32_t> U32(std::size_t at) const { return Number(at, 4); }

  // The window [at, at + size); none when it does not fit.
  std::optional<Bytes> Sub(std::size_t at, std::size_t size) const {
    if (at > bytes_.size() || size > bytes_.size() - at) return std::nullopt;
    return Bytes(bytes_.substr(at, size));
  }
  std::optional<Bytes> From(std::size_t at) const {
    if (at > bytes_.size()) return std::nullopt;
    return Bytes(bytes_.substr(at));
  }
  bool Holds(std::size_t at, std::string_view expected) const {
    return at <= bytes_.size() && bytes_.substr(at, expected.size()) == expected;
  }

  // A zero-terminated code-page string starting at at; none when the window
  // ends before its terminator.
  std::optional<std::string> AnsiString(std::size_t at) const {
    if (at >= bytes_.size()) return std::nullopt;
    const std::size_t end = bytes_.find('\0', at);
    if (end == std::string_view::npos) return std::nullopt;
    return Utf16ToUtf8(Windows1252ToUtf16(bytes_.substr(at, end - at)));
  }

  // A UTF-16LE string ending with a zero code unit; none when the window
  // ends before it.
  std::optional<std::string> UnicodeString(std::size_t at) const {
    std::u16string text;
    for (std::size_t i = at;; i += 2) {
      const std::optional<std::uint32_t> unit = U16(i);
      if (!unit) return std::nullopt;
      if (*unit == 0) return Utf16ToUtf8(text);
      text.push_back(static_cast<char16_t>(*unit));
    }
  }

 private:
  std::optional<std::uint32_t> Number(std::size_t at, std::size_t width) const {
    if (at > bytes_.size() || width > bytes_.size() - at) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = width; i-- > 0;)
      value = (value << 8) | static_cast<unsigned char>(bytes_[at + i]);
    return value;
  }

  std::string_view bytes_;
};

// The record's string at offset offsetAt points to: the Unicode copy when
// the record has one (unicodeOffsetAt set and non-zero), else the code-page
// one. An offset of 0 means the string is absent (""); one that points
// outside the record, or a string without its terminator, makes none.
std::optional<std::string> RecordString(const Bytes& record, std::size_t offsetAt,
                                        std::optional<std::size_t> unicodeOffsetAt) {
  if (unicodeOffsetAt) {
    const std::optional<std::uint32_t> offset = record.U32(*unicodeOffsetAt);
    if (!offset) return std::nullopt;
    if (*offset != 0) return record.UnicodeString(*offset);
  }
  const std::optional<std::uint32_t> offset = record.U32(offsetAt);
  if (!offset) return std::nullopt;
  if (*offset == 0) return std::string();
  return record.AnsiString(*offset);
}

// The shell appends the suffix to the base with one separator between them.
std::string JoinPath(const std::string& base, const std::string& suffix) {
  if (base.empty() || suffix.empty()) return base;
  if (base.back() == '\\' || suffix.front() == '\\') return base + suffix;
  return base + "\\" + suffix;
}

// The LinkInfo record of the link, exactly its own size; none when the link
// has none (or says to ignore it) or the record does not fit the file.
std::optional<Bytes> LinkInfoOf(const Bytes& file) {
  if (file.U32(0) != kHeaderSize || !file.Holds(kClsidAt, kLinkClsid)) return std::nullopt;
  const std::optional<std::uint32_t> flags = file.U32(kFlagsAt);
  if (!flags) return std::nullopt;

  std::size_t at = kHeaderSize;
  if (*flags & kHasLinkTargetIdList) {
    const std::optional<std::uint32_t> idListSize = file.U16(at);
    if (!idListSize || !file.Sub(at + 2, *idListSize)) return std::nullopt;
    at += 2 + *idListSize;
  }
  if (!(*flags & kHasLinkInfo) || (*flags & kForceNoLinkInfo)) return std::nullopt;

  const std::optional<std::uint32_t> size = file.U32(at);
  if (!size || *size < kLinkInfoHeaderSize) return std::nullopt;
  return file.Sub(at, *size);
}

// "\\server\share" of the CommonNetworkRelativeLink; none when unreadable.
std::optional<std::string> NetworkShareName(const Bytes& linkInfo) {
  const std::optional<std::uint32_t> offset = linkInfo.U32(kNetworkLinkOffsetAt);
  if (!offset) return std::nullopt;
  const std::optional<Bytes> start = linkInfo.From(*offset);
  const std::optional<std::uint32_t> size = start ? start->U32(0) : std::nullopt;
  if (!size || *size < kNetworkLinkMinimumSize) return std::nullopt;
  const std::optional<Bytes> link = linkInfo.Sub(*offset, *size);
  if (!link) return std::nullopt;
  // The Unicode offsets follow only when the net name starts after them.
  const std::optional<std::uint32_t> netNameOffset = link->U32(kNetNameOffsetAt);
  if (!netNameOffset) return std::nullopt;
  const bool hasUnicode = *netNameOffset > kNetworkLinkMinimumSize;
  return RecordString(*link, kNetNameOffsetAt,
                      hasUnicode ? std::optional<std::size_t>(kNetNameUnicodeOffsetAt) : std::nullopt);
}

}  // namespace

std::string ShellLinkTargetPath(std::string_view bytes) {
  const std::optional<Bytes> linkInfo = LinkInfoOf(Bytes(bytes));
  if (!linkInfo) return "";
  const std::optional<std::uint32_t> headerSize = linkInfo->U32(4);
  const std::optional<std::uint32_t> linkInfoFlags = linkInfo->U32(kLinkInfoFlagsAt);
  if (!headerSize || !linkInfoFlags || *headerSize < kLinkInfoHeaderSize ||
      *headerSize > linkInfo->Size())
    return "";
  const bool hasUnicode = *headerSize >= kLinkInfoHeaderSizeUnicode;
  auto unicodeAt = [&](std::size_t at) {
    return hasUnicode ? std::optional<std::size_t>(at) : std::nullopt;
  };

  const std::optional<std::string> suffix =
      RecordString(*linkInfo, kCommonPathSuffixOffsetAt, unicodeAt(kCommonPathSuffixUnicodeOffsetAt));
  if (!suffix) return "";

  // A network share comes first, as SLGP_UNCPRIORITY asks.
  if (*linkInfoFlags & kCommonNetworkRelativeLinkAndPathSuffix) {
    const std::optional<std::string> share = NetworkShareName(*linkInfo);
    if (!share) return "";
    if (!share->empty()) return JoinPath(*share, *suffix);
  }
  if (*linkInfoFlags & kVolumeIdAndLocalBasePath) {
    const std::optional<std::string> base =
        RecordString(*linkInfo, kLocalBasePathOffsetAt, unicodeAt(kLocalBasePathUnicodeOffsetAt));
    if (!base) return "";
    return JoinPath(*base, *suffix);
  }
  return "";
}

}  // namespace qv
