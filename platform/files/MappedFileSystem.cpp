/*
 * Presents host folders as Windows drives. MapDrive attaches a HostFolderIndex to a drive letter,
 * and Parse turns a Windows path into a drive plus a list of components. Locate walks the index to
 * a Spot, which names either an existing entry or a missing last name under an existing folder.
 * Each operation then acts on the Spot's host path and updates the index to match. Environment,
 * version, Wow64 answer, program path and working folder are plain settings guarded by the shared
 * mutex_, while indexMutex_ guards drives_ and every index. Each operation parses before it takes
 * indexMutex_.
 */
#include "platform/files/MappedFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/files/HostFileWrites.h"
#include "platform/text/TextEncoding.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// The Win32 directory and archive attribute bits. ListDirectory gives every folder the first and
// every file the second.
constexpr std::uint32_t kAttributeDirectory = 0x10;
constexpr std::uint32_t kAttributeArchive = 0x20;

char UpperDrive(char letter) {
  // Works on ASCII only: subtracting 32 turns 'a'..'z' into 'A'..'Z'. Every drives_ key and every
  // parsed drive is kept in this upper case.
  return (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 32) : letter;
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Characters Win32 refuses in a file or folder name.
bool IsValidName(std::string_view name) {
  // Control characters below 0x20 are refused along with the listed punctuation. A backslash never
  // arrives here, because paths are split on it first.
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20) return false;
    if (std::string_view("<>:\"|?*").find(c) != std::string_view::npos) return false;
  }
  return true;
}

// Drops trailing dots and blanks from the last name, so "a. ." names "a".
std::string_view TrimTrailingDotsAndBlanks(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  return name;
}

// Empty pieces from repeated, leading or trailing backslashes are skipped: "\a\\b\" gives "a" and
// "b". The loop runs until start passes size(), so the piece after the last backslash is still
// taken.
std::vector<std::string_view> SplitComponents(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\\', start), text.size());
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The Win32 code of a failed host file operation.
std::uint32_t FileErrorOfErrno(int error) {
  // Turns errno values into Win32 codes, and anything not listed becomes a write fault. ETXTBSY
  // and EDQUOT are matched only where the platform defines them.
  switch (error) {
    case ENOENT:
    case ENOTDIR: return file_error::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return file_error::kAccessDenied;
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
      return file_error::kSharingViolation;
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
    case ENOSPC: return file_error::kDiskFull;
    case ENAMETOOLONG:
    case EINVAL: return file_error::kInvalidName;
    default: return file_error::kWriteFault;
  }
}

}  // namespace

// Drops the last backslash and everything after it, but keeps the backslash of a drive root.
// "C:\app\x.exe" gives "C:\app", "C:\x.exe" gives "C:\", and text with no backslash gives "".
std::string WindowsParentFolder(std::string_view path) {
  const std::size_t slash = path.rfind('\\');
  if (slash == std::string_view::npos) return "";
  if (slash == 2 && path[1] == ':') return std::string(path.substr(0, 3));
  return std::string(path.substr(0, slash));
}

// Default answers for a drive-C layout, which callers can replace through the setters.
// environment_ is a list of name/value pairs that Variable scans in order.
MappedFileSystem::MappedFileSystem()
    : environment_{
          {"SystemRoot", "C:\\Windows"},
          {"windir", "C:\\Windows"},
          {"SystemDrive", "C:"},
          {"ProgramFiles", "C:\\Program Files"},
          {"ProgramFiles(x86)", "C:\\Program Files (x86)"},
          {"ProgramData", "C:\\ProgramData"},
          {"ALLUSERSPROFILE", "C:\\ProgramData"},
          {"USERPROFILE", "C:\\Users\\User"},
          {"APPDATA", "C:\\Users\\User\\AppData\\Roaming"},
          {"LOCALAPPDATA", "C:\\Users\\User\\AppData\\Local"},
          {"TEMP", "C:\\Users\\User\\AppData\\Local\\Temp"},
          {"TMP", "C:\\Users\\User\\AppData\\Local\\Temp"},
          {"HOMEDRIVE", "C:"},
          {"HOMEPATH", "\\Users\\User"},
      },
      version_(VersionRecord{2, 10, 0}),
      programPath_("C:\\Program Files\\Quorvane\\quorvane.exe") {}

void MappedFileSystem::MapDrive(char letter, const fs::path& hostFolder) {
  std::lock_guard lock(indexMutex_);
  // Mapping a letter again replaces its index, and with it every listing made so far.
  drives_[UpperDrive(letter)] = std::make_unique<HostFolderIndex>(hostFolder);
}

void MappedFileSystem::SetEnvironment(std::string_view name, std::string_view value) {
  std::unique_lock lock(mutex_);
  // Every entry that SameRegistryName matches to the name is removed before the new value is
  // added, so a name never appears twice after a set.
  auto same = [&](const auto& entry) { return SameRegistryName(entry.first, name); };
  environment_.erase(std::remove_if(environment_.begin(), environment_.end(), same),
                     environment_.end());
  // As on Windows, a variable cannot hold an empty value: setting one removes it.
  if (!value.empty()) environment_.emplace_back(std::string(name), std::string(value));
}

void MappedFileSystem::SetVersion(std::optional<VersionRecord> version) {
  std::unique_lock lock(mutex_);
  version_ = version;
}

void MappedFileSystem::SetWow64(Wow64Answer answer) {
  std::unique_lock lock(mutex_);
  wow64_ = answer;
}

void MappedFileSystem::SetProgramPath(std::string_view path) {
  std::unique_lock lock(mutex_);
  programPath_ = path;
}

void MappedFileSystem::SetWorkingDirectory(std::string_view path) {
  std::unique_lock lock(mutex_);
  currentDirectory_ = std::string(path);
}

std::string MappedFileSystem::CurrentDirectory() {
  std::shared_lock lock(mutex_);
  // With no working folder set, the folder holding programPath_ serves, as WindowsParentFolder
  // gives it.
  return currentDirectory_ ? *currentDirectory_ : WindowsParentFolder(programPath_);
}

std::string MappedFileSystem::ProgramPath() {
  std::shared_lock lock(mutex_);
  return programPath_;
}

std::optional<VersionRecord> MappedFileSystem::QueryVersion() {
  std::shared_lock lock(mutex_);
  return version_;
}

Wow64Answer MappedFileSystem::QueryWow64() {
  std::shared_lock lock(mutex_);
  return wow64_;
}

std::optional<std::string> MappedFileSystem::Variable(std::string_view name) const {
  std::shared_lock lock(mutex_);
  for (const auto& [key, value] : environment_)
    if (SameRegistryName(key, name)) return value;
  return std::nullopt;
}

std::string MappedFileSystem::SystemFolder() {
  // Falls back to C:\Windows once SystemRoot has been removed by setting it to an empty value.
  return Variable("SystemRoot").value_or("C:\\Windows") + "\\system32";
}

// As RtlExpandEnvironmentStrings: a reference whose name is unknown (or that
// has no closing "%") keeps its "%", and scanning resumes right after it, so
// the closing "%" of an unknown name may open the next reference.
std::string MappedFileSystem::ExpandEnvironment(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      out += text[i++];
      continue;
    }
    const std::size_t close = text.find('%', i + 1);
    if (close != std::string_view::npos) {
      if (auto value = Variable(text.substr(i + 1, close - i - 1))) {
        out += *value;
        i = close + 1;
        continue;
      }
    }
    // Example: for "%A%B%" with only B defined, "%A" is copied because A is unknown. The scan
    // resumes at "A", so the next "%" opens "%B%", which expands, and the result is "%A" followed
    // by B's value.
    out += '%';
    ++i;
  }
  return out;
}

std::string MappedFileSystem::CurrentDirectoryOn(char drive) const {
  std::string current;
  {
    std::shared_lock lock(mutex_);
    current = currentDirectory_ ? *currentDirectory_ : WindowsParentFolder(programPath_);
  }
  // The working folder counts only when it lies on the drive asked for. Any other drive starts at
  // its root: asking for D while "C:\work" is current gives "D:\".
  if (current.size() >= 2 && UpperDrive(current[0]) == drive && current[1] == ':') return current;
  return std::string(1, drive) + ":\\";
}

// "\\?\C:\..." hands the rest to the file system as it is: no "/" for "\",
// no "." or "..", no trimming, and only drive paths (no "UNC\...").
std::optional<MappedFileSystem::WindowsPath> MappedFileSystem::ParseVerbatim(
    std::string_view path) const {
  if (path.size() < 3 || !IsDriveLetter(path[0]) || path[1] != ':' || path[2] != '\\')
    return std::nullopt;
  WindowsPath result;
  result.drive = UpperDrive(path[0]);
  std::string_view rest = path.substr(3);
  // A trailing backslash, or a bare root, demands a folder. That backslash is then dropped, so the
  // split sees no empty last piece.
  result.mustBeFolder = rest.empty() || rest.back() == '\\';
  if (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
  if (rest.empty()) return result;
  for (std::size_t start = 0; start <= rest.size();) {
    const std::size_t end = std::min(rest.find('\\', start), rest.size());
    const std::string_view part = rest.substr(start, end - start);
    // Unlike Parse, an empty piece (a doubled backslash), "." or ".." refuses the whole path
    // instead of being skipped or resolved.
    if (part.empty() || part == "." || part == ".." || part.find('/') != std::string_view::npos ||
        !IsValidName(part))
      return std::nullopt;
    result.components.emplace_back(part);
    start = end + 1;
  }
  return result;
}

std::optional<MappedFileSystem::WindowsPath> MappedFileSystem::Parse(std::string_view path) const {
  if (path.empty() || path.find('\0') != std::string_view::npos) return std::nullopt;
  if (path.starts_with("\\\\?\\")) return ParseVerbatim(path.substr(4));
  std::string text(path);
  std::replace(text.begin(), text.end(), '/', '\\');
  if (text.rfind("\\\\", 0) == 0) return std::nullopt;  // network and device paths

  WindowsPath result;
  std::string_view rest = text;
  std::string base;  // the folder a relative path starts from
  if (text.size() >= 2 && IsDriveLetter(text[0]) && text[1] == ':') {
    result.drive = UpperDrive(text[0]);
    rest.remove_prefix(2);
    // A drive letter with no backslash after the colon is relative to that drive's current folder.
    // "D:x" becomes D:\x, or lands below the working folder when that folder is on D.
    if (rest.empty() || rest.front() != '\\') base = CurrentDirectoryOn(result.drive);
  } else {
    // A path with no drive takes the working folder's drive. A rooted path such as "\x" uses only
    // that drive, while a relative path starts from the working folder.
    const std::string current = CurrentDirectoryOn('C');
    const bool currentHasDrive = current.size() >= 2 && IsDriveLetter(current[0]) && current[1] == ':';
    result.drive = currentHasDrive ? UpperDrive(current[0]) : 'C';
    // rest cannot be empty here, because an empty path was refused above.
    if (rest.front() != '\\') base = current;
  }
  if (!base.empty()) {
    // The current folder is itself an absolute path on result.drive.
    const std::string_view below = std::string_view(base).substr(std::min<std::size_t>(2, base.size()));
    for (std::string_view part : SplitComponents(below)) result.components.emplace_back(part);
  }

  const std::vector<std::string_view> parts = SplitComponents(rest);
  const bool endsInSeparator = !rest.empty() && rest.back() == '\\';
  // A path that ends in a backslash, or has nothing after its drive or root, must name a folder.
  // "C:\a\" and "C:" both set mustBeFolder.
  result.mustBeFolder = endsInSeparator || parts.empty();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    if (part == ".") continue;
    if (part == "..") {
      // A ".." above the root is dropped without complaint: "C:\..\a" is "C:\a".
      if (!result.components.empty()) result.components.pop_back();
      continue;
    }
    const bool last = i + 1 == parts.size();
    // A last name made only of dots and blanks vanishes once trimmed: "C:\a\. ." gives C:\a.
    if (last && !endsInSeparator) {
      part = TrimTrailingDotsAndBlanks(part);
      if (part.empty()) continue;
    } else if (part.size() >= 2 && part.back() == '.' && part[part.size() - 2] != '.') {
      part.remove_suffix(1);  // "name." is "name"
    }
    if (!IsValidName(part)) return std::nullopt;
    result.components.emplace_back(part);
  }
  return result;
}

fs::path MappedFileSystem::Spot::Host() const {
  // For a missing name, this is the host path that name would have under its parent folder.
  return entry != nullptr ? index->HostPathOf(*entry) : index->HostPathOf(*parent) / missingName;
}

// Walks the drive's index one component at a time through Child, which may list a folder on its
// first use. Only the last component may be missing, and only when allowMissingLast is set. The
// Spot then holds the parent folder and the name as spelled in the path, which becomes the host
// name of anything created there.
std::optional<MappedFileSystem::Spot> MappedFileSystem::Locate(const WindowsPath& path,
                                                               bool allowMissingLast) const {
  const auto drive = drives_.find(path.drive);
  if (drive == drives_.end()) return std::nullopt;
  HostFolderIndex& index = *drive->second;
  HostFolderIndex::Node* at = index.Root();
  if (at == nullptr) return std::nullopt;
  for (std::size_t i = 0; i < path.components.size(); ++i) {
    HostFolderIndex::Node* child = index.Child(*at, path.components[i]);
    if (child == nullptr) {
      if (i + 1 == path.components.size() && allowMissingLast)
        return Spot{&index, nullptr, at, path.components[i]};
      return std::nullopt;
    }
    at = child;
  }
  // parent is null when the path names the drive root itself.
  return Spot{&index, at, at->parent, ""};
}

HostFolderIndex::Node* MappedFileSystem::Existing(const WindowsPath& path) const {
  const auto spot = Locate(path, false);
  // A file's path given with a trailing backslash is answered as not found.
  if (!spot || (path.mustBeFolder && !spot->entry->folder)) return nullptr;
  return spot->entry;
}

std::optional<fs::path> MappedFileSystem::ExistingFileHostPath(std::string_view path) const {
  const auto parsed = Parse(path);
  if (!parsed) return std::nullopt;
  std::lock_guard lock(indexMutex_);
  const auto spot = Locate(*parsed, false);
  if (!spot || spot->entry->folder || parsed->mustBeFolder) return std::nullopt;
  return spot->Host();
}

std::optional<fs::path> MappedFileSystem::HostPath(std::string_view windowsPath) const {
  const auto parsed = Parse(windowsPath);
  if (!parsed) return std::nullopt;
  std::lock_guard lock(indexMutex_);
  const auto spot = Locate(*parsed, true);
  if (!spot) return std::nullopt;
  return spot->Host();
}

std::string MappedFileSystem::FullPath(std::string_view windowsPath) const {
  const auto parsed = Parse(windowsPath);
  if (!parsed) return "";
  // Works purely on text and never looks at the host: "c:/a/./b" gives "C:\a\b".
  std::string full = std::string(1, parsed->drive) + ":\\";
  for (std::size_t i = 0; i < parsed->components.size(); ++i) {
    if (i > 0) full += '\\';
    full += parsed->components[i];
  }
  return full;
}

bool MappedFileSystem::FileExists(std::string_view path) {
  const auto parsed = Parse(path);
  if (!parsed) return false;
  std::lock_guard lock(indexMutex_);
  const HostFolderIndex::Node* entry = Existing(*parsed);
  return entry != nullptr && !entry->folder;
}

bool MappedFileSystem::DirectoryExists(std::string_view path) {
  const auto parsed = Parse(path);
  if (!parsed) return false;
  std::lock_guard lock(indexMutex_);
  const HostFolderIndex::Node* entry = Existing(*parsed);
  return entry != nullptr && entry->folder;
}

EntryKind MappedFileSystem::KindOf(std::string_view path) {
  const auto parsed = Parse(path);
  if (!parsed) return EntryKind::None;
  std::lock_guard lock(indexMutex_);
  const HostFolderIndex::Node* entry = Existing(*parsed);
  if (entry == nullptr) return EntryKind::None;
  return entry->folder ? EntryKind::Folder : EntryKind::File;
}

bool MappedFileSystem::MakeDirectory(std::string_view path) {
  const auto parsed = Parse(path);
  if (!parsed || parsed->components.empty()) return false;
  std::lock_guard lock(indexMutex_);
  const auto spot = Locate(*parsed, true);
  if (!spot || spot->entry != nullptr) return false;
  std::error_code error;
  // create_directory reports false, without an error, when the host already has something of that
  // name.
  if (!fs::create_directory(spot->Host(), error) || error) return false;
  // The new folder is marked as listed and empty, so it is never read back from the host.
  spot->index->Add(*spot->parent, spot->missingName, true);
  return true;
}

std::vector<DirectoryEntry> MappedFileSystem::ListDirectory(std::string_view path) {
  std::vector<DirectoryEntry> entries;
  const auto parsed = Parse(path);
  if (!parsed) return entries;
  {
    std::lock_guard lock(indexMutex_);
    const auto spot = Locate(*parsed, false);
    if (!spot || !spot->entry->folder) return entries;
    for (const HostFolderIndex::Node* child : spot->index->Children(*spot->entry))
      entries.push_back(DirectoryEntry{child->hostName, child->folder,
                                       child->folder ? kAttributeDirectory : kAttributeArchive});
  }
  // Sorted with CompareRegistryNames, and raw byte order breaks ties between names it finds equal,
  // so "a" and "A" always come out in the same order. The sort runs after the lock is released,
  // because entries holds copies.
  std::sort(entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
    const int order = CompareRegistryNames(a.name, b.name);
    return order != 0 ? order < 0 : a.name < b.name;
  });
  return entries;
}

bool MappedFileSystem::RemoveFile(std::string_view path) {
  const auto parsed = Parse(path);
  if (!parsed) return false;
  std::lock_guard lock(indexMutex_);
  const auto spot = Locate(*parsed, false);
  if (!spot || spot->entry->folder || parsed->mustBeFolder) return false;
  std::error_code error;
  if (!fs::remove(spot->Host(), error) || error) return false;
  spot->index->Remove(*spot->entry);
  return true;
}

bool MappedFileSystem::RemoveEmptyDirectory(std::string_view path) {
  const auto parsed = Parse(path);
  if (!parsed || parsed->components.empty()) return false;  // never a drive root
  std::lock_guard lock(indexMutex_);
  const auto spot = Locate(*parsed, false);
  if (!spot || !spot->entry->folder) return false;
  std::error_code error;
  // The host refuses a folder that is not empty.
  if (!fs::remove(spot->Host(), error) || error) return false;
  spot->index->Remove(*spot->entry);
  return true;
}

bool MappedFileSystem::RemoveTree(std::string_view path) {
  const auto parsed = Parse(path);
  if (!parsed || parsed->components.empty()) return false;
  std::lock_guard lock(indexMutex_);
  const auto spot = Locate(*parsed, false);
  if (!spot || (parsed->mustBeFolder && !spot->entry->folder)) return false;
  std::error_code error;
  fs::remove_all(spot->Host(), error);
  if (error) {
    // remove_all may have deleted part of the tree, so the parent folder is listed again on its
    // next use instead of being trusted.
    spot->index->Forget(*spot->parent);  // some of it may be left
    return false;
  }
  spot->index->Remove(*spot->entry);
  return true;
}

void MappedFileSystem::ForgetListings() {
  std::lock_guard lock(indexMutex_);
  for (auto& [letter, index] : drives_) index->ForgetAll();
}

bool MappedFileSystem::MoveEntry(std::string_view from, std::string_view to) {
  const auto source = Parse(from);
  const auto target = Parse(to);
  if (!source || !target || source->components.empty() || target->components.empty() ||
      source->drive != target->drive)
    return false;
  std::lock_guard lock(indexMutex_);
  const auto sourceSpot = Locate(*source, false);
  const auto targetSpot = Locate(*target, true);
  // The target must not exist, so no entry is ever replaced by a move.
  if (!sourceSpot || !targetSpot || targetSpot->entry != nullptr) return false;
  std::error_code error;
  fs::rename(sourceSpot->Host(), targetSpot->Host(), error);
  if (error) return false;  // e.g. a folder into itself
  // The moved node keeps its subtree, so its listed children follow it to the new folder, under
  // the name as spelled in the target path.
  sourceSpot->index->Move(*sourceSpot->entry, *targetSpot->parent, targetSpot->missingName);
  return true;
}

std::optional<std::string> MappedFileSystem::ReadFile(std::string_view path) {
  const auto host = ExistingFileHostPath(path);
  if (!host) return std::nullopt;
  std::ifstream in(*host, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // bad() catches a read error part-way through; reaching the end of the file is not a failure.
  if (in.bad()) return std::nullopt;
  return std::move(bytes).str();
}

namespace {
class HostFileWriter : public FileWriter {
 public:
  // trunc empties an existing file as soon as the writer is made, before any bytes arrive. Unlike
  // WriteFileStatus, no temporary file is used here.
  explicit HostFileWriter(const fs::path& host) : out_(host, std::ios::binary | std::ios::trunc) {}
  bool Opened() const { return static_cast<bool>(out_); }
  bool Write(std::string_view bytes) override {
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return !out_.fail();
  }
  bool Close() override {
    out_.close();
    return !out_.fail();
  }

 private:
  std::ofstream out_;
};
}  // namespace

std::unique_ptr<FileWriter> MappedFileSystem::CreateFileWriter(std::string_view path) {
  const auto parsed = Parse(path);
  if (!parsed || parsed->mustBeFolder) return nullptr;
  std::lock_guard lock(indexMutex_);
  const auto spot = Locate(*parsed, true);
  if (!spot || (spot->entry != nullptr && spot->entry->folder)) return nullptr;
  auto writer = std::make_unique<HostFileWriter>(spot->Host());
  if (!writer->Opened()) return nullptr;
  // The index learns of a new file only once the host has created it.
  if (spot->entry == nullptr) spot->index->Add(*spot->parent, spot->missingName, false);
  return writer;
}

std::optional<std::string> MappedFileSystem::ReadFileStart(std::string_view path,
                                                           std::size_t maxBytes) {
  const auto host = ExistingFileHostPath(path);
  if (!host) return std::nullopt;
  std::ifstream in(*host, std::ios::binary);
  if (!in) return std::nullopt;
  // The buffer is sized to maxBytes up front and cut down to what was read: a 10-byte file with
  // maxBytes 4096 gives 10 bytes.
  std::string bytes(maxBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(maxBytes));
  if (in.bad()) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// The content is written beside the file and put in its place once whole, so
// that the old file stays as it was when the write fails. The index is not
// held while the bytes go to the disk.
std::uint32_t MappedFileSystem::WriteFileStatus(std::string_view path, std::string_view bytes) {
  const auto parsed = Parse(path);
  if (!parsed) return file_error::kPathNotFound;
  if (parsed->mustBeFolder) return file_error::kInvalidName;
  fs::path target;
  bool exists = false;
  {
    std::lock_guard lock(indexMutex_);
    const auto spot = Locate(*parsed, true);
    // A missing folder on the way, or a path that names a folder, is refused before any work on
    // the host.
    if (const std::uint32_t refused = RefusedWriteTarget(spot)) return refused;
    target = spot->Host();
    exists = spot->entry != nullptr;
  }
  // Refused as writing over it in place would be.
  if (const int error = exists ? ProbeHostFileWritable(target) : 0; error != 0 && error != ENOENT)
    return FileErrorOfErrno(error);
  fs::path temporary;
  // The temporary file goes into the target's own host folder, so the later rename stays within
  // one file system.
  if (const int error = WriteHostTemporary(target.parent_path(), bytes, temporary))
    return FileErrorOfErrno(error);

  // The target may have changed while the index was not held.
  std::lock_guard lock(indexMutex_);
  // Found again under the lock, because the entry, or the folder that holds it, may have been
  // added or removed meanwhile.
  const auto spot = Locate(*parsed, true);
  if (const std::uint32_t refused = RefusedWriteTarget(spot)) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return refused;
  }
  // When this fails, ReplaceHostFile has already removed the temporary file, and the index is left
  // unchanged.
  if (const int error = ReplaceHostFile(temporary, spot->Host())) return FileErrorOfErrno(error);
  if (spot->entry == nullptr) spot->index->Add(*spot->parent, spot->missingName, false);
  // A listing made while the temporary file existed took it in.
  const std::string temporaryName = temporary.filename().string();
  // Only an exact spelling match is removed, because Child may hand back a neighbour whose name
  // differs only in case.
  if (HostFolderIndex::Node* stale = spot->index->Child(*spot->parent, temporaryName);
      stale != nullptr && stale->hostName == temporaryName)
    spot->index->Remove(*stale);
  return 0;
}

// Zero means the spot may take a file: either an existing file or a missing name under an existing
// folder.
std::uint32_t MappedFileSystem::RefusedWriteTarget(const std::optional<Spot>& spot) {
  if (!spot) return file_error::kPathNotFound;
  // As CreateFile answers for a folder.
  return spot->entry != nullptr && spot->entry->folder ? file_error::kAccessDenied : 0;
}

}  // namespace qv
