/*
 * Builds regedit command lines and judges their results. An export first removes any existing
 * target file, runs the editor hidden, and counts as Done only with exit code 0 and a non-empty
 * file. An import is handed to the editor only when the file's start passes the header test. If
 * the WaitedProcess reports Ended, either call becomes Stopped.
 */
#include "backup/RegistryEditor.h"

#include "platform/Platform.h"
#include "platform/regfile/RegFile.h"

namespace qv {

namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Enough for either header, BOM included.
constexpr std::size_t kHeaderBytes = 128;

bool IsRegistryExport(const std::string& file) {
  const std::optional<std::string> start = Platform::Files().ReadFileStart(file, kHeaderBytes);
  return start && HasRegFileHeader(*start);
}

bool IsNonEmptyFile(const std::string& file) {
  const std::optional<std::string> start = Platform::Files().ReadFileStart(file, 1);
  return start && !start->empty();
}

}  // namespace

std::string RegistryEditorPath() { return WindowsDirectory() + "regedit.exe"; }

std::string ExportParameters(std::string_view key, std::string_view fileWithoutExtension) {
  // For key HKEY_USERS and file C:\B\HKEY_USERS this gives ' /e "C:\B\HKEY_USERS.reg"
  // "HKEY_USERS"'.
  return " /e " + Quoted(std::string(fileWithoutExtension) + ".reg") + " " + Quoted(key);
}

std::string ImportParameters(std::string_view file) { return " /s " + Quoted(file); }

EditorOutcome ExportRegistryBranch(const std::string& key, const std::string& fileWithoutExtension,
                                   WaitedProcess& editor,
                                   const std::function<void(const std::string&)>& showCaption) {
  const std::string parameters = ExportParameters(key, fileWithoutExtension);
  if (showCaption) showCaption(parameters);
  const std::string file = fileWithoutExtension + ".reg";
  FileSystem& files = Platform::Files();
  // Only a file this run wrote may count as its export.
  if (files.FileExists(file)) files.RemoveFile(file);
  const std::optional<std::uint32_t> exitCode =
      CreateProcessAndWait(RegistryEditorPath(), parameters, ShowState::Hide, editor);
  // Ended is tested before the exit code, so a stopped editor yields Stopped whatever code it
  // left, and its partial file is deleted.
  if (editor.Ended()) {
    if (files.FileExists(file)) files.RemoveFile(file);
    return EditorOutcome::Stopped;
  }
  // An absent exit code (the editor did not start) never equals 0, so it fails; a zero-length file
  // also fails.
  return exitCode == 0u && IsNonEmptyFile(file) ? EditorOutcome::Done : EditorOutcome::Failed;
}

EditorOutcome ImportRegistryFile(const std::string& file, WaitedProcess& editor) {
  // Only the first kHeaderBytes bytes are read. A missing or unreadable file gives no start and
  // fails without starting the editor.
  if (!IsRegistryExport(file)) return EditorOutcome::Failed;
  const std::optional<std::uint32_t> exitCode =
      CreateProcessAndWait(RegistryEditorPath(), ImportParameters(file), ShowState::Hide, editor);
  if (editor.Ended()) return EditorOutcome::Stopped;
  return exitCode == 0u ? EditorOutcome::Done : EditorOutcome::Failed;
}

}  // namespace qv
