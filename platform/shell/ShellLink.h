#pragma once
// The shell-link (.lnk) file format read without the shell, for systems that
// have none: bytes in, the target's path out. No I/O.
//
// A link made by the shell records its target twice: as an item-ID list for
// the shell namespace and, for file-system targets, as a LinkInfo record with
// the path itself. Only the LinkInfo gives a path; links to web addresses and
// Control Panel items carry none.
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// What IShellLink::GetPath with SLGP_UNCPRIORITY gives for the link: a
// network share's name ("\\server\share") joined with the common path suffix
// when the LinkInfo records one, otherwise the local base path joined with
// the suffix. "" when the bytes are not a shell link, stop short of its
// LinkInfo, point outside themselves, or record no path.
//
// The header, the item-ID list and the LinkInfo must be whole; what follows
// them (names, arguments, extra data) is not read. Narrow strings of the
// LinkInfo are taken as Windows-1252; the Unicode copies win when present.
std::string ShellLinkTargetPath(std::string_view bytes);

namespace shell_link {
// The layout, as the tests' writer needs it too.
inline constexpr std::uint32_t kHeaderSize = 0x4C;
// {00021401-0000-0000-C000-000000000046} as stored (little-endian fields).
inline constexpr std::string_view kLinkClsid{
    "\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16};
inline constexpr std::size_t kClsidAt = 4;
inline constexpr std::size_t kFlagsAt = 0x14;

// LinkFlags.
inline constexpr std::uint32_t kHasLinkTargetIdList = 0x1;
inline constexpr std::uint32_t kHasLinkInfo = 0x2;
inline constexpr std::uint32_t kHasName = 0x4;
inline constexpr std::uint32_t kHasRelativePath = 0x8;
inline constexpr std::uint32_t kHasWorkingDir = 0x10;
inline constexpr std::uint32_t kHasArguments = 0x20;
inline constexpr std::uint32_t kHasIconLocation = 0x40;
inline constexpr std::uint32_t kIsUnicode = 0x80;
inline constexpr std::uint32_t kForceNoLinkInfo = 0x100;
inline constexpr std::uint32_t kHasExpString = 0x200;

// LinkInfo: header fields (offsets from the LinkInfo's start) and flags.
inline constexpr std::uint32_t kLinkInfoHeaderSize = 0x1C;
inline constexpr std::uint32_t kLinkInfoHeaderSizeUnicode = 0x24;
inline constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x1;
inline constexpr std::uint32_t kCommonNetworkRelativeLinkAndPathSuffix = 0x2;
inline constexpr std::size_t kLinkInfoFlagsAt = 8;
inline constexpr std::size_t kVolumeIdOffsetAt = 12;
inline constexpr std::size_t kLocalBasePathOffsetAt = 16;
inline constexpr std::size_t kNetworkLinkOffsetAt = 20;
inline constexpr std::size_t kCommonPathSuffixOffsetAt = 24;
inline constexpr std::size_t kLocalBasePathUnicodeOffsetAt = 28;
inline constexpr std::size_t kCommonPathSuffixUnicodeOffsetAt = 32;

// CommonNetworkRelativeLink: fields from its own start.
inline constexpr std::uint32_t kNetworkLinkMinimumSize = 0x14;
inline constexpr std::size_t kNetNameOffsetAt = 8;
inline constexpr std::size_t kDeviceNameOffsetAt = 12;
inline constexpr std::size_t kNetNameUnicodeOffsetAt = 20;
}  // namespace shell_link

}  // namespace qv
