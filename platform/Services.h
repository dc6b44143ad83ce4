#pragma once
// The platform services beside the registry, one small interface each, with a
// Win32 implementation (*Win32* files) and an in-memory or mapped one for
// Linux and tests. Paths are Windows paths in UTF-8 everywhere above this
// layer; only the mapped implementation knows host folders.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct DirectoryEntry {
  std::string name;
  bool isDirectory = false;
  std::uint32_t attributes = 0;  // FILE_ATTRIBUTE_* bits
};

struct VersionRecord {
  std::uint32_t platformId = 0;
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
};

// Files, folders, environment and the facts of the running system.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual bool FileExists(std::string_view path) = 0;       // a file, not a folder
  virtual bool DirectoryExists(std::string_view path) = 0;  // a folder
  virtual bool CreateDirectory(std::string_view path) = 0;  // one level; parent must exist
  // Entries of a folder in the order the file system gives them (NTFS: sorted
  // without regard to case); "." and ".." are left out. Empty when it cannot
  // be read.
  virtual std::vector<DirectoryEntry> ListDirectory(std::string_view path) = 0;
  virtual bool DeleteFile(std::string_view path) = 0;
  virtual std::optional<std::string> ReadFile(std::string_view path) = 0;  // raw bytes
  virtual bool WriteFile(std::string_view path, std::string_view bytes) = 0;

  // Expands %NAME% references (names without regard to case); an unknown
  // reference stays as it is. No length limit.
  virtual std::string ExpandEnvironment(std::string_view text) = 0;
  virtual std::string SystemFolder() = 0;  // as the platform gives it, no trailing backslash
  // Empty when the version query fails.
  virtual std::optional<VersionRecord> QueryVersion() = 0;
  // No value when the system lacks IsWow64Process; false from the call itself
  // when it fails (the caller raises).
  virtual std::optional<bool> QueryWow64(bool* callSucceeded) = 0;
  virtual std::string CurrentDirectory() = 0;
  virtual std::string ProgramPath() = 0;  // the program's own executable
};

enum class ShowState : int { Hide = 0, Normal = 1 };

// Starting other programs and waiting for them.
class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;
  // false when the program does not start; otherwise waits for its end.
  virtual bool CreateAndWait(std::string_view application, std::string_view commandLine,
                             ShowState show) = 0;
  // Opens file with the shell's default action; pump runs between polls of
  // the started process. Returns without waiting when nothing was started.
  virtual void ShellRunAndWait(void* ownerWindow, std::string_view file,
                               const std::function<void()>& pump) = 0;
  virtual std::vector<std::uint32_t> ProcessesNamed(std::string_view exeName) = 0;
  virtual bool Terminate(std::uint32_t processId) = 0;
};

// Shell services: type names, shortcut targets, deletion with undo, Explorer.
class Shell {
 public:
  virtual ~Shell() = default;
  virtual std::string FileTypeName(std::string_view path) = 0;
  // The local path a shell link points at; "" when it has none or cannot be read.
  virtual std::string ShortcutTarget(std::string_view linkPath) = 0;
  // Moves a file or a folder tree to the Recycle Bin (FOF_ALLOWUNDO).
  virtual bool DeleteWithUndo(std::string_view path) = 0;
  virtual void Explore(std::string_view folder) = 0;
  // "" when the user cancels.
  virtual std::string ChooseFolder(void* ownerWindow, std::string_view caption) = 0;
};

struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, dayOfWeek = 0;
};

// Time and locale: the platform's clock, formats and string comparison.
class Locale {
 public:
  virtual ~Locale() = default;
  virtual LocalTime Now() = 0;
  virtual std::string ShortDateFormat() = 0;  // e.g. "M/d/yyyy"
  virtual std::string LongTimeFormat() = 0;   // e.g. "h:mm:ss tt"
  // <0, 0, >0 as CompareString with the user's locale.
  virtual int CompareStrings(std::string_view a, std::string_view b) = 0;
};

}  // namespace qv
