#include "checks/rFontPath.h"

#include <array>
#include <string_view>
#include <vector>

#include "checks/CheckSteps.h"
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

bool IsWindows9x(int versionCode) { return versionCode >= 1 && versionCode <= 3; }

// A font given by its file name alone lives in the Windows fonts folder.
std::string FontFilePath(const std::string& text) {
  if (text.find_first_of("\\:") != std::string::npos) return text;
  return WindowsDirectory() + "FONTS\\" + text;
}

}  // namespace

std::string TRoutineFontPath::CategoryName() const { return "Windows Fonts"; }

std::string TRoutineFontPath::Description() const { return "Checks if there are missing fonts"; }

void TRoutineFontPath::Scan(ListItem& scanRow) {
  ErrorCount = 0;
  RefreshVersionInfo();
  const KeyPair& keys = IsWindows9x(WindowsVersionCode()) ? kWindows9xFontKeys : kWindowsNtFontKeys;
  // The second key is walked even after a stop in the first; its guard then
  // marks the row.
  for (std::string_view key : keys) ScanKey(scanRow, RootKey::LocalMachine, std::string(key));
}

void TRoutineFontPath::ScanKey(ListItem& scanRow, RootKey rootKey, const std::string& keyPath) {
  if (StopBeforeStartKey(scanRow)) return;
  if (SkipIgnoredStartKey(scanRow, StartKeyText(rootKey, keyPath))) return;
  // Without the 64-bit view flag: the view a 32-bit program sees.
  RegistryAccessor registry(DefaultAccess);
  registry.SetRoot(rootKey);
  if (!registry.Open(keyPath, false)) return;
  std::vector<std::string> fonts;
  registry.ValueNames(fonts);
  for (const std::string& font : fonts) {
    const std::string location = ItemLocation(rootKey, keyPath, font);
    ShowScanning(scanRow, location);
    const std::string file = FontFilePath(registry.ReadText(font));
    if (!file.empty() && !PathExists(file, false))
      Report(scanRow, location, file, "Font missed", kPriorityLow);
    if (StopAfterItem()) return;
  }
}

}  // namespace qv
