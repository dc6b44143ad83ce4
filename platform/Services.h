#pragma once
// The platform services beside the registry, one small interface each, with a
// Win32 implementation (*Win32* files) and an in-memory or mapped one for
// Linux and tests. Paths are Windows paths in UTF-8 everywhere above this
// layer; only the mapped implementation knows host folders.
//
// No member is named like a macro of <windows.h> (CreateDirectory and
// DeleteFile are MakeDirectory and RemoveFile here), so the header declares
// the same names whether or not <windows.h> came first.
#include <cstdint>
#include <functional>
#include <memory>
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

// What a path names, as one attribute query finds it.
enum class EntryKind { None, File, Folder };

// What the system says about the process running under WOW64.
enum class Wow64Answer {
  NotAvailable,  // the system has no IsWow64Process
  CallFailed,    // it has one, and the call failed
  No,
  Yes,
};

// A file written piece by piece, so a large export is never held whole.
class FileWriter {
 public:
  // Closes the file if Close was not called; what was written stays.
  virtual ~FileWriter() = default;
  virtual bool Write(std::string_view bytes) = 0;
  // false when anything could not be written.
  virtual bool Close() = 0;
};

// Error codes of the file operations, numbered as Win32 numbers them.
namespace file_error {
inline constexpr std::uint32_t kPathNotFound = 3;
inline constexpr std::uint32_t kAccessDenied = 5;
inline constexpr std::uint32_t kWriteFault = 29;
inline constexpr std::uint32_t kSharingViolation = 32;
inline constexpr std::uint32_t kDiskFull = 112;
inline constexpr std::uint32_t kInvalidName = 123;
}  // namespace file_error

// Files, folders, environment and the facts of the running system.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual bool FileExists(std::string_view path) = 0;       // a file, not a folder
  virtual bool DirectoryExists(std::string_view path) = 0;  // a folder
  // FileExists and DirectoryExists in one lookup, for the checks that take
  // either; this default asks both.
  virtual EntryKind KindOf(std::string_view path);
  // Whether a folder that comes with Windows itself (SysWOW64) is there. Such
  // a folder does not come or go while the program runs, and the checks ask
  // for every path they test, so the Win32 file system asks the disk once;
  // this default asks DirectoryExists each time.
  virtual bool WindowsFolderExists(std::string_view path) { return DirectoryExists(path); }
  virtual bool MakeDirectory(std::string_view path) = 0;
  // Entries of a folder in the order the file system gives them (NTFS: sorted
  // without regard to case); "." and ".." are left out. Empty when it cannot
  // be read.
  virtual std::vector<DirectoryEntry> ListDirectory(std::string_view path) = 0;
  virtual bool RemoveFile(std::string_view path) = 0;
  virtual bool RemoveEmptyDirectory(std::string_view path) = 0;  // an empty folder only
  virtual std::optional<std::string> ReadFile(std::string_view path) = 0;  // raw bytes
  // At most the first maxBytes of the file; this default reads it whole.
  virtual std::optional<std::string> ReadFileStart(std::string_view path, std::size_t maxBytes);
  // Creates or replaces the file: 0 when written, otherwise the platform's
  // error code (3 path not found, 5 access denied, 32 used by another
  // process, ...), whose system message tells the user why. The old file is
  // replaced in one step once the new content is whole on the disk: a write
  // that fails (a full disk, the program ended half-way) leaves it as it was.
  virtual std::uint32_t WriteFileStatus(std::string_view path, std::string_view bytes) = 0;
  bool WriteFile(std::string_view path, std::string_view bytes) {
    return WriteFileStatus(path, bytes) == 0;
  }
  // Creates (or empties) the file for writing; null when it cannot. This
  // default collects the bytes and hands them to WriteFile on Close.
  virtual std::unique_ptr<FileWriter> CreateFileWriter(std::string_view path);

  // Expands %NAME% references (names without regard to case); an unknown
  // reference stays as it is. No length limit. The text comes back unchanged
  // when the platform fails.
  virtual std::string ExpandEnvironment(std::string_view text) = 0;
  // As the platform gives it (no trailing backslash unless a drive root);
  // empty when the platform fails.
  virtual std::string SystemFolder() = 0;
  // Empty when the version query fails.
  virtual std::optional<VersionRecord> QueryVersion() = 0;
  virtual Wow64Answer QueryWow64() = 0;
  virtual std::string CurrentDirectory() = 0;  // with no trailing backslash unless a drive root
  virtual std::string ProgramPath() = 0;       // the program's own executable
};

// Show states of a started program's window (the SW_* numbers).
enum class ShowState : int { Hide = 0, Normal = 1 };

// A running process as a process snapshot lists it.
struct ProcessEntry {
  std::uint32_t id = 0;
  std::string exeFile;  // as the snapshot gives it: usually the file name only
};

// A process this program started. Destroying it releases it (the process
// runs on); only its starter waits for it.
class ChildProcess {
 public:
  virtual ~ChildProcess() = default;
  // Waits without a time limit for the process to end; its exit code.
  virtual std::uint32_t Wait() = 0;
  // Ends this process and no other, with exit code kTerminatedExitCode. Any
  // thread, also while the starter waits. false when it cannot be ended.
  virtual bool Terminate() = 0;
  static constexpr std::uint32_t kTerminatedExitCode = 1;
};

// Starting other programs and waiting for them.
class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;
  // Starts the program with its normal priority, without a current folder of
  // its own; null when it does not start.
  virtual std::unique_ptr<ChildProcess> Start(std::string_view application,
                                              std::string_view commandLine, ShowState show) = 0;
  // false when the program does not start; otherwise waits for its end.
  bool CreateAndWait(std::string_view application, std::string_view commandLine,
                     ShowState show) {
    const std::unique_ptr<ChildProcess> process = Start(application, commandLine, show);
    if (!process) return false;
    process->Wait();
    return true;
  }
  // Opens file with the shell's default action and waits for the started
  // process to end, running pump (at least once) while it waits: its exit
  // code. Returns at once, with no value, when nothing was started.
  virtual std::optional<std::uint32_t> ShellRunAndWait(void* ownerWindow, std::string_view file,
                                                       const std::function<void()>& pump) = 0;
  // Every running process (CreateToolhelp32Snapshot order).
  virtual std::vector<ProcessEntry> ListProcesses() = 0;
  // The module file name of a process as the platform reports it ("\??\" and
  // "\SystemRoot\" forms included); "" when it cannot be read.
  virtual std::string ProcessImagePath(std::uint32_t processId) = 0;
  // Ends the process with exit code 0; false when it cannot be opened or ended.
  virtual bool Terminate(std::uint32_t processId) = 0;
};

// What tells one file from another: its volume and file number where the
// platform has them (0 where not), its size and its last write time, so a
// file replaced or rewritten since it was judged no longer matches.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t fileIndex = 0;
  std::uint64_t size = 0;
  std::int64_t lastWrite = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What became of a guarded deletion with undo.
enum class GuardedDeletion {
  Moved,
  // Not the regular file judged, or reached through a link: left alone.
  Changed,
  // The shell failed to move it.
  Failed,
};

// Shell services: type names, shortcut targets, deletion with undo, Explorer.
class Shell {
 public:
  virtual ~Shell() = default;
  virtual std::string FileTypeName(std::string_view path) = 0;
  // The local path a shell link points at; "" when it has none or cannot be read.
  virtual std::string ShortcutTarget(std::string_view linkPath) = 0;
  // Moves a file or a folder tree to the Recycle Bin (FOF_ALLOWUNDO), asking
  // nothing and showing no progress and no error; false when the shell
  // reports a failure. Where the volume has no Recycle Bin, the item is
  // deleted for good.
  virtual bool DeleteWithUndo(std::string_view path) = 0;
  // Whether the volume holding path keeps what DeleteWithUndo deletes in a
  // Recycle Bin (a network share, for one, does not).
  virtual bool HasRecycleBin(std::string_view path) = 0;
  // A folder that a standard user can write (a shortcut folder) must not
  // steer an elevated deletion elsewhere. path lies below folder (path is
  // folder, a backslash and the rest); the folder itself is taken as given.
  // The identity of the file at path, read without following links; nothing
  // when it is not a regular file, or when it or any folder between folder
  // and it is a junction or symbolic link (a reparse point).
  virtual std::optional<FileIdentity> UnlinkedFileIdentity(std::string_view folder,
                                                           std::string_view path) = 0;
  // DeleteWithUndo of that file, only while UnlinkedFileIdentity would still
  // give judged; the folders between are held so none is swapped for a link
  // while it moves.
  virtual GuardedDeletion DeleteUnlinkedFileWithUndo(std::string_view folder,
                                                     std::string_view path,
                                                     const FileIdentity& judged) = 0;
  // Opens the folder in an Explorer window; the result is not reported.
  virtual void Explore(void* ownerWindow, std::string_view folder) = 0;
  // Opens a web address with the user's browser; the result is not reported.
  virtual void OpenAddress(std::string_view address) = 0;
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
  // The date in the short date format and the time in the long time format,
  // with the locale's own month and day names and AM/PM texts. The base
  // applies the two pictures with the US English texts.
  virtual std::string ShortDateText(const LocalTime& time);
  virtual std::string LongTimeText(const LocalTime& time);
  // <0, 0, >0 as CompareString with the user's locale.
  virtual int CompareStrings(std::string_view a, std::string_view b) = 0;
};

}  // namespace qv
