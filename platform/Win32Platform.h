#pragma once
// The Win32 services a Windows process of ours installs (the program and
// quorvane-cli on the machine itself), owned together.
#include "platform/Platform.h"
#include "platform/registry/RegistryWin32.h"
#include "platform/ServicesWin32.h"

namespace qv {

struct Win32Platform {
  Win32Registry registry;
  Win32FileSystem files;
  Win32Processes processes;
  Win32Shell shell;
  Win32Locale locale;

  // services with these in place, and the system's messages for error codes.
  void PutInto(PlatformServices& services) {
    services.registry = &registry;
    services.files = &files;
    services.processes = &processes;
    services.shell = &shell;
    services.locale = &locale;
    services.systemMessage = Win32SystemMessage;
  }
};

}  // namespace qv
