#pragma once
// Administrator rights on demand: whether the program runs elevated, and its
// restart as an elevated process (the user confirms through the system's
// consent prompt). The program itself starts without elevation, so that its
// autostart from the Run key works at logon.
#include <string>

namespace qv {

class Elevation {
 public:
  virtual ~Elevation() = default;
  // The process holds an administrator's full rights.
  virtual bool Elevated() = 0;
  // Starts this program again, elevated, with that command-line parameter
  // text. false when it did not start (the consent was refused, or the
  // system has no elevation); the caller then goes on as it was.
  virtual bool RestartElevated(const std::string& parameters) = 0;
};

#ifdef _WIN32
// The token's elevation, and the shell's "runas" on this executable.
class Win32Elevation : public Elevation {
 public:
  bool Elevated() override;
  bool RestartElevated(const std::string& parameters) override;
};
#endif

}  // namespace qv
