/*
 * Builds the headless program that every run drives. Console keeps findings on out apart from
 * messages, and owns the progress line when err is a terminal. HeadlessProgram installs a copy of
 * the given services in which the registry is wrapped in a key counter and message display and
 * pumping go through this application. Start must come before ScanAndPrint or Window, because the
 * window exists only after it.
 */
#include "tools/cli/CliSession.h"

#include <algorithm>

#include "app/Main.h"
#include "app/Startup.h"
#include "settings/Settings.h"
#include "tools/cli/FindingsOutput.h"

namespace qv::cli {

Console::Console(std::ostream& outStream, std::ostream& errStream, bool progressOnErr)
    : out(outStream), err(errStream) {
  if (progressOnErr) progress_.emplace(err);
}

HeadlessProgram::HeadlessProgram(const PlatformServices& services, Console& console)
    : console_(console), keys_(*services.registry) {
  app_.SetEcho(&console_.Messages());
  PlatformServices installed = services;
  installed.registry = &keys_;
  installed.showPlainMessage = Application::PlainMessageDisplay();
  // Pumping goes through this application, so hooks added to it, such as the progress line's, run
  // while a scan pumps messages.
  installed.processMessages = [this] { app_.ProcessMessages(); };
  platform_.emplace(installed);
}

HeadlessProgram::~HeadlessProgram() {
  window_.reset();  // while the platform is still installed
}

void HeadlessProgram::Start() {
  InitializeProgram();
  app_.RunGuarded(PrepareSettings);
  window_ = CreateMainWindow(app_, "");
}

void HeadlessProgram::ScanAndPrint(const Options& options) {
  ScanPage& scan = window_->scan;
  if (options.categories) SelectRows(scan.lvScanRegItems, *options.categories, "category");
  ScanShowingProgress();
  PrintFindings(scan.lvScanResult, options.format, console_.out);
}

void HeadlessProgram::ScanShowingProgress() {
  ScanPage& scan = window_->scan;
  ScanProgress* progress = console_.Progress();
  if (progress == nullptr) {
    scan.btnStartScanClick();
    return;
  }
  // The hook stays with the application: it draws only while this scan runs.
  auto scanning = std::make_shared<bool>(true);
  // keys_ counts the registry keys opened so far, so the line shows the selected category, those
  // keys and the findings found so far.
  app_.AddProcessMessagesHook([&scan, this, progress, scanning](int) {
    const ListItem* category = scan.lvScanRegItems.Selected();
    if (*scanning && category != nullptr)
      progress->Show(category->Caption(), keys_.Opened(), scan.lvScanResult.Count());
  });
  scan.btnStartScanClick();
  *scanning = false;
  progress->Clear();
}

// Every name is checked before any row changes, so an unknown name leaves the list's check marks
// as they were. A name given twice does no harm.
void SelectRows(ListView& list, const std::vector<std::string>& names, const char* what) {
  for (const std::string& name : names)
    if (list.FindCaption(name) == nullptr)
      throw UsageError("unknown " + std::string(what) + " \"" + name + "\"");
  for (ListItem& row : list)
    row.SetChecked(std::find(names.begin(), names.end(), row.Caption()) != names.end());
}

}  // namespace qv::cli
