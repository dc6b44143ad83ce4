#pragma once
// Writes shell-link (.lnk) files in the shell's own binary format, for tests
// of the link reader and of the Program Shortcuts check:
//
//   tree.AddFile("C:\\Links\\App.lnk", test::LinkToPath("C:\\Apps\\app.exe"));
//
//   test::ShellLinkParts parts;            // a link to a share, Unicode LinkInfo
//   parts.netName = "\\\\server\\share";
//   parts.commonPathSuffix = "tools\\x.exe";
//   parts.unicode = true;
//   const test::WrittenShellLink link = test::WriteShellLink(parts);
//
// Texts are UTF-8; the narrow copies the format keeps are written in
// Windows-1252. Pure: bytes out, no files.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qv::test {

// Items of an item-ID list, each without its size field.
std::string MyComputerItem();
std::string DriveItem(char letter);
std::string FileSystemItem(std::string_view name, bool folder);
std::string ControlPanelItem();
std::string ControlPanelAppletItem();  // the Programs and Features applet
std::string UrlItem(std::string_view url);
// My Computer, the drive, then one item per folder and the file.
std::vector<std::string> PathItems(std::string_view path);

struct ShellLinkParts {
  std::vector<std::string> idList;  // empty: no item-ID list
  bool linkInfo = true;             // false: no LinkInfo at all
  bool forceNoLinkInfo = false;     // LinkInfo written, flagged to be ignored
  bool hasLocalBasePath = true;     // VolumeID and local base path
  std::string localBasePath;
  std::string commonPathSuffix;
  std::string netName;  // non-empty: a CommonNetworkRelativeLink
  std::string deviceName;
  bool unicode = false;  // Unicode copies of the LinkInfo strings
  // String data (written as Unicode when set) and the environment block.
  std::string name, relativePath, workingDir, arguments, iconLocation;
  std::string environmentTarget;
};

struct WrittenShellLink {
  std::string bytes;
  std::size_t linkInfoAt = 0;   // where the LinkInfo starts; 0 without one
  std::size_t linkInfoEnd = 0;  // just past it
};

WrittenShellLink WriteShellLink(const ShellLinkParts& parts);

// The link the shell writes for an existing local file or folder: item IDs
// for the path, the path as local base path, a relative path and a working
// folder.
std::string LinkToPath(std::string_view path);

}  // namespace qv::test
