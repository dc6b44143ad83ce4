/*
 * Reports whether the current process token is marked elevated, and relaunches the program through
 * the shell's "runas" verb, which asks for elevation. Elevated answers false whenever the token
 * cannot be opened or queried. RestartElevated reports only whether the shell accepted the launch.
 * It leaves the current process running.
 */
#include "platform/elevation/Elevation.h"

#include <windows.h>

#include <shellapi.h>

#include <string>

#include "platform/Platform.h"
#include "platform/Services.h"
#include "platform/Win32Api.h"
#include "platform/Win32Owned.h"

namespace qv {

bool Win32Elevation::Elevated() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
  const Handle token(raw);
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  return GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof(elevation), &size) &&
         elevation.TokenIsElevated != 0;
}

bool Win32Elevation::RestartElevated(const std::string& parameters) {
  const std::wstring program = Wide(Platform::Files().ProgramPath());
  if (program.empty()) return false;
  const std::wstring wideParameters = Wide(parameters);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  // NOASYNC lets the launch finish before the call returns, and NO_UI keeps the shell from showing
  // error dialogs of its own.
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"runas";
  info.lpFile = program.c_str();
  info.lpParameters = wideParameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&info) != FALSE;
}

}  // namespace qv
