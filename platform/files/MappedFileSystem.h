#pragma once
// Windows paths over host folders: each mapped drive letter stands for one
// host folder, and paths below it are matched component by component without
// regard to case, as NTFS does. Paths are normalised as Win32 does before it
// looks anything up ("/" for "\", "." and "..", trailing dots and blanks);
// network and device paths, unmapped drives and names Windows forbids name
// nothing; a "\\?\" drive path is taken as it is, without normalisation.
// The environment, system folder, version record, WOW64 answer, program path
// and current folder are plain settings with Windows-like defaults. There is
// no WOW64 redirection: a tree that stands for a 64-bit system seen by a
// 32-bit program holds the native system files in a folder really named
// "Sysnative". A tree that stands for a 64-bit system seen by a 64-bit
// program holds Windows\SysWOW64 as the real one does, and the file checks
// above this layer (FileExistsRedirected) look there too.
// Lookups go through a case-folded index of each drive's host folders
// (HostFolderIndex), kept current by every change made through this class;
// changes made on the host behind its back are not seen.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Services.h"
#include "platform/files/HostFolderIndex.h"

namespace qv {

class MappedFileSystem : public FileSystem {
 public:
  // No drive mapped; environment, version (2, 10.0), WOW64 (off) and program
  // path (C:\Program Files\Quorvane\quorvane.exe) at their defaults.
  MappedFileSystem();

  // Windows drive letter -> host folder (which must exist for anything below
  // it to exist). Mapping a letter again replaces the folder.
  void MapDrive(char letter, const std::filesystem::path& hostFolder);
  // Adds or replaces a variable (name without regard to case).
  void SetEnvironment(std::string_view name, std::string_view value);
  // No value: the version query fails.
  void SetVersion(std::optional<VersionRecord> version);
  void SetWow64(Wow64Answer answer);
  // Also moves the current folder to the program's folder unless one was set.
  void SetProgramPath(std::string_view path);
  void SetWorkingDirectory(std::string_view path);

  // The host path a Windows path names: the existing entry, or for a missing
  // last component the place it would be created in its existing parent.
  // No value when the path is invalid, unmapped or its parent is missing.
  std::optional<std::filesystem::path> HostPath(std::string_view windowsPath) const;
  // The full Windows path after normalisation ("C:\a\..\b." -> "C:\b"), with
  // the drive letter upper-cased; "" when the path names nothing.
  std::string FullPath(std::string_view windowsPath) const;

  bool FileExists(std::string_view path) override;
  bool DirectoryExists(std::string_view path) override;
  EntryKind KindOf(std::string_view path) override;
  bool MakeDirectory(std::string_view path) override;
  std::vector<DirectoryEntry> ListDirectory(std::string_view path) override;
  bool RemoveFile(std::string_view path) override;
  bool RemoveEmptyDirectory(std::string_view path) override;
  std::optional<std::string> ReadFile(std::string_view path) override;
  std::optional<std::string> ReadFileStart(std::string_view path, std::size_t maxBytes) override;
  std::uint32_t WriteFileStatus(std::string_view path, std::string_view bytes) override;
  std::unique_ptr<FileWriter> CreateFileWriter(std::string_view path) override;

  // Renames a file or folder to a path that does not exist yet, in an
  // existing folder of the same drive. False when either path is unusable
  // or the host refuses.
  bool MoveEntry(std::string_view from, std::string_view to);
  // Deletes a file, or a folder with everything in it (never a drive root).
  bool RemoveTree(std::string_view path);
  // Every host folder is listed again when next needed: for callers that
  // changed the host folders behind the file system's back.
  void ForgetListings();

  std::string ExpandEnvironment(std::string_view text) override;
  std::string SystemFolder() override;
  std::optional<VersionRecord> QueryVersion() override;
  Wow64Answer QueryWow64() override;
  std::string CurrentDirectory() override;
  std::string ProgramPath() override;

 private:
  // A path split after normalisation: drive letter, components below the
  // root, and whether it must name a folder (it ended in a backslash).
  struct WindowsPath {
    char drive = 'C';
    std::vector<std::string> components;
    bool mustBeFolder = false;
  };
  std::optional<WindowsPath> Parse(std::string_view path) const;
  std::optional<WindowsPath> ParseVerbatim(std::string_view path) const;

  // Where a parsed path lands in its drive's index: the existing entry, or
  // (entry null) the existing folder a missing last component would go in.
  // Callers hold indexMutex_ while they use it.
  struct Spot {
    HostFolderIndex* index = nullptr;
    HostFolderIndex::Node* entry = nullptr;
    HostFolderIndex::Node* parent = nullptr;
    std::string missingName;
    std::filesystem::path Host() const;
  };
  std::optional<Spot> Locate(const WindowsPath& path, bool allowMissingLast) const;
  // 0 when a file may be written at the spot a path lands on; otherwise the
  // code CreateFile gives.
  static std::uint32_t RefusedWriteTarget(const std::optional<Spot>& spot);
  // The existing entry a path names (a folder when the path ends in "\").
  HostFolderIndex::Node* Existing(const WindowsPath& path) const;
  std::optional<std::filesystem::path> ExistingFileHostPath(std::string_view path) const;
  std::string CurrentDirectoryOn(char drive) const;
  std::optional<std::string> Variable(std::string_view name) const;

  // Settings are read by every thread that touches files (the backup worker
  // and the in-process registry editor beside the UI thread) and written by
  // set-up code: readers share them.
  mutable std::shared_mutex mutex_;
  // The drives' indexes change on lookups too (a folder listed when first
  // needed): one lock serialises every use of them.
  mutable std::mutex indexMutex_;
  mutable std::map<char, std::unique_ptr<HostFolderIndex>> drives_;
  std::vector<std::pair<std::string, std::string>> environment_;
  std::optional<VersionRecord> version_;
  Wow64Answer wow64_ = Wow64Answer::No;
  std::string programPath_;
  std::optional<std::string> currentDirectory_;
};

// The folder part of a Windows path, without its trailing backslash unless it
// is a drive root ("C:\Apps\x.exe" -> "C:\Apps", "C:\x.exe" -> "C:\").
std::string WindowsParentFolder(std::string_view path);

}  // namespace qv
