// Shell services over shell32: type names, deletion to the Recycle Bin,
// Explorer windows and the folder chooser.
#include "platform/Win32Api.h"
// Services after Win32Api.h: see there.
#include "platform/ServicesWin32.h"

#include <shellapi.h>
#include <shlobj.h>

namespace qv {

std::string Win32Shell::FileTypeName(std::string_view path) {
  if (path.empty() || !IsApiText(path)) return "";
  SHFILEINFOW info{};
  if (SHGetFileInfoW(Wide(path).c_str(), 0, &info, sizeof info, SHGFI_TYPENAME) == 0) return "";
  return Narrow(info.szTypeName);
}

// Reading shell links (IShellLinkW) belongs to the shortcut support, which comes later.
std::string Win32Shell::ShortcutTarget(std::string_view) { return ""; }

bool Win32Shell::DeleteWithUndo(std::string_view path) {
  if (path.empty() || !IsApiText(path)) return false;
  // The source list ends with two zero characters: the string's own and this
  // one. Built to the path's length, so a long path cannot overrun it.
  std::wstring sources = Wide(path);
  sources.push_back(L'\0');
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = sources.c_str();
  operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT;
  return SHFileOperationW(&operation) == 0;
}

void Win32Shell::Explore(void* ownerWindow, std::string_view folder) {
  if (!IsApiText(folder)) return;
  ShellExecuteW(static_cast<HWND>(ownerWindow), L"explore", Wide(folder).c_str(), nullptr,
                nullptr, SW_SHOWNORMAL);
}

std::string Win32Shell::ChooseFolder(void* ownerWindow, std::string_view caption) {
  const std::wstring title = IsApiText(caption) ? Wide(caption) : std::wstring();
  BROWSEINFOW browse{};
  browse.hwndOwner = static_cast<HWND>(ownerWindow);
  browse.lpszTitle = title.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
  if (chosen == nullptr) return "";
  wchar_t path[MAX_PATH] = {};
  const bool ok = SHGetPathFromIDListW(chosen, path) != 0;
  CoTaskMemFree(chosen);
  return ok ? Narrow(path) : "";
}

}  // namespace qv
