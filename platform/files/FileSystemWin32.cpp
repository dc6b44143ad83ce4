// Files, folders, environment and system facts over kernel32 (and ntdll for
// the true version).
#include "platform/Win32Api.h"
#include "platform/ServicesWin32.h"
#include "platform/files/TemporarySibling.h"

#include <algorithm>
#include <vector>

namespace qv {

namespace {

// INVALID_FILE_ATTRIBUTES when the path names nothing.
DWORD AttributesOf(std::string_view path) {
  if (path.empty() || !IsApiText(path)) return INVALID_FILE_ATTRIBUTES;
  const std::wstring wide = Wide(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_SHARING_VIOLATION) {
    // A file held open without sharing (pagefile.sys) refuses its attributes
    // but still shows in its folder's listing.
    WIN32_FIND_DATAW data;
    if (FindHandle(FindFirstFileW(wide.c_str(), &data)).valid()) attributes = data.dwFileAttributes;
  }
  return attributes;
}

// Calls fill(buffer, size) -> characters needed or written, growing the
// buffer until the text fits; "" when fill fails.
template <typename Fill>
std::wstring GrowingText(Fill fill) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (int attempt = 0; attempt < 8; ++attempt) {
    const DWORD written = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (written == 0) return L"";
    if (written < buffer.size()) return std::wstring(buffer.data(), written);
    buffer.resize(static_cast<std::size_t>(written) + 1 > buffer.size() * 2
                      ? static_cast<std::size_t>(written) + 1
                      : buffer.size() * 2);
  }
  return L"";
}

template <typename Function>
Function SystemFunction(const wchar_t* module, const char* name) {
  const HMODULE handle = GetModuleHandleW(module);
  if (handle == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(handle, name)));
}

// A whole-file write: the full path of the file it writes, the folder that
// path lies in (with its trailing backslash) and whether the file exists.
struct WriteTarget {
  std::wstring path;
  std::wstring folder;
  bool exists = false;
};

// CreateFile(CREATE_ALWAYS) refuses to write over a file with these, so a
// replacement refuses it too.
constexpr DWORD kNotOverwritten = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Fills target, or answers what CreateFile(CREATE_ALWAYS) would have answered
// for writing over the file in place: a folder, a read-only file, one open
// elsewhere without sharing, an access list that forbids writing. An
// existing file is named in its own spelling, which a replacement keeps.
DWORD ResolveWriteTarget(const std::wstring& path, WriteTarget& target) {
  target.path = GrowingText([&](wchar_t* buffer, DWORD size) {
    return GetFullPathNameW(path.c_str(), size, buffer, nullptr);
  });
  const std::size_t slash = target.path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return ERROR_INVALID_NAME;
  if (slash + 1 == target.path.size()) return ERROR_INVALID_NAME;  // a folder's path
  target.folder = target.path.substr(0, slash + 1);
  const Handle probe(CreateFileW(target.path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!probe.valid()) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
  }
  WIN32_FIND_DATAW data;
  if (!FindHandle(FindFirstFileW(target.path.c_str(), &data)).valid()) return GetLastError();
  if (data.dwFileAttributes & (kNotOverwritten | FILE_ATTRIBUTE_DIRECTORY)) return ERROR_ACCESS_DENIED;
  target.path = target.folder + data.cFileName;
  target.exists = true;
  return ERROR_SUCCESS;
}

// A new file beside the target; invalid (with the error set) when none can be made.
Handle CreateTemporarySibling(const std::wstring& folder, std::wstring& temporary) {
  for (int attempt = 0; attempt < kTemporarySiblingAttempts; ++attempt) {
    temporary = folder + Wide(TemporarySiblingName(GetCurrentProcessId()));
    Handle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.valid() || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return Handle();
}

// Every byte on the disk before the file may take the target's place.
DWORD WriteAndFlush(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) return GetLastError();
    if (written == 0) return ERROR_DISK_FULL;
    bytes.remove_prefix(written);
  }
  return FlushFileBuffers(file) ? ERROR_SUCCESS : GetLastError();
}

// Puts the written file in the target's place in one step. An existing file
// is replaced as a file, so that it keeps its access list and attributes as
// it did when written over in place.
DWORD Replace(const WriteTarget& target, const std::wstring& temporary) {
  constexpr DWORD kMove = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (!target.exists)
    return MoveFileExW(temporary.c_str(), target.path.c_str(), kMove) ? ERROR_SUCCESS : GetLastError();
  if (ReplaceFileW(target.path.c_str(), temporary.c_str(), nullptr, 0, nullptr, nullptr))
    return ERROR_SUCCESS;
  const DWORD error = GetLastError();
  // The old file is gone and the new one still has its temporary name: the
  // move is all that is left to do, and the file must stay if it fails too.
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
      MoveFileExW(temporary.c_str(), target.path.c_str(), kMove))
    return ERROR_SUCCESS;
  return error;
}

}  // namespace

bool Win32FileSystem::FileExists(std::string_view path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Win32FileSystem::DirectoryExists(std::string_view path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

EntryKind Win32FileSystem::KindOf(std::string_view path) {
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::None;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Folder : EntryKind::File;
}

bool Win32FileSystem::WindowsFolderExists(std::string_view path) {
  const std::lock_guard<std::mutex> hold(windowsFoldersLock_);
  const auto known = windowsFolders_.find(path);
  if (known != windowsFolders_.end()) return known->second;
  const bool exists = DirectoryExists(path);
  windowsFolders_.emplace(std::string(path), exists);
  return exists;
}

bool Win32FileSystem::MakeDirectory(std::string_view path) {
  return IsApiText(path) && CreateDirectoryW(Wide(path).c_str(), nullptr) != 0;
}

std::vector<DirectoryEntry> Win32FileSystem::ListDirectory(std::string_view path) {
  std::vector<DirectoryEntry> entries;
  if (path.empty() || !IsApiText(path)) return entries;
  std::wstring pattern = Wide(path);
  if (pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data;
  const FindHandle find(FindFirstFileW(pattern.c_str(), &data));
  if (!find.valid()) return entries;
  do {
    const std::wstring_view name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    entries.push_back(DirectoryEntry{Narrow(name), (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                                     data.dwFileAttributes});
  } while (FindNextFileW(find.get(), &data));
  return entries;
}

bool Win32FileSystem::RemoveFile(std::string_view path) {
  return IsApiText(path) && DeleteFileW(Wide(path).c_str()) != 0;
}

bool Win32FileSystem::RemoveEmptyDirectory(std::string_view path) {
  return IsApiText(path) && RemoveDirectoryW(Wide(path).c_str()) != 0;
}

std::optional<std::string> Win32FileSystem::ReadFile(std::string_view path) {
  return ReadFileStart(path, std::string().max_size());
}

std::optional<std::string> Win32FileSystem::ReadFileStart(std::string_view path,
                                                          std::size_t maxBytes) {
  if (path.empty() || !IsApiText(path)) return std::nullopt;
  const Handle file(CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::nullopt;
  std::string bytes;
  char chunk[65536];
  DWORD read = 0;
  while (bytes.size() < maxBytes) {
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(sizeof chunk, maxBytes - bytes.size()));
    if (!::ReadFile(file.get(), chunk, wanted, &read, nullptr)) return std::nullopt;
    if (read == 0) break;
    bytes.append(chunk, read);
  }
  return bytes;
}

std::uint32_t Win32FileSystem::WriteFileStatus(std::string_view path, std::string_view bytes) {
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  if (!IsApiText(path)) return ERROR_INVALID_NAME;
  WriteTarget target;
  if (const DWORD refused = ResolveWriteTarget(Wide(path), target)) return refused;
  std::wstring temporary;
  Handle file = CreateTemporarySibling(target.folder, temporary);
  if (!file.valid()) return GetLastError();
  const DWORD written = WriteAndFlush(file.get(), bytes);
  CloseHandle(file.Release());  // neither a replacement nor a removal takes an open file
  const DWORD replaced = written != ERROR_SUCCESS ? written : Replace(target, temporary);
  if (replaced != ERROR_SUCCESS && replaced != ERROR_UNABLE_TO_MOVE_REPLACEMENT)
    DeleteFileW(temporary.c_str());
  return replaced;
}

std::string Win32FileSystem::ExpandEnvironment(std::string_view text) {
  if (text.empty() || !IsApiText(text)) return std::string(text);
  const std::wstring source = Wide(text);
  // The size the expansion needs includes its terminating zero.
  const std::wstring expanded = GrowingText([&](wchar_t* buffer, DWORD size) -> DWORD {
    const DWORD needed = ExpandEnvironmentStringsW(source.c_str(), buffer, size);
    return needed <= size ? needed - (needed > 0 ? 1 : 0) : needed;
  });
  return expanded.empty() ? std::string(text) : Narrow(expanded);
}

std::string Win32FileSystem::SystemFolder() {
  return Narrow(GrowingText([](wchar_t* buffer, DWORD size) { return GetSystemDirectoryW(buffer, size); }));
}

std::optional<VersionRecord> Win32FileSystem::QueryVersion() {
  using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  auto* rtlGetVersion = SystemFunction<RtlGetVersionFunction>(L"ntdll.dll", "RtlGetVersion");
  const bool ok = rtlGetVersion != nullptr
                      ? rtlGetVersion(reinterpret_cast<OSVERSIONINFOW*>(&info)) == 0
                      : GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)) != 0;
  if (!ok) return std::nullopt;
  return VersionRecord{info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion};
}

Wow64Answer Win32FileSystem::QueryWow64() {
  using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, BOOL*);
  auto* isWow64Process = SystemFunction<IsWow64ProcessFunction>(L"kernel32.dll", "IsWow64Process");
  if (isWow64Process == nullptr) return Wow64Answer::NotAvailable;
  BOOL wow64 = FALSE;
  if (!isWow64Process(GetCurrentProcess(), &wow64)) return Wow64Answer::CallFailed;
  return wow64 ? Wow64Answer::Yes : Wow64Answer::No;
}

std::string Win32FileSystem::CurrentDirectory() {
  return Narrow(GrowingText([](wchar_t* buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); }));
}

std::string Win32FileSystem::ProgramPath() {
  return Narrow(GrowingText([](wchar_t* buffer, DWORD size) -> DWORD {
    const DWORD written = GetModuleFileNameW(nullptr, buffer, size);
    return written == size ? size : written;  // truncated: ask for more
  }));
}

}  // namespace qv
