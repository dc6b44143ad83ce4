#pragma once
// The settings store: everything the program remembers lives below
// HKEY_CURRENT_USER kSettingsKey (layout in settings/SettingsKeys.h), plus
// the autostart value in the current user's Run key. This unit recognises
// the first run, writes its defaults and sets or clears the autostart value;
// readers elsewhere open the keys themselves.
#include <string>
#include <string_view>
#include <vector>

#include "settings/SettingsKeys.h"

namespace qv {

// True when the product key cannot be opened (it is not created here).
bool IsFirstRun();

// Writes the first-run defaults, creating the keys: General with its six
// values, Custom Scan with one true value per category name (in the order
// given: the routine list's), Shortcut with one true value per ShellFolderPaths entry, and
// an empty Ignore List. dataFolder (DefaultDataFolder) ends with a backslash
// and holds the backup and log folders. Stops silently at the first registry
// refusal; what was written before stays.
void WriteFirstRunDefaults(const std::string& dataFolder,
                           const std::vector<std::string>& categories);

// The default shortcut folders: the absolute paths among the text values of
// the machine's and the user's Explorer "Shell Folders" keys (native and
// Wow6432Node), as stored, each path once (letter case ignored; the first
// spelling found is kept).
std::vector<std::string> ShellFolderPaths();

// With true writes AutoStartValue into the Run key (created when missing),
// raising RegistryError when it cannot be written; with false deletes it.
void SetAutoStart(bool enabled);
bool IsAutoStartSet();
// The autostart data for a program: its path in double quotes, a blank and
// kAutoStartSwitch.
std::string AutoStartCommand(std::string_view programPath);

// The folder of the program's executable, with its trailing backslash.
std::string ProgramFolder();

// The folder below which the default backup and log folders lie, with its
// trailing backslash: the program folder when a file can be written there;
// otherwise (an installed program run by a standard user) the user's local
// application-data folder + kDataFolderName (made when missing), or the
// program folder still when the system names no such folder.
std::string DefaultDataFolder();
std::string DefaultBackupFolder();  // DefaultDataFolder() + "Backup"
std::string DefaultLogFolder();     // DefaultDataFolder() + "Log"

}  // namespace qv
