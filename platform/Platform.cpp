/*
 * Keeps one process-wide PlatformServices and hands out its members. The registry, file, process,
 * shell, locale and message-box accessors throw std::logic_error when their service is missing,
 * while the message pump and system message text quietly fall back. Install overwrites the whole
 * set. ScopedPlatform saves the current set, installs another and restores the saved copy on
 * destruction, so nested scopes must end in reverse order.
 */
#include "platform/Platform.h"

#include <stdexcept>

#include "platform/registry/RegistryTypes.h"
#include "platform/Services.h"

namespace qv {
namespace {
// A function-local static, created on first use, so Services() works before Install and then
// returns null pointers and empty handlers.
PlatformServices& Current() {
  static PlatformServices services;
  return services;
}
}  // namespace

// Copies only the pointers, so the services they point at must outlive every use.
void Platform::Install(const PlatformServices& services) { Current() = services; }

const PlatformServices& Platform::Services() { return Current(); }

namespace {
template <typename Service>
Service& Installed(Service* service, const char* what) {
  if (service == nullptr) throw std::logic_error(std::string("no ") + what + " installed");
  return *service;
}
}  // namespace

RegistryBackend& Platform::Registry() { return Installed(Current().registry, "registry"); }
FileSystem& Platform::Files() { return Installed(Current().files, "file system"); }
ProcessLauncher& Platform::Processes() { return Installed(Current().processes, "process launcher"); }
Shell& Platform::ShellServices() { return Installed(Current().shell, "shell"); }
Locale& Platform::LocaleServices() { return Installed(Current().locale, "locale"); }

// Unlike ProcessMessages, having no handler here is treated as an error.
void Platform::ShowPlainMessage(const std::string& text) {
  if (!Current().showPlainMessage) throw std::logic_error("no message display installed");
  Current().showPlainMessage(text);
}

std::string Platform::SystemMessage(std::uint32_t code) {
  if (Current().systemMessage) return Current().systemMessage(code);
  // Used when no handler is installed, so the in-memory platform still gets English text.
  return DefaultSystemMessage(code);
}

std::string Platform::SystemMessageLine(std::uint32_t code) {
  std::string text = SystemMessage(code);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
  return text;
}

void Platform::ProcessMessages() {
  if (Current().processMessages) Current().processMessages();
}

// previous_ is copied before the assignment, so the destructor can restore exactly the set that
// was active.
ScopedPlatform::ScopedPlatform(const PlatformServices& services) : previous_(Current()) {
  Current() = services;
}

ScopedPlatform::~ScopedPlatform() { Current() = previous_; }

// Every text ends in "\r\n", as FormatMessage text does; any code not listed gives "Unknown error
// <code>.".
std::string DefaultSystemMessage(std::uint32_t code) {
  switch (code) {
    case reg::kSuccess: return "The operation completed successfully.\r\n";
    case reg::kFileNotFound: return "The system cannot find the file specified.\r\n";
    case 3: return "The system cannot find the path specified.\r\n";
    case reg::kAccessDenied: return "Access is denied.\r\n";
    case file_error::kWriteFault: return "The system cannot write to the specified device.\r\n";
    case file_error::kSharingViolation:
      return "The process cannot access the file because it is being used by another "
             "process.\r\n";
    case file_error::kDiskFull: return "There is not enough space on the disk.\r\n";
    case file_error::kInvalidName: return "The filename, directory name, or volume label syntax is incorrect.\r\n";
    case reg::kInvalidHandle: return "The handle is invalid.\r\n";
    case reg::kInvalidParameter: return "The parameter is incorrect.\r\n";
    case reg::kBadPathname: return "The specified path is invalid.\r\n";
    case reg::kMoreData: return "More data is available.\r\n";
    case reg::kNoMoreItems: return "No more data is available.\r\n";
    case reg::kKeyDeleted:
      return "Illegal operation attempted on a registry key that has been marked for deletion.\r\n";
    case reg::kNoSystemResources:
      return "Insufficient system resources exist to complete the requested service.\r\n";
    default: return "Unknown error " + std::to_string(code) + ".\r\n";
  }
}

}  // namespace qv
