// The Windows entry of quorvane.exe: COM and the Win32 platform first, then
// the routines, then the start-up sequence and the message loop.
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "app/Startup.h"
#include "platform/elevation/Elevation.h"
#include "platform/shell/ComApartment.h"
#include "platform/Platform.h"
#include "platform/registry/RegistryWin32.h"
#include "platform/ServicesWin32.h"
#include "platform/Win32Api.h"
#include "ui/win32/Win32Application.h"

namespace {

std::vector<std::string> Parameters() {
  std::vector<std::string> parameters;
  int count = 0;
  const qv::LocalMemory<LPWSTR*> arguments(CommandLineToArgvW(GetCommandLineW(), &count));
  if (!arguments.valid()) return parameters;
  for (int i = 1; i < count; ++i) parameters.push_back(qv::Narrow(arguments.get()[i]));
  return parameters;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  qv::ComApartment com;
  qv::Win32Registry registry;
  qv::Win32FileSystem files;
  qv::Win32Processes processes;
  qv::Win32Shell shell;
  qv::Win32Locale locale;
  qv::Win32Elevation elevation;
  qv::Win32Application app;
  qv::PlatformServices services = qv::Platform::Services();
  services.registry = &registry;
  services.files = &files;
  services.processes = &processes;
  services.shell = &shell;
  services.locale = &locale;
  services.elevation = &elevation;
  services.systemMessage = qv::Win32SystemMessage;
  services.showPlainMessage = qv::Application::PlainMessageDisplay();
  services.processMessages = [&app] { app.ProcessMessages(); };
  qv::Platform::Install(services);
  qv::InitializeProgram();
  return qv::RunProgram(app, Parameters(), [](std::chrono::milliseconds wait) {
    Sleep(static_cast<DWORD>(wait.count()));
  });
}
