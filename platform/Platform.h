#pragma once
// The platform services the program runs on, installed once at start
// (Windows: the Win32 implementations; Linux and tests: the in-memory ones).
// The free functions of the registry and path layers reach the platform
// through here, so they keep their plain signatures.
#include <cstdint>
#include <functional>
#include <string>

namespace qv {

class RegistryBackend;
class FileSystem;
class ProcessLauncher;
class Shell;
class Locale;
class Elevation;

// Shows a plain message box (application title as caption, one OK button).
using PlainMessageHandler = std::function<void(const std::string& text)>;
// The system's message text for an error code, as FormatMessage gives it.
using SystemMessageHandler = std::function<std::string(std::uint32_t code)>;
// Runs the calling thread's pending window messages (the application's
// ProcessMessages), so waits on the UI thread keep the windows alive.
using MessagePump = std::function<void()>;

struct PlatformServices {
  RegistryBackend* registry = nullptr;
  FileSystem* files = nullptr;
  ProcessLauncher* processes = nullptr;
  Shell* shell = nullptr;
  Locale* locale = nullptr;
  // Optional: without it no failure offers a restart as administrator.
  Elevation* elevation = nullptr;
  PlainMessageHandler showPlainMessage;
  SystemMessageHandler systemMessage;
  MessagePump processMessages;
};

class Platform {
 public:
  static void Install(const PlatformServices& services);
  static const PlatformServices& Services();

  // Each accessor throws std::logic_error when the service is not installed.
  static RegistryBackend& Registry();
  static FileSystem& Files();
  static ProcessLauncher& Processes();
  static Shell& ShellServices();
  static Locale& LocaleServices();
  static void ShowPlainMessage(const std::string& text);
  static std::string SystemMessage(std::uint32_t code);
  // The same without its closing line break, to stand inside a sentence.
  static std::string SystemMessageLine(std::uint32_t code);
  // Does nothing when no pump is installed (tests, the command-line driver).
  static void ProcessMessages();
};

// Installs services for the lifetime of a scope (tests) and puts the previous
// ones back afterwards.
class ScopedPlatform {
 public:
  explicit ScopedPlatform(const PlatformServices& services);
  ~ScopedPlatform();
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  PlatformServices previous_;
};

// English system messages for the codes the in-memory platform produces.
std::string DefaultSystemMessage(std::uint32_t code);

}  // namespace qv
