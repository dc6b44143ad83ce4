#pragma once
// The sections of the store that the User Settings dialog shows: General,
// Custom Scan and Shortcut. A load reads each value on its own, a missing or
// wrongly typed value reading as its first-run default, and creates a
// missing section key; a section whose key cannot be opened is not loaded
// (nullopt), and the dialog then never writes it back, so a damaged or
// unreadable store is not wiped by the next Save.
//
// Saves raise RegistryError when the registry refuses a write; what was
// written before stays.
#include <optional>
#include <string>
#include <vector>

#include "settings/NamedFlags.h"

namespace qv {

struct GeneralSettings {
  bool createSrp = false;
  bool logScanning = true;
  int startup = 0;  // the Automatic Startup index: 0 "Disabled", 1 "Enabled"
  std::string backupFolder;  // as stored
  std::string logFolder;
  // The folder value was stored as text (a missing one reads as "").
  bool backupFolderStored = false;
  bool logFolderStored = false;
};

std::optional<GeneralSettings> LoadGeneralSettings();
// Writes the check boxes and the startup index, and each folder only when
// its write flag is set. Nothing when the General key does not open (it is
// not created here).
void SaveGeneralSettings(const GeneralSettings& settings, bool writeBackupFolder, bool writeLogFolder);

// One flag per category name, in the order given; a missing value reads as
// checked.
std::optional<std::vector<NamedFlag>> LoadCustomScan(const std::vector<std::string>& categories);
// Nothing when the Custom Scan key does not open.
void SaveCustomScan(const std::vector<NamedFlag>& categories);

// The shortcut folders in the key's enumeration order.
std::optional<std::vector<NamedFlag>> LoadShortcutFolders();
// The key then holds exactly these folders: each is written first, the
// values of folders no longer listed are removed after (so a refused write
// loses nothing). Nothing when the Shortcut key does not open.
void SaveShortcutFolders(const std::vector<NamedFlag>& folders);

// Autostart switched on from elsewhere (the scheduler): the Run value, and
// "Startup" = 1 so the dialog keeps it on. Raises as SetAutoStart does.
void EnableAutoStartSetting();

}  // namespace qv
