/*
 * Starts the program: it registers the routines, shows a borderless splash screen unless the first
 * parameter is the schedule switch, builds the settings dialogs and creates the main window. After
 * a one-second wait it hides the splash and runs the application's message loop on the main
 * window.
 */
#include "app/Startup.h"

#include <thread>

#include "app/Main.h"
#include "app/Pictures.h"
#include "app/options/AddIgnoreItem.h"
#include "app/options/Options.h"
#include "checks/RoutineTable.h"
#include "settings/Settings.h"
#include "ui/Application.h"

namespace qv {

namespace {
constexpr int kSplashWidth = 448;
constexpr int kSplashHeight = 291;
}  // namespace

TfmSplashScreen::TfmSplashScreen()
    : Form("fmSplashScreen"), imgSplash(this, "imgSplash"), lblSplash(this, "lblSplash") {
  SetBorder(BorderStyle::None);
  SetPosition(FormPosition::ScreenCenter);
  SetClientSize(kSplashWidth, kSplashHeight);
  imgSplash.SetBounds(0, 0, kSplashWidth, kSplashHeight);
  imgSplash.SetPicture(SplashPicture(kSplashWidth, kSplashHeight));
  // The label sits 28 pixels above the splash's bottom edge, over the picture.
  lblSplash.SetBounds(12, kSplashHeight - 28, 300, 18);
  lblSplash.SetTransparent(true);
  lblSplash.SetCaption("Loading Quorvane...");
}

void InitializeProgram() { RegisterRoutines(ProgramRoutineTable()); }

void PrepareSettings() {
  TfmAddItem entry;
  // Both objects are destroyed when this function returns; only their construction runs here.
  TfmOptions dialog(nullptr, entry);
}

std::unique_ptr<TMainForm> CreateMainWindow(Application& app, const std::string& firstParameter) {
  app.SetTitle(kProductName);
  auto window = std::make_unique<TMainForm>(firstParameter);
  // FormCreate and CreateDialogs run in separate RunGuarded calls, FormCreate first.
  app.RunGuarded([&] { window->FormCreate(); });
  app.RunGuarded([&] { window->CreateDialogs(); });
  return window;
}

int RunProgram(Application& app, const std::vector<std::string>& parameters,
               const std::function<void(std::chrono::milliseconds)>& wait) {
  TfmSplashScreen splash;
  const std::string first = parameters.empty() ? "" : parameters.front();
  if (first != kScheduleSwitch) {
    splash.Show();
    splash.Repaint();
  }
  app.RunGuarded(PrepareSettings);
  std::unique_ptr<TMainForm> window = CreateMainWindow(app, first);
  // The caller supplies the wait, so the one-second pause can be replaced.
  wait(std::chrono::milliseconds(1000));
  splash.Hide();
  app.Run(*window);
  // Returns 0 however Run ended.
  return 0;
}

}  // namespace qv
