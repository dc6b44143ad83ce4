#include "platform/files/MappedFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/text/TextEncoding.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kAttributeDirectory = 0x10;
constexpr std::uint32_t kAttributeArchive = 0x20;

char UpperDrive(char letter) {
  return (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 32) : letter;
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Characters Win32 refuses in a file or folder name.
bool IsValidName(std::string_view name) {
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20) return false;
    if (std::string_view("<>:\"|?*").find(c) != std::string_view::npos) return false;
  }
  return true;
}

std::string_view TrimTrailingDotsAndBlanks(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  return name;
}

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

// The host entry of folder whose name matches name without regard to case.
// The exact spelling wins; otherwise the first match in host byte order, so
// two host names that differ only in case resolve the same way every time.
std::optional<fs::path> MatchEntry(const fs::path& folder, const std::string& name) {
  std::error_code error;
  const fs::path exact = folder / name;
  if (fs::exists(fs::status(exact, error))) return exact;
  std::optional<fs::path> best;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path candidate = it->path();
    const std::string candidateName = candidate.filename().string();
    if (!SameRegistryName(candidateName, name)) continue;
    if (!best || candidateName < best->filename().string()) best = candidate;
  }
  return best;
}

// The Win32 code of a failed host file operation.
std::uint32_t FileErrorOfErrno(int error) {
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
    case ENOSPC: return file_error::kDiskFull;
    case ENAMETOOLONG:
    case EINVAL: return file_error::kInvalidName;
    default: return file_error::kWriteFault;
  }
}

bool IsFolder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(fs::status(path, error));
}

bool IsPresent(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::status(path, error));
}

}  // namespace

std::string WindowsParentFolder(std::string_view path) {
  const std::size_t slash = path.rfind('\\');
  if (slash == std::string_view::npos) return "";
  if (slash == 2 && path[1] == ':') return std::string(path.substr(0, 3));
  return std::string(path.substr(0, slash));
}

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
  std::unique_lock lock(mutex_);
  drives_[UpperDrive(letter)] = hostFolder;
}

void MappedFileSystem::SetEnvironment(std::string_view name, std::string_view value) {
  std::unique_lock lock(mutex_);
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
  result.mustBeFolder = rest.empty() || rest.back() == '\\';
  if (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
  if (rest.empty()) return result;
  for (std::size_t start = 0; start <= rest.size();) {
    const std::size_t end = std::min(rest.find('\\', start), rest.size());
    const std::string_view part = rest.substr(start, end - start);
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
    if (rest.empty() || rest.front() != '\\') base = CurrentDirectoryOn(result.drive);
  } else {
    const std::string current = CurrentDirectoryOn('C');
    const bool currentHasDrive = current.size() >= 2 && IsDriveLetter(current[0]) && current[1] == ':';
    result.drive = currentHasDrive ? UpperDrive(current[0]) : 'C';
    if (rest.front() != '\\') base = current;
  }
  if (!base.empty()) {
    // The current folder is itself an absolute path on result.drive.
    const std::string_view below = std::string_view(base).substr(std::min<std::size_t>(2, base.size()));
    for (std::string_view part : SplitComponents(below)) result.components.emplace_back(part);
  }

  const std::vector<std::string_view> parts = SplitComponents(rest);
  const bool endsInSeparator = !rest.empty() && rest.back() == '\\';
  result.mustBeFolder = endsInSeparator || parts.empty();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    if (part == ".") continue;
    if (part == "..") {
      if (!result.components.empty()) result.components.pop_back();
      continue;
    }
    const bool last = i + 1 == parts.size();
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

std::optional<fs::path> MappedFileSystem::Locate(const WindowsPath& path,
                                                 bool allowMissingLast) const {
  fs::path host;
  {
    std::shared_lock lock(mutex_);
    const auto drive = drives_.find(path.drive);
    if (drive == drives_.end()) return std::nullopt;
    host = drive->second;
  }
  if (!IsFolder(host)) return std::nullopt;
  for (std::size_t i = 0; i < path.components.size(); ++i) {
    const bool last = i + 1 == path.components.size();
    std::optional<fs::path> entry = MatchEntry(host, path.components[i]);
    if (!entry) {
      if (last && allowMissingLast) return host / path.components[i];
      return std::nullopt;
    }
    host = *entry;
    if (!last && !IsFolder(host)) return std::nullopt;
  }
  return host;
}

std::optional<fs::path> MappedFileSystem::ExistingHostPath(std::string_view path) const {
  const auto parsed = Parse(path);
  if (!parsed) return std::nullopt;
  auto host = Locate(*parsed, false);
  if (!host || (parsed->mustBeFolder && !IsFolder(*host))) return std::nullopt;
  return host;
}

std::optional<fs::path> MappedFileSystem::HostPath(std::string_view windowsPath) const {
  const auto parsed = Parse(windowsPath);
  if (!parsed) return std::nullopt;
  return Locate(*parsed, true);
}

std::string MappedFileSystem::FullPath(std::string_view windowsPath) const {
  const auto parsed = Parse(windowsPath);
  if (!parsed) return "";
  std::string full = std::string(1, parsed->drive) + ":\\";
  for (std::size_t i = 0; i < parsed->components.size(); ++i) {
    if (i > 0) full += '\\';
    full += parsed->components[i];
  }
  return full;
}

bool MappedFileSystem::FileExists(std::string_view path) {
  const auto host = ExistingHostPath(path);
  return host && !IsFolder(*host);
}

bool MappedFileSystem::DirectoryExists(std::string_view path) {
  const auto host = ExistingHostPath(path);
  return host && IsFolder(*host);
}

bool MappedFileSystem::MakeDirectory(std::string_view path) {
  const auto parsed = Parse(path);
  if (!parsed || parsed->components.empty()) return false;
  const auto host = Locate(*parsed, true);
  if (!host || IsPresent(*host)) return false;
  std::error_code error;
  return fs::create_directory(*host, error) && !error;
}

std::vector<DirectoryEntry> MappedFileSystem::ListDirectory(std::string_view path) {
  std::vector<DirectoryEntry> entries;
  const auto host = ExistingHostPath(path);
  if (!host || !IsFolder(*host)) return entries;
  std::error_code error;
  for (fs::directory_iterator it(*host, error), end; !error && it != end; it.increment(error)) {
    const bool folder = IsFolder(it->path());
    entries.push_back(DirectoryEntry{it->path().filename().string(), folder,
                                     folder ? kAttributeDirectory : kAttributeArchive});
  }
  std::sort(entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
    const int order = CompareRegistryNames(a.name, b.name);
    return order != 0 ? order < 0 : a.name < b.name;
  });
  return entries;
}

bool MappedFileSystem::RemoveFile(std::string_view path) {
  const auto host = ExistingHostPath(path);
  if (!host || IsFolder(*host)) return false;
  std::error_code error;
  return fs::remove(*host, error) && !error;
}

bool MappedFileSystem::RemoveEmptyDirectory(std::string_view path) {
  const auto parsed = Parse(path);
  if (!parsed || parsed->components.empty()) return false;  // never a drive root
  const auto host = ExistingHostPath(path);
  if (!host || !IsFolder(*host)) return false;
  std::error_code error;
  return fs::remove(*host, error) && !error;  // refuses a folder that is not empty
}

std::optional<std::string> MappedFileSystem::ReadFile(std::string_view path) {
  const auto host = ExistingHostPath(path);
  if (!host || IsFolder(*host)) return std::nullopt;
  std::ifstream in(*host, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(bytes).str();
}

namespace {
class HostFileWriter : public FileWriter {
 public:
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
  const auto host = Locate(*parsed, true);
  if (!host || IsFolder(*host)) return nullptr;
  auto writer = std::make_unique<HostFileWriter>(*host);
  if (!writer->Opened()) return nullptr;
  return writer;
}

std::optional<std::string> MappedFileSystem::ReadFileStart(std::string_view path,
                                                           std::size_t maxBytes) {
  const auto host = ExistingHostPath(path);
  if (!host || IsFolder(*host)) return std::nullopt;
  std::ifstream in(*host, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(maxBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(maxBytes));
  if (in.bad()) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

std::uint32_t MappedFileSystem::WriteFileStatus(std::string_view path, std::string_view bytes) {
  const auto parsed = Parse(path);
  if (!parsed) return file_error::kPathNotFound;
  if (parsed->mustBeFolder) return file_error::kInvalidName;
  const auto host = Locate(*parsed, true);
  if (!host) return file_error::kPathNotFound;
  if (IsFolder(*host)) return file_error::kAccessDenied;  // as CreateFile answers for a folder
  errno = 0;
  std::ofstream out(*host, std::ios::binary | std::ios::trunc);
  if (out) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out.fail()) return 0;
  }
  return FileErrorOfErrno(errno);
}

}  // namespace qv
