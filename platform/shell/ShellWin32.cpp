// Shell services over shell32: type names, shortcut targets through the
// shell-link object, deletion to the Recycle Bin, Explorer windows and the
// folder chooser.
#include "platform/Win32Api.h"
#include "platform/ServicesWin32.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cwchar>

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
