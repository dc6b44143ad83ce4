#pragma once
// The main window: banner, the vertical toolbar with its seven buttons, the
// pages behind it (tabs hidden) and the tray icon. It is also the form that
// receives the check routines' findings.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scan/Routines.h"
#include "app/BackupPage.h"
#include "app/FindingsIgnoreMenu.h"
#include "app/LongOperations.h"
#include "app/OptimizePage.h"
#include "app/RestorePage.h"
#include "app/ScanPage.h"
#include "app/SchedulePage.h"
#include "ui/Graphics.h"
#include "ui/PageControl.h"
#include "ui/StdControls.h"
#include "ui/ToolBar.h"
#include "ui/TrayIcon.h"

namespace qv {

inline constexpr const char* kProductName = "Quorvane";
inline constexpr const char* kScheduleSwitch = "/Schedule";
inline constexpr const char* kAutoStartParameter = "/AutoStart";

// The About page's labels.
struct AboutPage {
  explicit AboutPage(Control& page);
  Label lblProductName;
  Label lblProductNameValue;
  Label lblCompany;
  LinkLabel lnkCompany;
  Label lblWebsite;
  LinkLabel lnkWebsite;
  Label lblSupport;
  LinkLabel lnkSupport;
  Label lblBuildNumber;
  Label lblBuildNumberValue;
};

class TfmAddItem;
class TfmOptions;

class TMainForm : public TRoutinedForm {
 public:
  // firstParameter: the program's first command-line parameter ("" for none).
  explicit TMainForm(std::string firstParameter);
  ~TMainForm() override;

  // Runs the creation steps; an error ends them and reaches the error display.
  void FormCreate();
  // The ignore-list item dialog, then the settings dialog, which live as
  // long as the window (start-up step 6, after FormCreate).
  void CreateDialogs();
  // The settings dialog; null until CreateDialogs. The Backup and Restore
  // pages take the backup folder from it (TfmOptions::BackupFolder).
  TfmOptions* SettingsDialog() const { return fmOptions_.get(); }

  void SelectToolButton(int index);
  // The shown page's name in the "/Page=" parameter ("Scan", "Backup", ...).
  std::string ActivePageName() const;
  int ActiveToolIndex() const { return activeToolIndex_; }

  void toolRegScanClick();
  void toolRegBackupClick();
  void toolRegRestoreClick();
  void toolOptimizeClick();
  void toolSettingsClick();
  void toolScheduleClick();
  void toolAboutClick();

  void AddFinding(const std::string& category, const std::string& location,
                  const std::string& value, const std::string& cause,
                  const std::string& priority, std::int32_t& errorCount,
                  ListItem& scanRow) override;

  Image imgBanner;
  ImageList imlToolbar{32, 32};
  ToolBar MainToolbar;
  ToolButton toolRegScan;
  ToolButton toolRegBackup;
  ToolButton toolRegRestore;
  ToolButton toolOptimize;
  ToolButton toolSettings;
  ToolButton toolSchedule;
  ToolButton toolAbout;
  PageControl MainPage;
  TabSheet tabRegScan;
  TabSheet tabBackup;
  TabSheet tabRestore;
  TabSheet tabSchedule;
  TabSheet tabAbout;
  TrayIcon trayIcon;
  // The long operation that runs (a scan, a repair, ...); the pages ask it
  // before they start one. Declared before the pages, which follow it.
  LongOperations operations;
  ScanPage scan;
  FindingsIgnoreMenu findingsMenu;  // "Ignore this key" on the findings list
  // Closing the window stops their runs and waits for their workers.
  BackupPage backup;
  RestorePage restore;
  OptimizePage optimize;
  SchedulePage schedule;
  AboutPage about;

 private:
  void BuildToolbar();
  void ShowPage(TabSheet& page);
  void ShowPageOfParameter();
  struct PageName {
    const char* name;
    TabSheet TMainForm::*sheet;
    void (TMainForm::*show)();
  };
  static const std::vector<PageName>& PageNames();
  // Steps of the pages that other parts of the program fill in.
  void ResetScanState();

  std::string firstParameter_;
  int activeToolIndex_ = 0;
  std::unique_ptr<TfmAddItem> fmAddItem_;
  std::unique_ptr<TfmOptions> fmOptions_;
};

}  // namespace qv
