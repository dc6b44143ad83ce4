// Shell services over shell32: type names, shortcut targets through the
// shell-link object, deletion to the Recycle Bin, Explorer windows and the
// folder chooser.
#include "platform/Win32Api.h"
#include "platform/ServicesWin32.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cwchar>
#include <vector>

namespace qv {

std::string Win32Shell::FileTypeName(std::string_view path) {
  if (path.empty() || !IsApiText(path)) return "";
  SHFILEINFOW info{};
  if (SHGetFileInfoW(Wide(path).c_str(), 0, &info, sizeof info, SHGFI_TYPENAME) == 0) return "";
  return Narrow(info.szTypeName);
}

namespace {

// The shell-link object and its interfaces, named here so no GUID library
// is needed.
constexpr CLSID kShellLinkClass = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID kShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID kPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The longest path Windows names, with its terminator: a target cut to
// MAX_PATH would name a file that is not there.
constexpr int kLongestPath = 32768;

// Releases a COM interface at the end of its scope.
template <typename Interface>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  Interface* operator->() const { return pointer_; }
  void** Out() { return reinterpret_cast<void**>(&pointer_); }

 private:
  Interface* pointer_ = nullptr;
};

}  // namespace

// COM must be initialised on the calling thread (ComApartment); without it
// the object cannot be created and the answer is "".
std::string Win32Shell::ShortcutTarget(std::string_view linkPath) {
  if (linkPath.empty() || !IsApiText(linkPath)) return "";
  ComRef<IShellLinkW> link;
  if (FAILED(CoCreateInstance(kShellLinkClass, nullptr, CLSCTX_INPROC_SERVER, kShellLinkW, link.Out())))
    return "";
  ComRef<IPersistFile> file;
  if (FAILED(link->QueryInterface(kPersistFile, file.Out()))) return "";
  // A link that does not load leaves the object empty, and GetPath then
  // gives nothing: the result of Load needs no test of its own.
  file->Load(Wide(linkPath).c_str(), STGM_READ);
  std::wstring target(kLongestPath, L'\0');
  WIN32_FIND_DATAW found{};
  if (FAILED(link->GetPath(target.data(), kLongestPath, &found, SLGP_UNCPRIORITY))) return "";
  target.resize(wcsnlen(target.c_str(), kLongestPath));
  return Narrow(target);
}

bool Win32Shell::DeleteWithUndo(std::string_view path) {
  if (path.empty() || !IsApiText(path)) return false;
  // The source list ends with two zero characters: the string's own and this
  // one. Built to the path's length, so a long path cannot overrun it.
  std::wstring sources = Wide(path);
  sources.push_back(L'\0');
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = sources.c_str();
  operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
  return SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted;
}

bool Win32Shell::HasRecycleBin(std::string_view path) {
  if (path.empty() || !IsApiText(path)) return false;
  // The volume's root: the query takes at most MAX_PATH characters.
  wchar_t root[MAX_PATH] = {};
  if (!GetVolumePathNameW(Wide(path).c_str(), root, MAX_PATH)) return false;
  SHQUERYRBINFO bin{};
  bin.cbSize = sizeof bin;
  return SUCCEEDED(SHQueryRecycleBinW(root, &bin));
}

namespace {

// Opens a file or folder as itself: a junction or symbolic link is opened,
// never followed, and then refused. Only attributes are read. The attributes
// of the name are asked too: Wine opens what a host link names and marks
// only the name of a linked folder as a reparse point.
std::optional<BY_HANDLE_FILE_INFORMATION> OpenUnlinked(const std::wstring& path, DWORD share,
                                                       Handle* handle) {
  handle->Reset(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!handle->valid() || !GetFileInformationByHandle(handle->get(), &info)) return std::nullopt;
  const DWORD named = GetFileAttributesW(path.c_str());
  if (named == INVALID_FILE_ATTRIBUTES ||
      ((info.dwFileAttributes | named) & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return std::nullopt;
  return info;
}

// The names below folder on the way to path; empty when path does not lie
// below folder or a name would lead back up.
std::vector<std::string_view> NamesBelow(std::string_view folder, std::string_view path) {
  if (folder.empty() || path.size() <= folder.size() ||
      !SameRegistryName(path.substr(0, folder.size()), folder))
    return {};
  std::string_view rest = path.substr(folder.size());
  if (folder.back() != '\\' && rest.front() != '\\') return {};
  std::vector<std::string_view> names;
  while (!rest.empty()) {
    const std::size_t slash = std::min(rest.find('\\'), rest.size());
    const std::string_view name = rest.substr(0, slash);
    if (name == "." || name == "..") return {};
    if (!name.empty()) names.push_back(name);
    rest.remove_prefix(std::min(slash + 1, rest.size()));
  }
  return names;
}

// The identity of the regular file at path, reached from folder without a
// reparse point. The folders on the way stay open in held, shared for
// reading and writing but not for deletion: while held, none can be renamed,
// deleted or replaced by a junction.
std::optional<FileIdentity> HeldFileIdentity(std::string_view folder, std::string_view path,
                                             std::vector<Handle>* held) {
  if (!IsApiText(folder) || !IsApiText(path)) return std::nullopt;
  const std::vector<std::string_view> names = NamesBelow(folder, path);
  if (names.empty()) return std::nullopt;
  std::wstring current = Wide(folder);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (current.back() != L'\\') current += L'\\';
    current += Wide(names[i]);
    const bool last = i + 1 == names.size();
    Handle handle;
    const auto info = OpenUnlinked(
        current, FILE_SHARE_READ | FILE_SHARE_WRITE | (last ? FILE_SHARE_DELETE : 0), &handle);
    if (!info || ((info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == last)
      return std::nullopt;
    if (!last) {
      held->push_back(std::move(handle));
      continue;
    }
    FileIdentity identity;
    identity.volume = info->dwVolumeSerialNumber;
    identity.fileIndex = (std::uint64_t{info->nFileIndexHigh} << 32) | info->nFileIndexLow;
    identity.size = (std::uint64_t{info->nFileSizeHigh} << 32) | info->nFileSizeLow;
    identity.lastWrite = static_cast<std::int64_t>(
        (std::uint64_t{info->ftLastWriteTime.dwHighDateTime} << 32) |
        info->ftLastWriteTime.dwLowDateTime);
    return identity;
  }
  return std::nullopt;
}

}  // namespace

std::optional<FileIdentity> Win32Shell::UnlinkedFileIdentity(std::string_view folder,
                                                             std::string_view path) {
  std::vector<Handle> held;
  return HeldFileIdentity(folder, path, &held);
}

// The file itself is closed before the shell moves it; should it be swapped
// for a link in that moment, the shell moves the link, never what it names.
GuardedDeletion Win32Shell::DeleteUnlinkedFileWithUndo(std::string_view folder,
                                                       std::string_view path,
                                                       const FileIdentity& judged) {
  std::vector<Handle> held;
  const std::optional<FileIdentity> now = HeldFileIdentity(folder, path, &held);
  if (!now || *now != judged) return GuardedDeletion::Changed;
  return DeleteWithUndo(path) ? GuardedDeletion::Moved : GuardedDeletion::Failed;
}

void Win32Shell::Explore(void* ownerWindow, std::string_view folder) {
  if (!IsApiText(folder)) return;
  ShellExecuteW(static_cast<HWND>(ownerWindow), L"explore", Wide(folder).c_str(), nullptr,
                nullptr, SW_SHOWNORMAL);
}

void Win32Shell::OpenAddress(std::string_view address) {
  if (!IsApiText(address)) return;
  ShellExecuteW(nullptr, L"open", Wide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

std::string Win32Shell::ChooseFolder(void* ownerWindow, std::string_view caption) {
  const std::wstring title = IsApiText(caption) ? Wide(caption) : std::wstring();
  BROWSEINFOW browse{};
  browse.hwndOwner = static_cast<HWND>(ownerWindow);
  browse.lpszTitle = title.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  const TaskMemory<PIDLIST_ABSOLUTE> chosen(SHBrowseForFolderW(&browse));
  if (!chosen.valid()) return "";
  wchar_t path[MAX_PATH] = {};
  return SHGetPathFromIDListW(chosen.get(), path) ? Narrow(path) : "";
}

}  // namespace qv
