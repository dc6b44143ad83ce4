/*
 * Writes the per-scan log file. WriteScanLog checks the "Log scanning" setting, reads the log
 * folder, creates it, and writes two CRLF-ended lines (date and time, finding count) as single
 * bytes into a file named by the current time. Both settings are read from the General key under
 * the current user.
 */
#include "scan/ScanLog.h"

#include "platform/text/AnsiCodePage.h"
#include "platform/locale/DateTimeText.h"
#include "platform/files/Folders.h"
#include "platform/Platform.h"
#include "platform/Services.h"
#include "platform/text/TextEncoding.h"
#include "platform/registry/uRegistry.h"
#include "settings/SettingsKeys.h"

namespace qv {

namespace {
// The log is written in the system's ANSI code page, without a byte-order mark.
std::string ToAnsi(std::string_view text) {
  std::string bytes;
  // Each UTF-16 unit becomes exactly one byte, so the file is as long as the text has units.
  for (char16_t unit : Utf8ToUtf16(text)) bytes += static_cast<char>(Utf16ToWindows1252(unit));
  return bytes;
}
}  // namespace

bool ScanLogEnabled() {
  RegistryAccessor accessor(ReadAccess);
  accessor.SetRoot(RootKey::CurrentUser);
  accessor.Open(kGeneralKey, false);
  // A missing value counts as off; any number other than 1 does too.
  return accessor.HasValue(kLogScanningValue) && accessor.ReadNumber(kLogScanningValue) == 1;
}

std::string LogFolder() {
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(RootKey::CurrentUser);
  accessor.Open(kGeneralKey, false);
  std::string folder;
  if (accessor.HasValue(kLogFolderValue)) folder = accessor.ReadText(kLogFolderValue);
  // An unset folder stays empty, so WriteScanLog can refuse it.
  return WithTrailingBackslash(folder);
}

std::string WriteScanLog(int findingCount) {
  if (!ScanLogEnabled()) return "";
  const std::string folder = LogFolder();
  // An empty folder would put the log in the current directory, so it is refused before anything
  // is created.
  if (folder.empty()) throw ScanLogError("Unable to create directory");
  ForceDirectories(folder);
  Locale& locale = Platform::LocaleServices();
  const std::string content = "DateTime: " + LocaleDateTimeText(locale.Now()) + "\r\n" +
                              "Errors: " + std::to_string(findingCount) + "\r\n";
  // The folder is read again here; the file's name comes from a second clock reading.
  const std::string path = LogFolder() + FileStampText(locale.Now()) + ".txt";
  if (const std::uint32_t error = Platform::Files().WriteFileStatus(path, ToAnsi(content)))
    throw ScanLogError("Cannot create file \"" + path + "\". " + Platform::SystemMessageLine(error));
  return path;
}

}  // namespace qv
