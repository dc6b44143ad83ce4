#include "platform/uUtils.h"

#include "platform/Platform.h"
#include "platform/text/TextEncoding.h"

namespace qv {

namespace {

VersionInfo& VersionRecordOfProgram() {
  static VersionInfo info;
  return info;
}

void CutFrom(std::string& s, char c) {
  const std::size_t at = s.find(c);
  if (at != std::string::npos) s.erase(at);
}

// Byte of a file name: ASCII letters, digits and every non-ASCII byte.
bool IsNameCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || u >= 0x80;
}

// Cuts everything after the first extension (".exe", ".dll") that ends a name.
// An occurrence followed by a letter or digit ("my.executables\", "x.dllcache")
// is part of a longer name, and cutting there would turn a path to an existing
// file into one that does not exist.
void CutAfterExtension(std::string& s, std::string_view extension) {
  for (std::size_t at = s.find(extension); at != std::string::npos;
       at = s.find(extension, at + 1)) {
    const std::size_t end = at + extension.size();
    if (end == s.size() || !IsNameCharacter(s[end])) {
      s.erase(end);
      return;
    }
  }
}

// A bare name is looked for in the Windows folder, then in the system folder.
void CompleteFromWindowsFolders(std::string& s) {
  if (s.find_first_of("\\:") != std::string::npos) return;
  FileSystem& files = Platform::Files();
  const std::string inWindows = WindowsDirectory() + s;
  if (files.FileExists(inWindows)) {
    s = inWindows;
    return;
  }
  const std::string inSystem = SystemDirectory() + s;
  if (files.FileExists(inSystem)) s = inSystem;
}

// A name without extension loses its arguments and gains ".exe" when such a
// program exists.
void CompleteExecutable(std::string& s) {
  const std::size_t folderEnd = s.find_last_of("\\:");
  const std::size_t nameStart = folderEnd == std::string::npos ? 0 : folderEnd + 1;
  if (s.find('.', nameStart) != std::string::npos) return;
  CutFrom(s, ' ');
  if (Platform::Files().FileExists(s + ".exe")) s += ".exe";
}

void TrimTrailingBlanksAndControls(std::string& s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
}

// The first quoted part of the text (when it has one) with environment
// references expanded.
std::string UnquoteAndExpand(std::string_view text) {
  if (!text.empty() && text.front() == '"') {
    const std::size_t close = text.find('"', 1);
    if (close != std::string_view::npos) text = text.substr(1, close - 1);
  }
  return Platform::Files().ExpandEnvironment(text);
}

// Replaces every occurrence of what (ASCII letters without regard to case).
std::string ReplaceAllIgnoringCase(std::string_view text, std::string_view what,
                                   std::string_view with) {
  const std::string upperText = AsciiUpper(text);
  const std::string upperWhat = AsciiUpper(what);
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = upperText.find(upperWhat); at != std::string::npos;
       at = upperText.find(upperWhat, from)) {
    out.append(text.substr(from, at - from));
    out.append(with);
    from = at + what.size();
  }
  out.append(text.substr(from));
  return out;
}

bool FolderOrFileExists(std::string_view path) {
  return Platform::Files().KindOf(path) != EntryKind::None;
}

// Replaces every path component named folder (ASCII letters without regard
// to case) by with; "\Program Files" leaves "\Program Files (x86)" alone.
// upperPath is AsciiUpper(path).
std::string ReplaceFolderIgnoringCase(std::string_view path, std::string_view upperPath,
                                      std::string_view folder, std::string_view with) {
  const std::string upperFolder = "\\" + AsciiUpper(folder);
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = upperPath.find(upperFolder); at != std::string::npos;
       at = upperPath.find(upperFolder, at + 1)) {
    const std::size_t end = at + upperFolder.size();
    if (end < path.size() && path[end] != '\\') continue;
    out.append(path.substr(from, at + 1 - from));
    out.append(with);
    from = end;
  }
  out.append(path.substr(from));
  return out;
}

// A 64-bit Windows keeps the 32-bit system files in SysWOW64 beside the
// native system folder.
bool IsWindows64() { return Platform::Files().WindowsFolderExists(WindowsDirectory() + "SysWOW64"); }

// For a 64-bit program on 64-bit Windows: whether the path names something
// that a 32-bit program would find. Its registrations (Wow6432Node, 32-bit
// shared DLLs) name "system32" for SysWOW64, and "%ProgramFiles%" expands to
// "Program Files (x86)" for it; a 32-bit program also falls back from
// "Program Files (x86)" to "Program Files".
bool ExistsForA32BitProgram(std::string_view path) {
  struct FolderSwap {
    std::string_view folder, with;
  };
  constexpr FolderSwap kSwaps[] = {
      {"system32", "SysWOW64"},
      {"Program Files", "Program Files (x86)"},
      {"Program Files (x86)", "Program Files"},
  };
  const std::string upperPath = AsciiUpper(path);
  bool windows64 = false, asked = false;
  // Each variant is made only when the ones before it found nothing.
  for (const FolderSwap& swap : kSwaps) {
    const std::string variant = ReplaceFolderIgnoringCase(path, upperPath, swap.folder, swap.with);
    if (variant == path) continue;
    if (!asked) {
      windows64 = IsWindows64();
      asked = true;
    }
    if (!windows64) return false;
    if (FolderOrFileExists(variant)) return true;
  }
  return false;
}

}  // namespace

bool RefreshVersionInfo() {
  VersionInfo& info = VersionRecordOfProgram();
  const std::optional<VersionRecord> version = Platform::Files().QueryVersion();
  info.valid = version.has_value();
  info.record = version.value_or(VersionRecord{});
  return info.valid;
}

const VersionInfo& CurrentVersionInfo() { return VersionRecordOfProgram(); }

int WindowsVersionCode() {
  const VersionInfo& info = VersionRecordOfProgram();
  if (!info.valid) return 0;
  const VersionRecord& v = info.record;
  if (v.platformId == 1) {  // Windows 9x family
    if (v.major != 4) return 0;
    switch (v.minor) {
      case 0: return 1;   // 95
      case 10: return 2;  // 98
      case 90: return 3;  // Me
      default: return 0;
    }
  }
  if (v.platformId == 2) {  // Windows NT family
    if (v.major <= 4) return 4;
    if (v.major == 5) {
      switch (v.minor) {
        case 0: return 5;  // 2000
        case 1: return 6;  // XP
        case 2: return 7;  // XP x64, Server 2003
        default: return 0;
      }
    }
  }
  return 0;
}

std::string SystemDirectory() {
  std::string folder = Platform::Files().SystemFolder();
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

std::string WindowsDirectory() {
  std::string folder = SystemDirectory();
  const std::size_t slash = folder.size() > 3 ? folder.find('\\', 3) : std::string::npos;
  if (slash != std::string::npos) folder.erase(slash + 1);
  return folder;
}

std::string CommandLineToFilePath(std::string_view text) {
  if (text.empty()) return "";
  if (text.substr(0, 2) == "\\\\") return std::string(text);  // network path

  std::string s = AsciiLower(text);
  CutFrom(s, '/');  // switches
  if (!s.empty() && s.front() == '"') s.erase(0, 1);
  if (s.compare(0, 8, "rundll32") == 0) {
    s = "rundll32.exe";
  } else {
    CutAfterExtension(s, ".exe");
    CutAfterExtension(s, ".dll");
  }
  CutFrom(s, ',');  // icon and resource indexes
  if (!s.empty() && s.back() == '"') s.pop_back();
  if (!s.empty() && s.back() == '$') {
    s.back() = ':';  // administrative share: "c$" is "c:\"
    s += '\\';
  } else {
    CompleteFromWindowsFolders(s);
  }
  CompleteExecutable(s);
  if (!s.empty() && s.front() == '@') s.erase(0, 1);
  TrimTrailingBlanksAndControls(s);
  return s;
}

bool IsWow64() {
  switch (Platform::Files().QueryWow64()) {
    case Wow64Answer::Yes: return true;
    case Wow64Answer::CallFailed: throw Wow64Error("IsWow64: bad process handle");
    case Wow64Answer::No:
    case Wow64Answer::NotAvailable: break;
  }
  return false;
}

bool IsAbsolutePath(std::string_view text) {
  return UnquoteAndExpand(text).find(":\\") == 1;
}

bool FileExistsRedirected(std::string_view path) {
  bool exists = FolderOrFileExists(path);
  if (!IsWow64()) return exists || ExistsForA32BitProgram(path);
  // A 32-bit process sees SysWOW64 where the native system folder should be;
  // "\Sysnative" reaches the native one.
  if (!exists) exists = FolderOrFileExists(ReplaceAllIgnoringCase(path, "\\SysWOW64", "\\Sysnative"));
  if (!exists) exists = FolderOrFileExists(ReplaceAllIgnoringCase(path, "\\system32", "\\Sysnative"));
  if (exists) return true;
  return FolderOrFileExists(
      ReplaceAllIgnoringCase(path, "\\Program files (x86)", "\\Program files"));
}

bool PathExists(std::string_view text, bool Strict) {
  const std::string path = UnquoteAndExpand(text);
  if (FileExistsRedirected(path)) return true;
  const std::string s = CommandLineToFilePath(path);
  if (s.size() > 2 && s.compare(1, 2, ":\\") != 0 && !Strict) return true;
  // The same path in other case names the same file, asked for already.
  if (SameTextAsciiCase(s, path)) return false;
  return FileExistsRedirected(s);
}

void SplitString(std::string_view text, char delimiter, std::vector<std::string>& list) {
  list.clear();
  while (true) {
    const std::size_t at = text.find(delimiter);
    if (at == std::string_view::npos) {
      if (!text.empty()) list.emplace_back(text);
      return;
    }
    list.emplace_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
}

std::optional<std::uint32_t> ShellRunAndWait(void* window, std::string_view file) {
  return Platform::Processes().ShellRunAndWait(window, file, [] { Platform::ProcessMessages(); });
}

bool CreateProcessAndWait(std::string_view application, std::string_view commandLine,
                          ShowState show) {
  return Platform::Processes().CreateAndWait(application, commandLine, show);
}

void WaitedProcess::End() {
  std::lock_guard lock(mutex_);
  ended_ = true;
  if (running_ != nullptr) running_->Terminate();
}

bool WaitedProcess::Ended() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

std::optional<std::uint32_t> CreateProcessAndWait(std::string_view application,
                                                  std::string_view commandLine, ShowState show,
                                                  WaitedProcess& waited) {
  std::unique_ptr<ChildProcess> process;
  {
    // Started under the lock: an End from another thread either comes first
    // and nothing starts, or finds the process to end.
    std::lock_guard lock(waited.mutex_);
    if (waited.ended_) return std::nullopt;
    process = Platform::Processes().Start(application, commandLine, show);
    if (!process) return std::nullopt;
    waited.running_ = process.get();
  }
  const std::uint32_t exitCode = process->Wait();
  std::lock_guard lock(waited.mutex_);
  waited.running_ = nullptr;
  return exitCode;
}

}  // namespace qv
