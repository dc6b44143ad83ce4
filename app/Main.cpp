/*
 * Builds the main window: the banner, a vertical toolbar whose buttons choose pages of a tab
 * control with hidden tabs, and the page objects, which share one LongOperations so only one long
 * operation runs at a time. The constructor links the pages to the window and to each other
 * through callbacks for restore points, the backup folder and the scheduler's actions. FormCreate
 * fills the pages, then shows the page named by a "/Page=" parameter. Each page switch goes
 * through a tool-click method that raises its button through SelectToolButton and runs the page's
 * own refresh.
 */
#include "app/Main.h"

#include "app/AdministratorRestart.h"
#include "app/Pictures.h"
#include "app/options/AddIgnoreItem.h"
#include "app/options/Options.h"
#include "backup/SystemRestore.h"
#include "platform/Platform.h"
#include "platform/Services.h"
#include "settings/BackupFolders.h"
#include "ui/Application.h"

namespace qv {

namespace {
constexpr int kClientWidth = 640;
constexpr int kClientHeight = 417;
constexpr int kBannerHeight = 89;
constexpr int kToolbarWidth = 177;
constexpr int kToolButtonHeight = 46;

// Pairs a toolbar button member with its caption so that BuildToolbar can set both in one loop.
struct ToolCaption {
  ToolButton TMainForm::*button;
  const char* caption;
};
}  // namespace

AboutPage::AboutPage(Control& page)
    : lblProductName(&page, "lblProductName"),
      lblProductNameValue(&page, "lblProductNameValue"),
      lblCompany(&page, "lblCompany"),
      lnkCompany(&page, "lnkCompany"),
      lblWebsite(&page, "lblWebsite"),
      lnkWebsite(&page, "lnkWebsite"),
      lblSupport(&page, "lblSupport"),
      lnkSupport(&page, "lnkSupport"),
      lblBuildNumber(&page, "lblBuildNumber"),
      lblBuildNumberValue(&page, "lblBuildNumberValue") {
  // Captions and values are matched by index; each row sits 30 pixels below the last, starting at
  // 40.
  const std::pair<Label*, const char*> captions[] = {{&lblProductName, "Product Name:"},
                                                     {&lblCompany, "Company:"},
                                                     {&lblWebsite, "Website:"},
                                                     {&lblSupport, "Support:"},
                                                     {&lblBuildNumber, "Build Number:"}};
  Label* values[] = {&lblProductNameValue, &lnkCompany, &lnkWebsite, &lnkSupport,
                     &lblBuildNumberValue};
  int top = 40;
  for (int row = 0; row < 5; ++row) {
    captions[row].first->SetCaption(captions[row].second);
    captions[row].first->SetBounds(40, top, 110, 18);
    values[row]->SetBounds(160, top, 260, 18);
    top += 30;
  }
}

// findingsMenu is given the scan page, which must already exist; members are built in their
// declaration order, not in the order listed here.
TMainForm::TMainForm(std::string firstParameter)
    : TRoutinedForm("MainForm"),
      imgBanner(this, "imgBanner"),
      MainToolbar(this, "MainToolbar"),
      toolRegScan(&MainToolbar, "toolRegScan"),
      toolRegBackup(&MainToolbar, "toolRegBackup"),
      toolRegRestore(&MainToolbar, "toolRegRestore"),
      toolOptimize(&MainToolbar, "toolOptimize"),
      toolSettings(&MainToolbar, "toolSettings"),
      toolSchedule(&MainToolbar, "toolSchedule"),
      toolAbout(&MainToolbar, "toolAbout"),
      MainPage(this, "MainPage"),
      tabRegScan(&MainPage, "tabRegScan"),
      tabBackup(&MainPage, "tabBackup"),
      tabRestore(&MainPage, "tabRestore"),
      tabSchedule(&MainPage, "tabSchedule"),
      tabAbout(&MainPage, "tabAbout"),
      trayIcon(this, "trayIcon"),
      scan(*this, tabRegScan, operations),
      findingsMenu(scan),
      backup(*this, tabBackup, operations),
      restore(*this, tabRestore, operations),
      optimize(toolOptimize),
      schedule(tabSchedule),
      about(tabAbout),
      firstParameter_(std::move(firstParameter)) {
  SetClientSize(kClientWidth, kClientHeight);
  SetPosition(FormPosition::ScreenCenter);
  SetBorder(BorderStyle::Single);
  SetCaption(kProductName);
  imgBanner.SetBounds(0, 0, kClientWidth, kBannerHeight);
  imgBanner.SetPicture(BannerPicture(kClientWidth, kBannerHeight));
  BuildToolbar();
  // The pages fill the area to the right of the toolbar and below the banner: 640 - 177 = 463
  // wide, 417 - 89 = 328 high.
  MainPage.SetBounds(kToolbarWidth, kBannerHeight, kClientWidth - kToolbarWidth,
                     kClientHeight - kBannerHeight);
  MainPage.SetTabsVisible(false);
  // The tray icon keeps the window hidden until FormCreate decides to show it;
  // minimising hides the window and a click on the icon brings it back.
  // Closing ends the program: the runs stop before their next row, and the
  // pages wait for their workers when they go.
  OnClose = [this] {
    backup.StopForClose();
    restore.StopForClose();
  };
  trayIcon.SetIcon(TrayPicture());
  trayIcon.SetMinimizeToTray(true);
  trayIcon.SetStartInTray(true);
  // The same callback serves scan and restore, so both ask for a restore point with this window as
  // owner.
  const auto requestRestorePoint = [this] {
    return CreateSystemRestorePoint(Application::Current().NativeHandle(*this));
  };
  scan.OnRequestRestorePoint = requestRestorePoint;
  restore.RequestSystemRestorePoint = requestRestorePoint;
  const auto backupFolderText = [this] {
    // Uses the settings dialog's current text once CreateDialogs has made the dialog, and the
    // stored setting before that; the pages call this each time, so they see later edits.
    return fmOptions_ ? fmOptions_->BackupFolder() : StoredBackupFolder();
  };
  backup.BackupFolderText = backupFolderText;
  // A restart requested from the optimize action returns to whichever page is showing, by name.
  optimize.RestartPage = [this] { return ActivePageName(); };
  restore.BackupFolderText = backupFolderText;
  // The scheduled action waits while a long operation runs (a scan until its
  // closing message has gone, a repair, a backup or a restore until its end).
  schedule.Busy = [this] { return operations.Busy(); };
  // Shows the scan page first, which builds its category list when empty, before the scan starts.
  schedule.OnScanAction = [this] {
    toolRegScanClick();
    scan.StartScanKeepingClearedMarks();
  };
  // Showing the backup page runs PageShown first; when the folder is unset or cannot be made it
  // throws, and the backup is not started.
  schedule.OnBackupAction = [this] {
    toolRegBackupClick();
    backup.btnStartBackupClick();
  };
}

TMainForm::~TMainForm() = default;

void TMainForm::CreateDialogs() {
  fmAddItem_ = std::make_unique<TfmAddItem>(this);
  // fmAddItem_ comes first because the options dialog takes it; until this runs fmOptions_ is null
  // and the Settings button only marks itself.
  fmOptions_ = std::make_unique<TfmOptions>(this, *fmAddItem_);
}

void TMainForm::BuildToolbar() {
  static const ToolCaption kButtons[] = {
      {&TMainForm::toolRegScan, "&Scan Registry"},
      {&TMainForm::toolRegBackup, "Backup Registry"},
      {&TMainForm::toolRegRestore, "&Restore Registry"},
      {&TMainForm::toolOptimize, "&Optimize Performance"},
      {&TMainForm::toolSettings, "User &Settings"},
      {&TMainForm::toolSchedule, "&Schedule Task"},
      {&TMainForm::toolAbout, "About"},
  };
  DrawToolbarIcons(imlToolbar);
  MainToolbar.SetOrientation(Orientation::Vertical);
  MainToolbar.SetBounds(0, kBannerHeight, kToolbarWidth, kClientHeight - kBannerHeight);
  MainToolbar.SetButtonSize(kToolbarWidth, kToolButtonHeight);
  MainToolbar.SetImages(&imlToolbar);
  int index = 0;
  // Each button's image index is its position in kButtons, 0 to 6, the same index the tool-click
  // methods pass to SelectToolButton.
  for (const ToolCaption& entry : kButtons) {
    ToolButton& button = this->*entry.button;
    button.SetCaption(entry.caption);
    button.SetImageIndex(index++);
  }
  toolRegScan.OnClick = [this] { toolRegScanClick(); };
  toolRegBackup.OnClick = [this] { toolRegBackupClick(); };
  toolRegRestore.OnClick = [this] { toolRegRestoreClick(); };
  toolOptimize.OnClick = [this] { toolOptimizeClick(); };
  toolSettings.OnClick = [this] { toolSettingsClick(); };
  toolSchedule.OnClick = [this] { toolScheduleClick(); };
  toolAbout.OnClick = [this] { toolAboutClick(); };
}

void TMainForm::ResetScanState() {
  // Index 0 is the Scan button; the next SelectToolButton flattens whichever index is stored here.
  activeToolIndex_ = 0;
  scan.ResetScanState();
}

void TMainForm::FormCreate() {
  ResetScanState();
  optimize.ShowStoredState();
  schedule.LoadSchedule();
  backup.BuildRootKeyList();
  // The Scan page is shown and filled first, so an absent or unknown page parameter leaves Scan
  // showing.
  toolRegScanClick();
  ShowPageOfParameter();
  SetCaption(kProductName);
  trayIcon.SetHint(kProductName);
  about.lblProductNameValue.SetCaption(kProductName);
  about.lblBuildNumberValue.SetCaption(QUORVANE_VERSION);
  about.lnkCompany.SetCaption("Quorvane Software");
  about.lnkCompany.SetTarget("https://www.quorvane.example/");
  about.lnkWebsite.SetCaption("www.quorvane.example");
  about.lnkWebsite.SetTarget("https://www.quorvane.example/");
  about.lnkSupport.SetCaption("Click Here For Support");
  about.lnkSupport.SetTarget("https://www.quorvane.example/support");
  for (LinkLabel* link : {&about.lnkCompany, &about.lnkWebsite, &about.lnkSupport})
    link->OnClick = [link] { Platform::ShellServices().OpenAddress(link->Target()); };
  // The message loop shows the window when it starts, unless started hidden.
  if (firstParameter_ != kAutoStartParameter) trayIcon.SetStartInTray(false);
}

// "/Page=Backup" and the like: the page a restart as administrator came back
// to. An unknown name leaves the Scan page.
void TMainForm::ShowPageOfParameter() {
  const std::string_view parameter = firstParameter_;
  // Example: "/Page=Restore" leaves "Restore" and calls toolRegRestoreClick; names are compared
  // exactly, so "/Page=restore" changes nothing.
  if (parameter.substr(0, kPageParameter.size()) != kPageParameter) return;
  const std::string_view name = parameter.substr(kPageParameter.size());
  for (const PageName& page : PageNames())
    if (name == page.name) (this->*page.show)();
}

std::string TMainForm::ActivePageName() const {
  for (const PageName& page : PageNames())
    if (MainPage.ActivePage() == &(this->*page.sheet)) return page.name;
  // Also returned when the active sheet is none of the listed ones.
  return "Scan";
}

// Optimize and Settings have no sheet and are not listed, so ActivePageName and
// ShowPageOfParameter never use their names.
const std::vector<TMainForm::PageName>& TMainForm::PageNames() {
  static const std::vector<PageName> names = {
      {"Scan", &TMainForm::tabRegScan, &TMainForm::toolRegScanClick},
      {"Backup", &TMainForm::tabBackup, &TMainForm::toolRegBackupClick},
      {"Restore", &TMainForm::tabRestore, &TMainForm::toolRegRestoreClick},
      {"Schedule", &TMainForm::tabSchedule, &TMainForm::toolScheduleClick},
      {"About", &TMainForm::tabAbout, &TMainForm::toolAboutClick},
  };
  return names;
}

void TMainForm::SelectToolButton(int index) {
  // The old button is flattened before the new one is raised, so when index equals the stored one
  // that button ends up raised.
  MainToolbar.Button(activeToolIndex_).SetFlat(true);
  MainToolbar.Button(index).SetFlat(false);
  activeToolIndex_ = index;
}

void TMainForm::ShowPage(TabSheet& page) { MainPage.SetActivePage(page); }

void TMainForm::toolRegScanClick() {
  SelectToolButton(0);
  ShowPage(tabRegScan);
  // Built only when empty, so a repeated click keeps the list as it is.
  if (scan.lvScanRegItems.Count() == 0) scan.BuildCategoryList();
}

void TMainForm::toolRegBackupClick() {
  SelectToolButton(1);
  ShowPage(tabBackup);
  // May throw when the backup folder cannot be made; by then the page is already showing.
  backup.PageShown();
}

void TMainForm::toolRegRestoreClick() {
  SelectToolButton(2);
  ShowPage(tabRestore);
  restore.PageShown();
}

void TMainForm::toolOptimizeClick() {
  SelectToolButton(3);
  // The page shown does not change here.
  optimize.toolOptimizeClick();
}

void TMainForm::toolSettingsClick() {
  SelectToolButton(4);
  if (fmOptions_) fmOptions_->Execute();
}

void TMainForm::toolScheduleClick() {
  SelectToolButton(5);
  ShowPage(tabSchedule);
}

void TMainForm::toolAboutClick() {
  SelectToolButton(6);
  ShowPage(tabAbout);
}

void TMainForm::AddFinding(const std::string& category, const std::string& location,
                           const std::string& value, const std::string& cause,
                           const std::string& priority, std::int32_t& errorCount,
                           ListItem& scanRow) {
  // Hands the finding to the scan page, which holds the results list.
  scan.AddFinding(category, location, value, cause, priority, errorCount, scanRow);
}

}  // namespace qv
