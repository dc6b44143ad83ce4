#pragma once
// Where the program keeps what it remembers: the keys and value names of the
// settings store below HKEY_CURRENT_USER, and the autostart value. Header
// only, so every layer that reads a setting can name it without linking the
// settings unit.
#include <string_view>

namespace qv {

inline constexpr std::string_view kSettingsKey = "\\Software\\Quorvane";
inline constexpr std::string_view kGeneralKey = "\\Software\\Quorvane\\General";
inline constexpr std::string_view kCustomScanKey = "\\Software\\Quorvane\\Custom Scan";
inline constexpr std::string_view kShortcutKey = "\\Software\\Quorvane\\Shortcut";
inline constexpr std::string_view kIgnoreListKey = "\\Software\\Quorvane\\Ignore List";
inline constexpr std::string_view kScheduleKey = "\\Software\\Quorvane\\Schedule";

// Value of kSettingsKey (boolean).
inline constexpr std::string_view kOptimizedValue = "Optimized";

// What the performance tweaks replaced, for the roll-back: a copy of each
// value that existed (named by its location, same type and bytes), and an
// empty text value per location that had no value.
inline constexpr std::string_view kRollBackKey = "\\Software\\Quorvane\\Roll-back";
inline constexpr std::string_view kRollBackAbsentKey = "\\Software\\Quorvane\\Roll-back\\Absent";

// Values of kGeneralKey.
inline constexpr std::string_view kCreateSrpValue = "Create SRP";                     // boolean
inline constexpr std::string_view kRemoveAutomaticallyValue = "Remove Automatically";  // boolean
inline constexpr std::string_view kLogScanningValue = "Log scanning";                 // boolean
inline constexpr std::string_view kStartupValue = "Startup";        // 0 "Disabled", 1 "Enabled"
inline constexpr std::string_view kBackupFolderValue = "Backup folder";  // string
inline constexpr std::string_view kLogFolderValue = "Log folder";        // string

// Values of kScheduleKey, all text. "Day ISO" (yyyy-mm-dd) keeps the day of
// "Day" whatever the short date format of the moment; "Last fired"
// (yyyy-mm-dd) is the day a "Daily" schedule last fired.
inline constexpr std::string_view kScheduleTypeValue = "Type";
inline constexpr std::string_view kScheduleDayValue = "Day";
inline constexpr std::string_view kScheduleDayIsoValue = "Day ISO";
inline constexpr std::string_view kScheduleDailyValue = "Daily";
inline constexpr std::string_view kScheduleActionValue = "Action";
inline constexpr std::string_view kScheduleLastFiredValue = "Last fired";

// First-run folders, appended to the program folder (which ends with a backslash).
inline constexpr std::string_view kDefaultBackupFolderName = "Backup";
inline constexpr std::string_view kDefaultLogFolderName = "Log";
// The program's own folder below the user's local application data, where the
// default folders go when the program folder cannot be written.
inline constexpr std::string_view kDataFolderName = "Quorvane";

// The unnamed value of an ignore entry holds this text while it is active,
// and kIgnoreEntryInactive when the user cleared its check mark.
inline constexpr std::string_view kIgnoreEntryActive = "1";
inline constexpr std::string_view kIgnoreEntryInactive = "0";

// The autostart value in the current user's Run key: the program's quoted
// path, a blank and kAutoStartSwitch.
inline constexpr std::string_view kRunKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view AutoStartValue = "Quorvane AutoStart";
inline constexpr std::string_view kAutoStartSwitch = "/AutoStart";

}  // namespace qv
