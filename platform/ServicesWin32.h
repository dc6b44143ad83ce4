/*
 * Declares the Win32 implementations of the file system, process, shell and locale services, each
 * overriding its interface's pure virtual members. Win32FileSystem also replaces the defaults of
 * KindOf, WindowsFolderExists and ReadFileStart. It keeps the base CreateFileWriter, so its
 * writers still buffer a whole file and store it with one WriteFileStatus. Win32Processes keeps
 * the base CreateAndWait, which is Start followed by Wait.
 */
#pragma once
// The platform services over kernel32, shell32 and the locale API. Windows
// builds only; the application installs them at start.
#include "platform/Services.h"

#include <map>
#include <mutex>

namespace qv {

class Win32FileSystem : public FileSystem {
 public:
  bool FileExists(std::string_view path) override;
  bool DirectoryExists(std::string_view path) override;
  EntryKind KindOf(std::string_view path) override;
  // After the first ask for a path, the answer comes from windowsFolders_, so a folder created or
  // removed later is not seen.
  bool WindowsFolderExists(std::string_view path) override;
  bool MakeDirectory(std::string_view path) override;
  std::vector<DirectoryEntry> ListDirectory(std::string_view path) override;
  bool RemoveFile(std::string_view path) override;
  bool RemoveEmptyDirectory(std::string_view path) override;
  std::optional<std::string> ReadFile(std::string_view path) override;
  // Replaces the base, which reads the whole file before trimming it.
  std::optional<std::string> ReadFileStart(std::string_view path, std::size_t maxBytes) override;
  std::uint32_t WriteFileStatus(std::string_view path, std::string_view bytes) override;
  std::string ExpandEnvironment(std::string_view text) override;
  std::string SystemFolder() override;
  // RtlGetVersion from ntdll: GetVersionEx reports 6.2 to programs without a
  // compatibility manifest on every newer Windows.
  std::optional<VersionRecord> QueryVersion() override;
  Wow64Answer QueryWow64() override;
  std::string CurrentDirectory() override;
  std::string ProgramPath() override;

 private:
  std::mutex windowsFoldersLock_;
  // Keyed by the exact path text, so two spellings of one folder that differ only in case are
  // cached apart. std::less<> lets a string_view look up an entry without building a string.
  std::map<std::string, bool, std::less<>> windowsFolders_;  // path -> exists, as first asked
};

class Win32Processes : public ProcessLauncher {
 public:
  std::unique_ptr<ChildProcess> Start(std::string_view application, std::string_view commandLine,
                                      ShowState show) override;
  std::optional<std::uint32_t> ShellRunAndWait(void* ownerWindow, std::string_view file,
                       const std::function<void()>& pump) override;
  std::vector<ProcessEntry> ListProcesses() override;
  std::string ProcessImagePath(std::uint32_t processId) override;
  bool Terminate(std::uint32_t processId) override;
};

class Win32Shell : public Shell {
 public:
  std::string FileTypeName(std::string_view path) override;
  std::string ShortcutTarget(std::string_view linkPath) override;
  bool DeleteWithUndo(std::string_view path) override;
  bool HasRecycleBin(std::string_view path) override;
  std::optional<FileIdentity> UnlinkedFileIdentity(std::string_view folder,
                                                   std::string_view path) override;
  GuardedDeletion DeleteUnlinkedFileWithUndo(std::string_view folder, std::string_view path,
                                             const FileIdentity& judged) override;
  void Explore(void* ownerWindow, std::string_view folder) override;
  void OpenAddress(std::string_view address) override;
  std::string ChooseFolder(void* ownerWindow, std::string_view caption) override;
};

class Win32Locale : public Locale {
 public:
  LocalTime Now() override;
  std::string ShortDateFormat() override;
  std::string LongTimeFormat() override;
  // As the platform's date and time formatting writes them.
  std::string ShortDateText(const LocalTime& time) override;
  std::string LongTimeText(const LocalTime& time) override;
  int CompareStrings(std::string_view a, std::string_view b) override;
};

}  // namespace qv
