/*
 * Picks one pair of font-list keys by platform, either the Windows 9x pair or the NT pair, and
 * walks every value of both keys in that pair. A font whose file does not exist is reported, with
 * a bare file name first completed to the Windows fonts folder.
 */
#include "checks/rFontPath.h"

#include <array>
#include <string_view>

#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"

namespace qv {
namespace {

using KeyPair = std::array<std::string_view, 2>;

constexpr KeyPair kWindows9xFontKeys = {
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Fonts",
    "\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Fonts",
};
constexpr KeyPair kWindowsNtFontKeys = {
    "\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts",
    "\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\Fonts",
};

// Without the 64-bit view flag: the view a 32-bit program sees.
constexpr WalkOptions kFontsWalk{
    .items = WalkItems::Values, .access = DefaultAccess, .marksStop = false};

// A font given by its file name alone lives in the Windows fonts folder.
std::string FontFilePath(const std::string& text) {
  // A backslash or colon anywhere means a path was given, and it is tested as written. For
  // example, "C:\Fonts\a.ttf" stays as it is, while "arial.ttf" becomes WindowsDirectory()
  // followed by "FONTS\arial.ttf".
  if (text.find_first_of("\\:") != std::string::npos) return text;
  return WindowsDirectory() + "FONTS\\" + text;
}

}  // namespace

std::string TRoutineFontPath::CategoryName() const { return "Windows Fonts"; }

std::string TRoutineFontPath::Description() const { return "Checks if there are missing fonts"; }

void TRoutineFontPath::Scan(ListItem& scanRow) {
  ErrorCount = 0;
  // Only the chosen pair is walked in a scan: its plain key and its Wow6432Node key.
  const KeyPair& keys = IsWindows9x() ? kWindows9xFontKeys : kWindowsNtFontKeys;
  WalkStartKeys(scanRow, RootKey::LocalMachine, keys, kFontsWalk,
                [this](const WalkItem& item) { return CheckFont(item); });
}

ItemEnd TRoutineFontPath::CheckFont(const WalkItem& font) {
  const std::string location = font.ShowScanning();
  // An empty font text has no backslash, so it becomes the fonts folder path itself and is tested
  // as that.
  const std::string file = FontFilePath(font.registry.ReadText(font.name));
  if (!file.empty() && !PathExists(file, false))
    Report(font.scanRow, location, file, "Font missed", kPriorityLow);
  return ItemEnd::Next;
}

}  // namespace qv
