#pragma once
// What a run of quorvane-cli is made of, whatever it works on: the console
// it writes to, and the program itself, headless, on the platform services
// it is given (a snapshot's or the machine's).
#include <memory>
#include <optional>
#include <ostream>

#include "platform/Platform.h"
#include "tools/cli/CliOptions.h"
#include "tools/cli/ScanProgress.h"
#include "ui/HeadlessApplication.h"

namespace qv {
class ListView;
class TMainForm;
}  // namespace qv

namespace qv::cli {

// Exit statuses.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;     // a failure while running
inline constexpr int kBadUsage = 2;   // or an input that cannot be read or parsed

// Findings go to out; messages and errors to err, through the progress line
// when err is a terminal.
class Console {
 public:
  Console(std::ostream& out, std::ostream& err, bool progressOnErr);
  std::ostream& out;
  std::ostream& err;
  ScanProgress* Progress() { return progress_ ? &*progress_ : nullptr; }
  // Where message boxes are echoed.
  std::ostream& Messages() { return progress_ ? progress_->Messages() : err; }

 private:
  std::optional<ScanProgress> progress_;
};

class HeadlessProgram {
 public:
  // Installs the services (the registry behind a key counter, the message
  // handlers of this application) until the program is destroyed.
  HeadlessProgram(const PlatformServices& services, Console& console);
  ~HeadlessProgram();

  // The program's start: its routines, the first-run settings, the main window.
  void Start();
  // Start Scan on the categories the options name (all those checked in the
  // settings when they name none), then the findings on the console.
  void ScanAndPrint(const Options& options);

  HeadlessApplication& App() { return app_; }
  TMainForm& Window() { return *window_; }

 private:
  void ScanShowingProgress();

  Console& console_;
  HeadlessApplication app_;
  KeyCounter keys_;
  std::optional<ScopedPlatform> platform_;
  std::unique_ptr<TMainForm> window_;
};

// Only the named rows stay checked; a name that is no row is bad usage.
void SelectRows(ListView& list, const std::vector<std::string>& names, const char* what);

}  // namespace qv::cli
