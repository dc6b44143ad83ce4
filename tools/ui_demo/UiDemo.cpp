// A window built only from the UI toolkit, laid out as the main window:
// banner, vertical tool bar, pages with hidden tabs, check-box lists, tray
// icon, and a pretend scan that rewrites "Currently Scanning" for every key.
// It shows the Win32 binding at work (and gives screenshots under Wine):
//   ui_demo [--page N] [--scan] [--splash MS] [--exit-after MS]
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "platform/ServicesWin32.h"
#include "ui/Controls.h"
#include "ui/win32/Win32Application.h"

namespace qv {
namespace {

// Draws a size-by-size icon on a transparent bitmap. A round icon fills the disc whose squared
// distance from (middle, middle) is below (middle-1) squared; a square one leaves a two-pixel
// margin. For size 24, middle is 12 and the limit is 121, so pixel (12, 1) with dy = -11 gives
// exactly 121 and stays clear.
Bitmap Icon(Color color, int size, bool round) {
  Bitmap icon(size, size, Rgb(0, 0, 0, 0));
  const int middle = size / 2;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int dx = x - middle, dy = y - middle;
      const bool inside = round ? dx * dx + dy * dy < (middle - 1) * (middle - 1)
                                : x > 1 && y > 1 && x < size - 2 && y < size - 2;
      // The diagonal dx + dy = 0 splits the shape: the upper-left half takes color unchanged, and
      // the rest takes color masked with 0xFFBFBFBF, so each icon shows two tones.
      if (inside) icon.SetPixel(x, y, (dx + dy) < 0 ? color : (color & 0xFFBFBFBF));
    }
  }
  return icon;
}

// Builds the banner: a blue vertical gradient, then six translucent bars that step 34 pixels left
// and 9 down. Bar i ends at y = 14 + 9i + (height - 28 - 9i) = height - 14, so every bar shares
// one bottom edge. For 640 by 89, bar 0 starts at x 580 and bar 5 at x 410.
Bitmap Banner(int width, int height) {
  Bitmap banner(width, height);
  banner.VerticalGradient(Rgb(18, 62, 120), Rgb(46, 120, 190));
  for (int i = 0; i < 6; ++i) banner.FillRect(width - 60 - i * 34, 14 + i * 9, 26, height - 28 - i * 9, Rgb(255, 255, 255, 60));
  // A three-pixel orange strip along the bottom edge, drawn last so that it covers the gradient.
  banner.FillRect(0, height - 3, width, 3, Rgb(240, 170, 40));
  return banner;
}

// Each entry becomes one checked row of the scan list in BuildScanPage, in this order of addition.
const char* const kCategories[] = {
    "Shared DLLs", "Sound and AppEvents", "Application Path", "COM/ActiveX", "File Extensions",
    "Windows Fonts", "Help and Resources", "Most Recently Used List (MRU)", "Shared Folder",
    "Shell Extensions", "Program Shortcuts", "Obsolete Start Menu", "Startup Programs",
    "Add/Remove Programs", "Multilingual User Interface (MUI)", "Obsolete Software",
    "Windows Services", "Firewall settings"};

// The demo main window. Every control is a member that receives its parent at construction, so the
// constructor body only sets bounds, captions, images and handlers.
class DemoForm : public Form {
 public:
  // The body runs after every member initializer, so the controls and the tools array already
  // exist here.
  DemoForm() : Form("fmDemo") {
    SetCaption("Quorvane");
    SetClientSize(640, 417);
    SetPosition(FormPosition::ScreenCenter);
    SetBorder(BorderStyle::Single);

    banner.SetBounds(0, 0, 640, 89);
    banner.SetPicture(Banner(640, 89));
    title.SetBounds(24, 32, 300, 20);
    title.SetTransparent(true);
    title.SetTextColor(Rgb(255, 255, 255));
    title.SetCaption("Quorvane - registry maintenance");

    // Seven colours, one per tool button: toolIcons index i is the image of tools[i] through
    // SetImageIndex(i).
    for (Color color : {Rgb(40, 140, 220), Rgb(60, 170, 90), Rgb(230, 150, 40), Rgb(200, 70, 60),
                        Rgb(120, 120, 130), Rgb(150, 90, 200), Rgb(40, 160, 170)}) {
      toolIcons.Add(Icon(color, 24, true));
    }
    // listIcons index 0 is the square icon used by scan rows; index 1 is the round icon given to
    // findings.
    listIcons.Add(Icon(Rgb(40, 140, 220), 16, false));
    listIcons.Add(Icon(Rgb(200, 70, 60), 16, true));
    toolbar.SetBounds(0, 89, 177, 328);
    toolbar.SetOrientation(Orientation::Vertical);
    toolbar.SetButtonSize(177, 46);
    toolbar.SetImages(&toolIcons);
    const char* captions[] = {"&Scan Registry", "Backup Registry", "&Restore Registry", "&Optimize Performance",
                              "User &Settings", "&Schedule Task", "About"};
    for (int i = 0; i < 7; ++i) {
      ToolButton& button = *tools[i];
      button.SetCaption(captions[i]);
      button.SetImageIndex(i);
      // i is captured by value, so each button reports its own position to ToolClick.
      button.OnClick = [this, i] { ToolClick(i); };
    }

    // The pages take the area right of the 177-wide toolbar and below the 89-high banner: 177 +
    // 463 = 640 and 89 + 328 = 417, the client size.
    pages.SetBounds(177, 89, 463, 328);
    pages.SetTabsVisible(false);
    BuildScanPage();
    BuildBackupPage();
    BuildSchedulePage();
    BuildAboutPage();

    tray.SetHint("Quorvane");
    tray.SetIcon(Icon(Rgb(40, 140, 220), 16, true));
    tray.SetMinimizeToTray(true);
    tray.SetVisible(true);
    // active already holds 0, so this flattens and then raises the same button, leaving button 0
    // raised.
    SelectToolButton(0);
  }

  // Flattens the previously raised button first, so that when index equals active the button still
  // ends raised.
  void SelectToolButton(int index) {
    tools[active]->SetFlat(true);
    tools[index]->SetFlat(false);
    active = index;
  }

  // index must lie in 0..6. The shown table follows the tools order; Restore, Optimize and
  // Settings have no page (nullptr), so for them only the highlight moves.
  void ToolClick(int index) {
    SelectToolButton(index);
    TabSheet* shown[] = {&scanPage, &backupPage, nullptr, nullptr, nullptr, &schedulePage, &aboutPage};
    if (shown[index] != nullptr) pages.SetActivePage(*shown[index]);
  }

  // Runs inside the Start button's click handler on the UI thread and pumps messages after every
  // pretend key. The Stop handler, timers and painting therefore run nested in this loop. Row
  // columns are reset first, so a second scan starts from blank text and zero errors.
  void StartScan() {
    for (ListItem& row : scanList) {
      row.SetSubItem(0, "");
      row.SetSubItem(1, "0");
      row.SetSubItem(2, "");
    }
    btnStartScan.SetEnabled(false);
    btnStopScan.SetEnabled(true);
    stopRequested = false;
    results.Clear();
    Application& app = Application::Current();
    // Captures by reference, so a Stop confirmed during ProcessMessages, or a terminated run, is
    // seen at the next check of either loop.
    const auto stopped = [&] { return stopRequested || app.Terminated(); };
    for (int i = 0; i < scanList.Count() && !stopped(); ++i) {
      ListItem& row = scanList.Item(i);
      scanList.SetItemIndex(i);
      if (row.Checked()) {
        row.SetSubItem(2, "Scanning");
        int errors = 0;
        // 400 keys per checked row. key % 97 == 13 holds for keys 13, 110, 207 and 304, so an
        // uninterrupted row reports four errors and adds four findings.
        for (int key = 0; key < 400 && !stopped(); ++key) {
          // The pretend key name: key 3 gives 100000 + 21, that is {100021}.
          row.SetSubItem(0, "HKLM\\SOFTWARE\\Classes\\CLSID\\{" + std::to_string(100000 + key * 7) + "}");
          if (key % 97 == 13) {
            row.SetSubItem(1, std::to_string(++errors));
            ListItem& finding = results.Add(row.Caption());
            finding.SetSubItem(0, "HKLM\\SOFTWARE\\Demo\\" + std::to_string(key));
            finding.SetSubItem(1, "C:\\Missing\\file" + std::to_string(key) + ".dll");
            finding.SetSubItem(2, "Invalid file or folder");
            finding.SetSubItem(3, "High");
            finding.SetImageIndex(1);
            finding.SetChecked(true);
          }
          // The sleep stands in for the time of one registry read, so the text visibly changes
          // between keys.
          std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a registry read
          app.ProcessMessages();
        }
        if (row.SubItem(2) == "Scanning") row.SetSubItem(2, "Done");
      }
      app.ProcessMessages();
    }
    // Repair becomes usable only when the scan produced at least one finding.
    btnRepair.SetEnabled(results.Count() > 0);
    // When the run is ending, for example after the exit timer closed the form, the finishing box
    // is skipped.
    if (app.Terminated()) return;
    app.MessageBox("The registry scanning has finished!\rClick the Repair button to fix the errors found.",
                   app.Title(), MessageKind::Information, MessageButtons::Ok);
    // The scan buttons are restored only after the finishing box is dismissed.
    btnStartScan.SetEnabled(true);
    btnStopScan.SetEnabled(false);
  }

  // Each control is declared after the parent it names, so the parent is built before the child
  // receives its pointer. New controls must keep that order.
  ImageList toolIcons{24, 24};
  ImageList listIcons{16, 16};
  Image banner{this, "imgBanner"};
  Label title{this, "lblTitle"};
  ToolBar toolbar{this, "MainToolbar"};
  ToolButton toolRegScan{&toolbar, "toolRegScan"}, toolRegBackup{&toolbar, "toolRegBackup"},
      toolRegRestore{&toolbar, "toolRegRestore"}, toolOptimize{&toolbar, "toolOptimize"},
      toolSettings{&toolbar, "toolSettings"}, toolSchedule{&toolbar, "toolSchedule"}, toolAbout{&toolbar, "toolAbout"};
  // Same order as the captions and as ToolClick's page table; the indices must stay in step.
  ToolButton* tools[7] = {&toolRegScan, &toolRegBackup, &toolRegRestore, &toolOptimize,
                          &toolSettings, &toolSchedule, &toolAbout};
  PageControl pages{this, "MainPage"};
  TabSheet scanPage{&pages, "tabRegScan"}, backupPage{&pages, "tabBackup"}, schedulePage{&pages, "tabSchedule"},
      aboutPage{&pages, "tabAbout"};
  GroupBox scanGroup{&scanPage, "grbScanItems"};
  ListView scanList{&scanGroup, "lvScanRegItems"};
  GroupBox resultGroup{&scanPage, "grbScanResult"};
  ListView results{&resultGroup, "lvScanResult"};
  Button btnStartScan{&scanPage, "btnStartScan"}, btnStopScan{&scanPage, "btnStopScan"},
      btnRepair{&scanPage, "btnRepair"}, btnCheckAll{&scanPage, "btnCheckAll"};
  GroupBox backupGroup{&backupPage, "grbBackupItems"};
  ListView backupList{&backupGroup, "lvBackupItems"};
  GroupBox progressGroup{&backupPage, "grbProgress"};
  Memo backupMemo{&progressGroup, "BackupMemo"};
  Button btnStartBackup{&backupPage, "btnStartBackup"}, btnStopBackup{&backupPage, "btnStopBackup"};
  CheckBox chkEnableScheduler{&schedulePage, "chkEnableScheduler"};
  Panel schedulePanel{&schedulePage, "pnlSchedule"};
  RadioButton radDate{&schedulePanel, "radDate"}, radDaily{&schedulePanel, "radDaily"};
  DatePicker dtPicker{&schedulePanel, "DTPicker"};
  Label lblHour{&schedulePanel, "lblHour"}, lblMinute{&schedulePanel, "lblMinute"}, lblAction{&schedulePanel, "lblAction"};
  ComboBox cbHour{&schedulePanel, "cbHour"}, cbMinute{&schedulePanel, "cbMinute"}, cbAction{&schedulePanel, "cbAction"};
  Button btnOK{&schedulePage, "btnOK"};
  Label lblProduct{&aboutPage, "lblProduct"}, lblProductValue{&aboutPage, "lblProductValue"};
  Label lblBuild{&aboutPage, "lblBuild"}, lblBuildValue{&aboutPage, "lblBuildValue"};
  LinkLabel lblSupport{&aboutPage, "lblSupport"};
  TrayIcon tray{this, "TrayIcon"};
  // Index of the raised tool button, read by SelectToolButton to flatten it.
  int active = 0;
  // StartScan sets this to false before its loop; the Stop handler sets it back to true.
  bool stopRequested = true;

 private:
  void BuildScanPage() {
    scanGroup.SetBounds(4, 2, 455, 140);
    scanGroup.SetCaption("Scanning Items");
    scanList.SetBounds(8, 18, 439, 114);
    scanList.SetCheckBoxes(true);
    scanList.SetRowSelect(true);
    scanList.SetReadOnly(true);
    scanList.SetSmallImages(&listIcons);
    scanList.AddColumn("Scanning Subject Name", 190);
    scanList.AddColumn("Currently Scanning", 193);
    scanList.AddColumn("Errors", 70, Alignment::Right);
    scanList.AddColumn("Status", 65, Alignment::Right);
    // The rows below are added through this sorting list.
    scanList.SetSortedByCaption(true);
    for (const char* category : kCategories) {
      ListItem& row = scanList.Add(category);
      row.SetSubItem(0, std::string("Checks the ") + category + " entries");
      row.SetSubItem(1, "0");
      row.SetImageIndex(0);
      row.SetChecked(true);
    }
    resultGroup.SetBounds(4, 144, 455, 146);
    resultGroup.SetCaption("Scanning Result");
    results.SetBounds(8, 18, 439, 120);
    results.SetCheckBoxes(true);
    results.SetRowSelect(true);
    results.SetSmallImages(&listIcons);
    results.AddColumn("Scanning Subject Name", 150);
    results.AddColumn("Location", 100);
    results.AddColumn("Value", 100);
    results.AddColumn("Cause", 79);
    results.AddColumn("Priority", 80, Alignment::Right);
    // Four 88-wide buttons. Lefts 4, 96 and 188 leave 4-pixel gaps, and UnCheck All at 364 ends at
    // 452, inside the 455-wide group.
    const struct {
      Button* button;
      const char* caption;
      int left;
    } buttons[] = {{&btnStartScan, "&Start Scan", 4}, {&btnStopScan, "St&op Scan", 96},
                   {&btnRepair, "&Repair", 188}, {&btnCheckAll, "UnCheck &All", 364}};
    for (const auto& b : buttons) {
      b.button->SetBounds(b.left, 296, 88, 26);
      b.button->SetCaption(b.caption);
    }
    // Stop waits for a running scan and Repair waits for findings.
    btnStopScan.SetEnabled(false);
    btnRepair.SetEnabled(false);
    btnStartScan.OnClick = [this] { StartScan(); };
    // Only sets the flag after a Yes; the running scan loop notices it at its next stopped()
    // check.
    btnStopScan.OnClick = [this] {
      if (Application::Current().MessageBox("Are your sure want to terminated this progress?", "Quorvane",
                                            MessageKind::Confirmation,
                                            MessageButtons::YesNo) == MessageAnswer::Yes) {
        stopRequested = true;
      }
    };
  }

  // A static page: its list, progress text and buttons have no handlers.
  void BuildBackupPage() {
    backupGroup.SetBounds(4, 2, 455, 140);
    backupGroup.SetCaption("Backup Items");
    backupList.SetBounds(8, 18, 439, 114);
    backupList.SetCheckBoxes(true);
    backupList.AddColumn("Root Key", 300);
    backupList.AddColumn("Status", 120);
    for (const char* root : {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                             "HKEY_CURRENT_CONFIG"}) {
      backupList.Add(root).SetChecked(true);
    }
    progressGroup.SetBounds(4, 144, 455, 146);
    progressGroup.SetCaption("Progress");
    backupMemo.SetBounds(8, 18, 439, 120);
    backupMemo.Append("Backup Started...");
    backupMemo.Append("Backing Up: HKEY_CLASSES_ROOT");
    btnStartBackup.SetBounds(4, 296, 100, 26);
    btnStartBackup.SetCaption("&Start Backup");
    btnStopBackup.SetBounds(110, 296, 100, 26);
    btnStopBackup.SetCaption("&Stop Backup");
    btnStopBackup.SetEnabled(false);
  }

  void BuildSchedulePage() {
    chkEnableScheduler.SetBounds(8, 8, 200, 20);
    chkEnableScheduler.SetCaption("Enable Scheduler");
    // The panel's enabled state follows the check box only after a click.
    chkEnableScheduler.OnClick = [this] { schedulePanel.SetEnabled(chkEnableScheduler.Checked()); };
    schedulePanel.SetBounds(8, 34, 440, 200);
    radDate.SetBounds(0, 0, 200, 20);
    radDate.SetCaption("Start action at day:");
    radDate.SetChecked(true);
    dtPicker.SetBounds(210, 0, 120, 22);
    dtPicker.SetDate({2011, 5, 17});
    radDaily.SetBounds(0, 34, 200, 20);
    radDaily.SetCaption("Start action daily at time:");
    lblHour.SetBounds(20, 64, 40, 16);
    lblHour.SetCaption("Hour:");
    cbHour.SetBounds(64, 60, 60, 21);
    lblMinute.SetBounds(140, 64, 50, 16);
    lblMinute.SetCaption("Minute:");
    cbMinute.SetBounds(194, 60, 60, 21);
    // One pass fills both boxes: hours 0 to 23, and minutes 0 to 59.
    for (int i = 0; i < 60; ++i) {
      if (i < 24) cbHour.Add(std::to_string(i));
      cbMinute.Add(std::to_string(i));
    }
    // Index 7 selects the entry "7".
    cbHour.SetItemIndex(7);
    cbMinute.SetItemIndex(0);
    lblAction.SetBounds(0, 104, 180, 16);
    lblAction.SetCaption("&Action start when fire:");
    cbAction.SetBounds(190, 100, 150, 21);
    cbAction.SetItems({"Backup Registry", "Scan Registry"});
    cbAction.SetItemIndex(0);
    btnOK.SetBounds(8, 296, 88, 26);
    btnOK.SetCaption("&OK");
  }

  // lblSupport is a LinkLabel placed in a Label* slot, so it gets the same bounds and caption
  // handling as the plain labels.
  void BuildAboutPage() {
    const struct {
      Label* label;
      const char* text;
      int left, top;
    } labels[] = {{&lblProduct, "Product Name:", 20, 30}, {&lblProductValue, "Quorvane", 140, 30},
                  {&lblBuild, "Build Number:", 20, 60}, {&lblBuildValue, "1.0", 140, 60},
                  {&lblSupport, "Click Here For Support", 140, 90}};
    for (const auto& l : labels) {
      l.label->SetBounds(l.left, l.top, 200, 18);
      l.label->SetCaption(l.text);
    }
  }
};

// Returns the number after the first occurrence of name. A name given as the last argument has no
// value and yields fallback. atoi turns a non-numeric value into 0, so "--page x" selects page 0.
int ArgumentAfter(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
  }
  return fallback;
}

// Matches name at any position, including where it is the value of another option.
bool HasArgument(int argc, char** argv, const char* name) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return true;
  }
  return false;
}

// A borderless splash window, shown by main for --splash milliseconds before the main window is
// built.
class SplashForm : public Form {
 public:
  SplashForm() : Form("fmSplashScreen") {
    SetBorder(BorderStyle::None);
    SetPosition(FormPosition::ScreenCenter);
    SetClientSize(448, 291);
    picture.SetBounds(0, 0, 448, 291);
    Bitmap art(448, 291);
    art.VerticalGradient(Rgb(20, 60, 120), Rgb(250, 250, 255));
    art.FrameRect(0, 0, 448, 291, Rgb(240, 170, 40));
    picture.SetPicture(art);
    text.SetBounds(12, 266, 300, 16);
    text.SetTransparent(true);
    text.SetTextColor(Rgb(20, 40, 90));
    text.SetCaption("Loading registry checks...");
  }
  Image picture{this, "imgSplash"};
  Label text{this, "lblSplash"};
};

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
  using namespace qv;
  Win32Locale locale;
  // The first install provides the locale before Win32Application is constructed.
  Platform::Install(PlatformServices{.locale = &locale});
  Win32Application app;
  app.SetTitle("Quorvane");
  // Reinstalls with the plain message box once the application exists. The handler looks up
  // Application::Current only when a box is shown.
  Platform::Install(PlatformServices{.locale = &locale, .showPlainMessage = Application::PlainMessageDisplay()});

  const int splashMs = ArgumentAfter(argc, argv, "--splash", 0);
  // ProcessMessagesUntil with a condition that never holds pumps for the full splashMs. The splash
  // is destroyed at the end of the block, before DemoForm is built.
  if (splashMs > 0) {
    SplashForm splash;
    splash.Show();
    splash.Repaint();
    app.ProcessMessagesUntil([] { return false; }, std::chrono::milliseconds(splashMs));
  }

  DemoForm form;
  const int page = ArgumentAfter(argc, argv, "--page", 0);
  // Only 0..6 match a tool button; other values keep the default page.
  if (page >= 0 && page < 7) form.ToolClick(page);
  const int exitAfter = ArgumentAfter(argc, argv, "--exit-after", 0);
  // Declared after form and owned by it. Closing the main form reaches FormClosed, which
  // terminates the run.
  Timer exitTimer{&form, "tmrExit"};
  if (exitAfter > 0) {
    exitTimer.SetInterval(exitAfter);
    exitTimer.OnTimer = [&form] { form.Close(); };
    exitTimer.SetTimerEnabled(true);
  }
  if (HasArgument(argc, argv, "--scan")) {
    // Queued rather than called, so the click runs from the message loop after Run has shown the
    // form.
    app.Post([&form] { form.btnStartScan.Click(); });
  }
  app.Run(form);
  return 0;
}
