/*
 * Builds shell-link bytes in memory from ShellLinkParts. WriteShellLink writes the fixed header,
 * with flags set by which parts are filled in, then the optional item-ID list, the LinkInfo, the
 * string data and the environment block in that order, and ends with a zero terminal block. Every
 * multi-byte number is written little-endian by PutU16 or PutU32. Narrow strings go through Ansi
 * as Windows-1252 with a terminator, and wide ones are written as UTF-16LE. LinkToPath fills in
 * the parts the way a shortcut to a local path looks, and PathItems builds its item IDs.
 */
#include "tests/support/ShellLinkWriter.h"

#include <cstdint>

#include "platform/text/AnsiCodePage.h"
#include "platform/shell/ShellLink.h"
#include "platform/text/TextEncoding.h"

namespace qv::test {

using namespace shell_link;

namespace {

// Appends the low 16 bits of value, low byte first, whatever the host's byte order; higher bits
// are dropped, so 0x12345 is written as 45 23.
void PutU16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// The low half goes first, so 0x1234ABCD becomes CD AB 34 12.
void PutU32(std::string& out, std::uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

std::string U32(std::uint32_t value) {
  std::string out;
  PutU32(out, value);
  return out;
}

// The narrow copy, zero-terminated.
std::string Ansi(std::string_view text) {
  std::string out;
  // Each UTF-16 unit becomes one byte, so a character outside the Basic Multilingual Plane yields
  // two bytes, one per surrogate.
  for (char16_t unit : Utf8ToUtf16(text)) out += static_cast<char>(Utf16ToWindows1252(unit));
  out += '\0';
  return out;
}

// UTF-16LE without a terminator.
std::string Utf16(std::string_view text) {
  std::string out;
  // Each unit is written low byte first, so "A" becomes 41 00.
  for (char16_t unit : Utf8ToUtf16(text)) PutU16(out, unit);
  return out;
}

// UTF-16LE followed by a two-byte zero terminator.
std::string Unicode(std::string_view text) { return Utf16(text) + std::string(2, '\0'); }

// clsid: the 16 bytes of a class identifier as stored.
std::string ClassItem(std::uint8_t sortIndex, const char (&clsid)[17]) {
  // The type byte 0x1F, the sort index, then exactly 16 bytes of clsid; the explicit length keeps
  // embedded zero bytes and drops the literal's terminator, so the item is 18 bytes.
  return std::string(1, '\x1F') + static_cast<char>(sortIndex) + std::string(clsid, 16);
}

std::string IdList(const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& item : items) {
    // Each item's size field counts its own two bytes, so a 3-byte item is written as 05 00
    // followed by the item.
    PutU16(list, static_cast<std::uint32_t>(item.size() + 2));
    list += item;
  }
  PutU16(list, 0);  // the terminal item
  std::string out;
  // The leading size excludes its own two bytes but includes the terminal item: one 3-byte item
  // gives 07 00, 05 00, the three bytes, 00 00.
  PutU16(out, static_cast<std::uint32_t>(list.size()));
  return out + list;
}

std::string VolumeId() {
  std::string volume;
  PutU32(volume, 0x11);        // size: the fields and an empty label
  PutU32(volume, 3);           // DRIVE_FIXED
  PutU32(volume, 0x1234ABCD);  // serial number
  PutU32(volume, 0x10);        // label offset
  // The empty label is a single zero byte at offset 16, right after the four fields, making the 17
  // bytes the size field states.
  volume += '\0';
  return volume;
}

std::string NetworkLink(const ShellLinkParts& parts) {
  // The fixed part written below has five 32-bit fields, plus two Unicode offsets when
  // parts.unicode is set (28 bytes, 0x1C). Every offset counts from the start of this structure.
  const std::uint32_t fixed = parts.unicode ? 0x1C : kNetworkLinkMinimumSize;
  std::string strings = Ansi(parts.netName);
  // A device offset of zero means there is no device name; otherwise the device name follows the
  // narrow net name. For "\\server\share" (15 bytes with its terminator) in Unicode form, the
  // device name sits at 28 + 15 = 43.
  const std::uint32_t deviceAt = parts.deviceName.empty()
                                     ? 0
                                     : fixed + static_cast<std::uint32_t>(strings.size());
  if (!parts.deviceName.empty()) strings += Ansi(parts.deviceName);
  std::uint32_t netUnicodeAt = 0, deviceUnicodeAt = 0;
  if (parts.unicode) {
    // The Unicode copies follow all narrow strings, the net name first.
    netUnicodeAt = fixed + static_cast<std::uint32_t>(strings.size());
    strings += Unicode(parts.netName);
    if (!parts.deviceName.empty()) {
      deviceUnicodeAt = fixed + static_cast<std::uint32_t>(strings.size());
      strings += Unicode(parts.deviceName);
    }
  }
  std::string link;
  PutU32(link, fixed + static_cast<std::uint32_t>(strings.size()));
  // Bit value 1 is set only when there is a device name; 2 is always set.
  PutU32(link, (parts.deviceName.empty() ? 0 : 1) | 2);  // ValidDevice, ValidNetType
  PutU32(link, fixed);
  PutU32(link, deviceAt);
  PutU32(link, 0x00020000);  // WNNC_NET_LANMAN
  if (parts.unicode) {
    PutU32(link, netUnicodeAt);
    PutU32(link, deviceUnicodeAt);
  }
  return link + strings;
}

std::string LinkInfo(const ShellLinkParts& parts) {
  const std::uint32_t headerSize = parts.unicode ? kLinkInfoHeaderSizeUnicode : kLinkInfoHeaderSize;
  std::string body;
  // next() gives the offset, counted from the LinkInfo's first byte, at which the next appended
  // piece starts, so reading it before each append gives that piece's offset. An absent piece
  // keeps offset 0.
  auto next = [&] { return headerSize + static_cast<std::uint32_t>(body.size()); };
  std::uint32_t flags = 0, volumeAt = 0, localAt = 0, networkAt = 0, localUnicodeAt = 0;
  if (parts.hasLocalBasePath) {
    flags |= kVolumeIdAndLocalBasePath;
    volumeAt = next();
    body += VolumeId();
    localAt = next();
    body += Ansi(parts.localBasePath);
  }
  // A network link depends only on a non-empty netName, independent of hasLocalBasePath, so a link
  // can carry both.
  if (!parts.netName.empty()) {
    flags |= kCommonNetworkRelativeLinkAndPathSuffix;
    networkAt = next();
    body += NetworkLink(parts);
  }
  // The narrow suffix is always written; when commonPathSuffix is empty it is a lone zero byte.
  const std::uint32_t suffixAt = next();
  body += Ansi(parts.commonPathSuffix);
  std::uint32_t suffixUnicodeAt = 0;
  if (parts.unicode) {
    if (parts.hasLocalBasePath) {
      localUnicodeAt = next();
      body += Unicode(parts.localBasePath);
    }
    suffixUnicodeAt = next();
    body += Unicode(parts.commonPathSuffix);
  }
  std::string info;
  // At this point next() equals header plus body, which is the LinkInfo's total size.
  PutU32(info, next());
  PutU32(info, headerSize);
  PutU32(info, flags);
  PutU32(info, volumeAt);
  PutU32(info, localAt);
  PutU32(info, networkAt);
  PutU32(info, suffixAt);
  if (parts.unicode) {
    PutU32(info, localUnicodeAt);
    PutU32(info, suffixUnicodeAt);
  }
  return info + body;
}

std::string EnvironmentBlock(std::string_view target) {
  std::string ansi = Ansi(target);
  std::string wide = Unicode(target);
  // Both copies are terminated and then zero-padded, or cut, to 260 bytes and 520 bytes (260
  // UTF-16 units).
  ansi.resize(260, '\0');
  wide.resize(520, '\0');
  // The first field is the block's size: 4 + 4 + 260 + 520 = 788 = 0x314.
  return U32(0x314) + U32(0xA0000001) + ansi + wide;
}

}  // namespace

std::string MyComputerItem() {
  return ClassItem(0x50, "\xE0\x4F\xD0\x20\xEA\x3A\x69\x10\xA2\xD8\x08\x00\x2B\x30\x30\x9D");
}

std::string DriveItem(char letter) {
  // The type byte 0x2F, the letter and ":\", zero-padded to 23 bytes.
  std::string item = std::string(1, '\x2F') + letter + ":\\";
  item.resize(23, '\0');
  return item;
}

std::string FileSystemItem(std::string_view name, bool folder) {
  // The type byte is 0x31 for a folder and 0x32 for a file. Folders get size 0 and attribute 0x10;
  // files get size 1024 and attribute 0x20.
  std::string item(1, folder ? '\x31' : '\x32');
  item += '\0';
  PutU32(item, folder ? 0 : 1024);  // size
  PutU16(item, 0x5A21);             // DOS date and time
  PutU16(item, 0x6000);
  PutU16(item, folder ? 0x10 : 0x20);
  item += Ansi(name);
  // Padded to an even length: "App" gives 12 fixed bytes plus "App\0", 16 in all, so no padding;
  // "Apps" gives 17, so one zero byte is added.
  if (item.size() % 2 != 0) item += '\0';
  return item;
}

std::string ControlPanelItem() {
  return ClassItem(0x70, "\x68\x06\xEE\x26\x0A\xA0\xD7\x44\x93\x71\xBE\xB0\x64\xC9\x86\x83");
}

std::string ControlPanelAppletItem() {
  return ClassItem(0x00, "\x6A\xBE\x81\x7B\x2B\xCE\x76\x46\xA2\x9E\xEB\x90\x7A\x51\x26\xC5");
}

std::string UrlItem(std::string_view url) {
  // Two type bytes, a zero 32-bit field, then the URL as terminated UTF-16LE.
  return std::string("\x61\x80", 2) + U32(0) + Unicode(url);
}

std::vector<std::string> PathItems(std::string_view path) {
  std::vector<std::string> items{MyComputerItem()};
  // A path shorter than "X:\" yields only the My Computer item; otherwise path[0] is taken as the
  // drive letter and names start at index 3.
  if (path.size() < 3) return items;
  items.push_back(DriveItem(path[0]));
  std::size_t start = 3;
  while (start < path.size()) {
    const std::size_t slash = path.find('\\', start);
    const bool last = slash == std::string_view::npos;
    const std::string_view name = path.substr(start, last ? std::string_view::npos : slash - start);
    // Empty names from doubled or trailing backslashes are skipped. Only the piece after the last
    // backslash becomes a file item, so "C:\Apps\app.exe" gives My Computer, drive C, folder Apps
    // and file app.exe, while "C:\Apps\" makes Apps a folder.
    if (!name.empty()) items.push_back(FileSystemItem(name, !last));
    if (last) break;
    start = slash + 1;
  }
  return items;
}

WrittenShellLink WriteShellLink(const ShellLinkParts& parts) {
  // kIsUnicode is always set, matching the string data below, which is written only as UTF-16.
  std::uint32_t flags = kIsUnicode;
  if (!parts.idList.empty()) flags |= kHasLinkTargetIdList;
  if (parts.linkInfo) flags |= kHasLinkInfo;
  // forceNoLinkInfo is independent of linkInfo, so a LinkInfo can be both written and flagged to
  // be ignored.
  if (parts.forceNoLinkInfo) flags |= kForceNoLinkInfo;
  if (!parts.name.empty()) flags |= kHasName;
  if (!parts.relativePath.empty()) flags |= kHasRelativePath;
  if (!parts.workingDir.empty()) flags |= kHasWorkingDir;
  if (!parts.arguments.empty()) flags |= kHasArguments;
  if (!parts.iconLocation.empty()) flags |= kHasIconLocation;
  if (!parts.environmentTarget.empty()) flags |= kHasExpString;

  WrittenShellLink link;
  std::string& out = link.bytes;
  PutU32(out, kHeaderSize);
  out += kLinkClsid;
  PutU32(out, flags);
  PutU32(out, 0x20);           // FILE_ATTRIBUTE_ARCHIVE
  out += std::string(24, '\0');  // creation, access and write times
  PutU32(out, 1024);           // target size
  PutU32(out, 0);              // icon index
  PutU32(out, 1);              // SW_SHOWNORMAL
  PutU16(out, 0);              // hot key
  out += std::string(10, '\0');

  if (!parts.idList.empty()) out += IdList(parts.idList);
  if (parts.linkInfo) {
    // The LinkInfo's byte range is recorded so tests can find or alter it within bytes.
    link.linkInfoAt = out.size();
    out += LinkInfo(parts);
    link.linkInfoEnd = out.size();
  }
  // The strings go in this fixed order, and each one is skipped when empty.
  for (const std::string* text :
       {&parts.name, &parts.relativePath, &parts.workingDir, &parts.arguments, &parts.iconLocation}) {
    if (text->empty()) continue;
    // The count is in UTF-16 units, not bytes, and no terminator follows.
    PutU16(out, static_cast<std::uint32_t>(Utf8ToUtf16(*text).size()));
    out += Utf16(*text);
  }
  if (!parts.environmentTarget.empty()) out += EnvironmentBlock(parts.environmentTarget);
  PutU32(out, 0);  // the terminal extra-data block
  return link;
}

std::string LinkToPath(std::string_view path) {
  ShellLinkParts parts;
  parts.idList = PathItems(path);
  parts.localBasePath = std::string(path);
  // For "C:\Apps\app.exe", slash is 7, the relative path is ".\app.exe" and the working folder is
  // "C:\Apps".
  const std::size_t slash = path.rfind('\\');
  parts.relativePath = ".\\" + std::string(path.substr(slash + 1));
  // slash == 2 means the target sits right under the drive root, so "C:\app.exe" gets the working
  // folder "C:\" rather than "C:".
  parts.workingDir = std::string(path.substr(0, slash == 2 ? 3 : slash));
  return WriteShellLink(parts).bytes;
}

}  // namespace qv::test
