/*
 * Serves shell requests from the mapped file system instead of Windows: every path is first made
 * full by files_, containment checks compare names through SameRegistryName, and identity checks
 * walk the host entries without following symbolic links. Deletion with undo moves the entry into
 * a "$Recycle.Bin" folder built from the drive's first two characters, while guarded deletion
 * first recomputes the file's identity and compares it with the one the caller judged. Explorer,
 * address and folder-chooser calls only record or answer under mutex_, so tests can read them back
 * from any thread.
 */
#include "platform/shell/MappedShell.h"

#include <filesystem>

#include "platform/shell/ShellLink.h"
#include "platform/text/TextEncoding.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// Text after the last backslash, or the whole path when there is none: "C:\a\b.txt" gives "b.txt".
std::string FileNameOf(std::string_view fullPath) {
  const std::size_t slash = fullPath.rfind('\\');
  return std::string(slash == std::string_view::npos ? fullPath : fullPath.substr(slash + 1));
}

// The name must end exactly at the folder or go on with a backslash, so "C:\ab" is not inside
// "C:\a" while "C:\a\b" is.
bool IsInside(std::string_view path, std::string_view folder) {
  if (path.size() < folder.size() || !SameRegistryName(path.substr(0, folder.size()), folder))
    return false;
  return path.size() == folder.size() || path[folder.size()] == '\\';
}

// Whether path lies below folder, names compared as Windows compares them.
bool IsBelow(std::string_view path, std::string_view folder) {
  // The path must be strictly longer, so the folder itself is never below itself; a folder ending
  // in a backslash, such as "C:\", needs only a matching prefix.
  if (folder.empty() || path.size() <= folder.size()) return false;
  return folder.back() == '\\' ? SameRegistryName(path.substr(0, folder.size()), folder)
                                : IsInside(path, folder);
}

// The host entries below hostFolder down to hostPath, each as named (a link
// is not resolved); empty when hostPath does not lie below hostFolder.
std::vector<fs::path> EntriesBelow(const fs::path& hostFolder, const fs::path& hostPath) {
  // An empty result means no relative path exists, and a leading ".." means hostPath leaves the
  // folder; e.g. folder "/m/c" with path "/m/c/a/f" gives "a/f" and the entries "/m/c/a" and
  // "/m/c/a/f".
  const fs::path relative = hostPath.lexically_relative(hostFolder);
  if (relative.empty() || *relative.begin() == "..") return {};
  std::vector<fs::path> entries;
  fs::path current = hostFolder;
  for (const fs::path& name : relative) {
    current /= name;
    entries.push_back(current);
  }
  return entries;
}

}  // namespace

std::optional<FileIdentity> MappedShell::UnlinkedFileIdentity(std::string_view folder,
                                                              std::string_view path) {
  const std::string fullFolder = files_.FullPath(folder);
  const std::string fullPath = files_.FullPath(path);
  // Checked on the mapped names first, then again on the host paths, which EntriesBelow must also
  // place below the folder.
  if (!IsBelow(fullPath, fullFolder)) return std::nullopt;
  const auto hostFolder = files_.HostPath(fullFolder);
  const auto hostPath = files_.HostPath(fullPath);
  if (!hostFolder || !hostPath) return std::nullopt;
  const std::vector<fs::path> entries = EntriesBelow(*hostFolder, *hostPath);
  if (entries.empty()) return std::nullopt;
  std::error_code error;
  // symlink_status looks at each link itself instead of what it names; every entry on the way must
  // be a directory and the last one a regular file.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const fs::file_status status = fs::symlink_status(entries[i], error);
    const bool last = i + 1 == entries.size();
    if (error || fs::is_symlink(status)) return std::nullopt;
    if (last ? !fs::is_regular_file(status) : !fs::is_directory(status)) return std::nullopt;
  }
  FileIdentity identity;
  identity.size = fs::file_size(entries.back(), error);
  if (error) return std::nullopt;
  // The last write is the raw tick count of the file clock, so it matches only when compared with
  // another value taken here.
  identity.lastWrite = fs::last_write_time(entries.back(), error).time_since_epoch().count();
  if (error) return std::nullopt;
  return identity;
}

GuardedDeletion MappedShell::DeleteUnlinkedFileWithUndo(std::string_view folder,
                                                        std::string_view path,
                                                        const FileIdentity& judged) {
  // Identity is taken again just before the move, so a file changed or replaced since it was
  // judged gives Changed and is left alone.
  const std::optional<FileIdentity> now = UnlinkedFileIdentity(folder, path);
  if (!now || *now != judged) return GuardedDeletion::Changed;
  return DeleteWithUndo(path) ? GuardedDeletion::Moved : GuardedDeletion::Failed;
}

std::string MappedShell::FileTypeName(std::string_view path) {
  if (files_.DirectoryExists(path)) return "File folder";
  if (!files_.FileExists(path)) return "";
  const std::string name = FileNameOf(files_.FullPath(path));
  const std::size_t dot = name.rfind('.');
  // "README" and "a." both give "File"; "x.txt" gives "TXT File".
  if (dot == std::string::npos || dot + 1 == name.size()) return "File";
  const std::string extension = AsciiUpper(std::string_view(name).substr(dot + 1));
  if (extension == "LNK") return "Shortcut";
  if (extension == "URL") return "Internet Shortcut";
  return extension + " File";
}

std::string MappedShell::ShortcutTarget(std::string_view linkPath) {
  const std::optional<std::string> bytes = files_.ReadFile(linkPath);
  return bytes ? ShellLinkTargetPath(*bytes) : "";
}

bool MappedShell::DeleteWithUndo(std::string_view path) {
  const std::string full = files_.FullPath(path);
  // Covers "" and a root such as "C:\".
  if (full.size() <= 3) return false;  // nothing, or a drive root
  if (!files_.FileExists(full) && !files_.DirectoryExists(full)) return false;

  const std::string bin = full.substr(0, 2) + "\\$Recycle.Bin";
  // Entries already in the bin, or on a drive without one, are removed for good by RemoveTree.
  if (IsInside(full, bin) || !HasRecycleBin(full)) return files_.RemoveTree(full);
  if (!files_.DirectoryExists(bin) && !files_.MakeDirectory(bin)) return false;

  const std::string name = FileNameOf(full);
  std::string target = bin + "\\" + name;
  // The number follows the whole name: "a.txt", then "a.txt (2)", "a.txt (3)" until neither a file
  // nor a folder holds it.
  for (int copy = 2; files_.FileExists(target) || files_.DirectoryExists(target); ++copy)
    target = bin + "\\" + name + " (" + std::to_string(copy) + ")";
  return files_.MoveEntry(full, target);
}

bool MappedShell::HasRecycleBin(std::string_view path) {
  const std::string full = files_.FullPath(path);
  // Only a "X:" drive whose root "X:\" exists can have a bin.
  if (full.size() < 2 || full[1] != ':' || !files_.DirectoryExists(full.substr(0, 2) + "\\"))
    return false;
  std::lock_guard lock(mutex_);
  return drivesWithoutBin_.find(AsciiUpper(full.substr(0, 1))) == std::string::npos;
}

void MappedShell::SetWithoutRecycleBin(char drive) {
  std::lock_guard lock(mutex_);
  // A drive given twice is simply appended again; the lookup still finds it.
  drivesWithoutBin_ += AsciiUpper(std::string(1, drive));
}

void MappedShell::Explore(void*, std::string_view folder) {
  std::lock_guard lock(mutex_);
  explored_.emplace_back(folder);
}

void MappedShell::OpenAddress(std::string_view address) {
  std::lock_guard lock(mutex_);
  addresses_.emplace_back(address);
}

std::vector<std::string> MappedShell::OpenedAddresses() const {
  std::lock_guard lock(mutex_);
  return addresses_;
}

std::string MappedShell::ChooseFolder(void*, std::string_view caption) {
  std::lock_guard lock(mutex_);
  captions_.emplace_back(caption);
  return chosenFolder_;
}

void MappedShell::SetChosenFolder(std::string_view folder) {
  std::lock_guard lock(mutex_);
  chosenFolder_ = folder;
}

std::vector<std::string> MappedShell::ExploredFolders() const {
  std::lock_guard lock(mutex_);
  return explored_;
}

std::vector<std::string> MappedShell::ChooserCaptions() const {
  std::lock_guard lock(mutex_);
  return captions_;
}

}  // namespace qv
