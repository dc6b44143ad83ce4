// The Windows entry of quorvane.exe: COM and the Win32 platform first, then
// the routines, then the start-up sequence and the message loop.
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "app/Startup.h"
#include "platform/elevation/Elevation.h"
#include "platform/shell/ComApartment.h"
#include "platform/Win32Api.h"
#include "platform/Win32Platform.h"
#include "ui/win32/Win32Application.h"

namespace {

std::vector<std::string> Parameters() {
  std::vector<std::string> parameters;
  int count = 0;
  // Element 0 is the program's own path, so the loop starts at 1; when the split fails, the run
  // gets no parameters rather than stopping.
  const qv::LocalMemory<LPWSTR*> arguments(CommandLineToArgvW(GetCommandLineW(), &count));
  if (!arguments.valid()) return parameters;
  for (int i = 1; i < count; ++i) parameters.push_back(qv::Narrow(arguments.get()[i]));
  return parameters;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Declared first, so it is destroyed last, after every object below it.
  qv::ComApartment com;
  qv::Win32Platform platform;
  qv::Win32Elevation elevation;
  qv::Win32Application app;
  qv::PlatformServices services = qv::Platform::Services();
  platform.PutInto(services);
  services.elevation = &elevation;
  services.showPlainMessage = qv::Application::PlainMessageDisplay();
  services.processMessages = [&app] { app.ProcessMessages(); };
  // Installed before InitializeProgram and RunProgram so both already reach these services;
  // processMessages refers to app, which lives until this function returns.
  qv::Platform::Install(services);
  qv::InitializeProgram();
  return qv::RunProgram(app, Parameters(), [](std::chrono::milliseconds wait) {
    Sleep(static_cast<DWORD>(wait.count()));
  });
}
