#pragma once
// The program's start: program-wide initialisation, the splash window and the
// start-up sequence up to the message loop.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Form.h"
#include "ui/Graphics.h"
#include "ui/StdControls.h"

namespace qv {

class Application;
class TMainForm;

// Borderless, centred, sized to its picture, with one line of text over the
// lower left corner of the picture.
class TfmSplashScreen : public Form {
 public:
  TfmSplashScreen();
  Image imgSplash;
  Label lblSplash;
};

// Registers the check routines in their fixed order. Runs before anything
// else of the program (after the platform and COM are set up).
void InitializeProgram();

// Start-up step 4: a settings dialog made and freed at once; its creation
// writes the first-run defaults when the settings key does not exist yet.
void PrepareSettings();

// Steps 5 and 6: the application title, then the main window with its
// creation steps (an error there is shown and ends them), then its dialogs.
std::unique_ptr<TMainForm> CreateMainWindow(Application& app, const std::string& firstParameter);

// The whole start-up sequence and the message loop; returns when the main
// window is closed. wait is the 1000 ms pause of step 7 (tests pass their own).
int RunProgram(Application& app, const std::vector<std::string>& parameters,
               const std::function<void(std::chrono::milliseconds)>& wait);

}  // namespace qv
