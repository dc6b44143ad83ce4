/*
 * Fills the User Settings dialog from the store and writes back what the user confirms. The
 * constructor builds and lays out the controls, then FormCreate writes the first-run defaults when
 * needed and LoadSettings fills every tab; Execute and Cancel call LoadSettings again, so the
 * controls hold only the store plus the current edits. Each section remembers whether it could be
 * loaded, and btnSaveClick writes only those: general settings, the Run value, scan categories,
 * shortcut folders, then the ignore list. Cancel with an unsaved list change asks first and may
 * save instead.
 */
#include "app/options/Options.h"

#include <algorithm>
#include <vector>

#include "app/options/AddIgnoreItem.h"
#include "platform/Platform.h"
#include "platform/Services.h"
#include "platform/registry/uRegistry.h"
#include "platform/text/TextEncoding.h"
#include "scan/Routines.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "ui/Application.h"

namespace qv {

namespace {
constexpr int kClientWidth = 470;
constexpr int kClientHeight = 372;
constexpr int kPageWidth = 462;
constexpr int kGroupWidth = 446;

// The stored folder when it exists, else the default for it.
std::string ShownFolder(const std::string& stored, const std::string& fallback) {
  // A stored folder on a missing drive shows the default instead; loadedBackupFolder_ and
  // loadedLogFolder_ record that shown text.
  return Platform::Files().DirectoryExists(stored) ? stored : fallback;
}

std::vector<NamedFlag> RowFlags(const ListView& list) {
  std::vector<NamedFlag> flags;
  // Caption and check mark of each row in list order; for lvScanItems that order is by caption.
  for (const ListItem& row : list) flags.push_back({row.Caption(), row.Checked()});
  return flags;
}

void SetUpCheckList(ListView& list) {
  list.SetCheckBoxes(true);
  list.SetRowSelect(true);
  list.SetReadOnly(true);
}
}  // namespace

void ExploreFolder(void* ownerWindow, const std::string& path) {
  Platform::ShellServices().Explore(ownerWindow, path);
}

TfmOptions::TfmOptions(Form* owner, TfmAddItem& addItem)
    : Form("fmOptions", owner),
      pnlToolbar(this, "pnlToolbar"),
      btnCancel(&pnlToolbar, "btnCancel"),
      btnSave(&pnlToolbar, "btnSave"),
      pgOptions(this, "pgOptions"),
      tabGeneral(&pgOptions, "tabGeneral"),
      tabCustomScan(&pgOptions, "tabCustomScan"),
      tabShortcut(&pgOptions, "tabShortcut"),
      tabIgnoreList(&pgOptions, "tabIgnoreList"),
      grbScanRepair(&tabGeneral, "grbScanRepair"),
      chkCreateSRP(&grbScanRepair, "chkCreateSRP"),
      chkLogScanning(&grbScanRepair, "chkLogScanning"),
      btnOpenLogFolder(&grbScanRepair, "btnOpenLogFolder"),
      grbStartupFolders(&tabGeneral, "grbStartupFolders"),
      lblBackupFolder(&grbStartupFolders, "lblBackupFolder"),
      edBackupFolder(&grbStartupFolders, "edBackupFolder"),
      btnBackupBrowse(&grbStartupFolders, "btnBackupBrowse"),
      lblLogFolder(&grbStartupFolders, "lblLogFolder"),
      edLogFolder(&grbStartupFolders, "edLogFolder"),
      btnLogBrowse(&grbStartupFolders, "btnLogBrowse"),
      lblStartup(&grbStartupFolders, "lblStartup"),
      cbStartup(&grbStartupFolders, "cbStartup"),
      grbCustomScan(&tabCustomScan, "grbCustomScan"),
      lvScanItems(&grbCustomScan, "lvScanItems"),
      grbShortcuts(&tabShortcut, "grbShortcuts"),
      pnlShortcutTools(&grbShortcuts, "pnlShortcutTools"),
      btnDelete(&pnlShortcutTools, "btnDelete"),
      btnAdd(&pnlShortcutTools, "btnAdd"),
      lvShortcuts(&grbShortcuts, "lvShortcuts"),
      ignoreList(tabIgnoreList, addItem) {
  SetCaption("User Settings");
  SetBorder(BorderStyle::Dialog);
  SetPosition(FormPosition::OwnerCenter);
  SetClientSize(kClientWidth, kClientHeight);
  // The entry dialog is opened from here and centres on this dialog.
  addItem.SetOwnerForm(this);

  btnCancel.SetCaption(" &Cancel");
  btnCancel.SetCancel(true);
  btnSave.SetCaption(" &Save Settings");
  tabGeneral.SetCaption("General");
  tabCustomScan.SetCaption("&Custom Scan");
  tabShortcut.SetCaption("&Shortcut Settings");
  tabIgnoreList.SetCaption("&Ignore List");
  grbScanRepair.SetCaption("Scan and Repair settings");
  chkCreateSRP.SetCaption("Create a System Restore Point before repairing (Windows XP+ only)");
  chkLogScanning.SetCaption("&Log scanning");
  btnOpenLogFolder.SetCaption("&Open Log folder");
  grbStartupFolders.SetCaption("Automatic Startup and Folder settings");
  lblBackupFolder.SetCaption("&Backup/Restore folder");
  lblBackupFolder.FocusControl = &edBackupFolder;
  btnBackupBrowse.SetCaption("Browse");
  lblLogFolder.SetCaption("&Log folder");
  lblLogFolder.FocusControl = &edLogFolder;
  btnLogBrowse.SetCaption("Browse");
  lblStartup.SetCaption("&Automatic Startup");
  lblStartup.FocusControl = &cbStartup;
  cbStartup.SetItems({kStartupDisabled, kStartupEnabled});
  grbCustomScan.SetCaption("Custom Scan Setting");
  SetUpCheckList(lvScanItems);
  lvScanItems.AddColumn("Name", 170);
  lvScanItems.AddColumn("Description", 236);
  // Rows are kept sorted by their caption, so the stored order is not what is shown.
  lvScanItems.SetSortedByCaption(true);
  grbShortcuts.SetCaption("Shortcut Locations settings ");
  btnDelete.SetCaption(" &Delete");
  btnAdd.SetCaption(" &Add");
  SetUpCheckList(lvShortcuts);
  lvShortcuts.SetShowColumnHeaders(false);
  lvShortcuts.AddColumn("Shortcut locations", 406);  // no header: names the list for screen readers

  btnCancel.OnClick = [this] { btnCancelClick(); };
  btnSave.OnClick = [this] { btnSaveClick(); };
  btnBackupBrowse.OnClick = [this] { btnBackupBrowseClick(); };
  btnLogBrowse.OnClick = [this] { btnLogBrowseClick(); };
  btnOpenLogFolder.OnClick = [this] { btnOpenLogFolderClick(); };
  btnAdd.OnClick = [this] { btnAddClick(); };
  btnDelete.OnClick = [this] { btnDeleteClick(); };
  lvShortcuts.OnItemChecked = [this](ListItem&) { ShortcutListChanged = true; };
  // The close box is a Cancel: it asks about unsaved list changes too.
  OnClose = [this] {
    // Only when no result is set yet, that is, the close box: Save and Cancel have already set
    // one, so the question is not asked twice.
    if (GetModalResult() == ModalResult::None) btnCancelClick();
  };
  LayOut();
  // Last, after layout and handlers, since it fills the controls.
  FormCreate();
}

void TfmOptions::LayOut() {
  pnlToolbar.SetBounds(0, 0, kClientWidth, 34);
  btnCancel.SetBounds(6, 4, 90, 26);
  btnSave.SetBounds(102, 4, 120, 26);
  pgOptions.SetBounds(4, 38, kPageWidth, kClientHeight - 42);
  LayOutGeneral();
  grbCustomScan.SetBounds(4, 4, kGroupWidth, 284);
  lvScanItems.SetBounds(8, 18, kGroupWidth - 16, 258);
  grbShortcuts.SetBounds(4, 4, kGroupWidth, 284);
  pnlShortcutTools.SetBounds(8, 18, kGroupWidth - 16, 30);
  btnDelete.SetBounds(0, 2, 80, 25);
  btnAdd.SetBounds(86, 2, 80, 25);
  lvShortcuts.SetBounds(8, 52, kGroupWidth - 16, 224);
}

void TfmOptions::LayOutGeneral() {
  grbScanRepair.SetBounds(4, 4, kGroupWidth, 104);
  chkCreateSRP.SetBounds(10, 20, 420, 20);
  chkLogScanning.SetBounds(10, 44, 200, 20);
  btnOpenLogFolder.SetBounds(10, 70, 130, 25);
  grbStartupFolders.SetBounds(4, 114, kGroupWidth, 118);
  lblBackupFolder.SetBounds(10, 24, 136, 16);
  edBackupFolder.SetBounds(150, 21, 202, 21);
  btnBackupBrowse.SetBounds(358, 20, 78, 23);
  lblLogFolder.SetBounds(10, 54, 136, 16);
  edLogFolder.SetBounds(150, 51, 202, 21);
  btnLogBrowse.SetBounds(358, 50, 78, 23);
  lblStartup.SetBounds(10, 84, 136, 16);
  cbStartup.SetBounds(150, 81, 120, 21);
}

void TfmOptions::FormCreate() {
  pgOptions.SetActivePage(tabGeneral);
  programFolder_ = ProgramFolder();
  // Before LoadSettings, so the very first load already finds the defaults.
  if (IsFirstRun()) WriteFirstRunDefaults(DefaultDataFolder(), RoutineCategoryNames());
  LoadSettings();
}

void TfmOptions::LoadSettings() {
  // Without the product key, every control keeps what it holds.
  if (!KeyExists(RootKey::CurrentUser, kSettingsKey)) return;
  LoadGeneral();
  LoadCustomScan();
  LoadShortcuts();
  ignoreList.Load();
}

void TfmOptions::LoadGeneral() {
  general_ = LoadGeneralSettings();
  // With no general_, the controls show the GeneralSettings defaults, but SaveGeneral writes
  // nothing.
  const GeneralSettings settings = general_.value_or(GeneralSettings{});
  chkCreateSRP.SetChecked(settings.createSrp);
  chkLogScanning.SetChecked(settings.logScanning);
  // The Run value is what starts the program: while it is there, a Save
  // must keep it, whatever "Startup" says.
  cbStartup.SetItemIndex(IsAutoStartSet() ? 1 : settings.startup);
  edBackupFolder.SetText(ShownFolder(settings.backupFolder, DefaultBackupFolder()));
  edLogFolder.SetText(ShownFolder(settings.logFolder, DefaultLogFolder()));
  // Taken after ShownFolder, so a default shown in place of a missing folder counts as unchanged.
  loadedBackupFolder_ = edBackupFolder.Text();
  loadedLogFolder_ = edLogFolder.Text();
}

void TfmOptions::LoadCustomScan() {
  lvScanItems.Clear();
  // Qualified because the member of the same name would otherwise hide this free function.
  const std::optional<std::vector<NamedFlag>> categories = qv::LoadCustomScan(RoutineCategoryNames());
  customScanLoaded_ = categories.has_value();
  if (!categories) return;
  lvScanItems.BeginUpdate();
  for (const NamedFlag& category : *categories) {
    ListItem& row = lvScanItems.Add(category.name);
    // Only categories that name a known routine get a description.
    if (const TRoutine* routine = FindRoutineByName(category.name)) row.SetSubItem(0, routine->Description());
    row.SetChecked(category.checked);
  }
  lvScanItems.EndUpdate();
}

void TfmOptions::LoadShortcuts() {
  lvShortcuts.Clear();
  ShortcutListChanged = false;
  const std::optional<std::vector<NamedFlag>> folders = LoadShortcutFolders();
  shortcutsLoaded_ = folders.has_value();
  if (!folders) return;
  lvShortcuts.BeginUpdate();
  for (const NamedFlag& folder : *folders) lvShortcuts.Add(folder.name).SetChecked(folder.checked);
  lvShortcuts.EndUpdate();
}

ModalResult TfmOptions::Execute() {
  // Reloading shows any change in the store and drops anything left from an earlier showing.
  LoadSettings();
  return ShowModal();
}

void TfmOptions::SaveGeneral() {
  if (!general_) return;
  GeneralSettings settings = *general_;
  settings.createSrp = chkCreateSRP.Checked();
  settings.logScanning = chkLogScanning.Checked();
  // No selection (-1) is written as 0.
  settings.startup = std::max(0, cbStartup.ItemIndex());
  settings.backupFolder = edBackupFolder.Text();
  settings.logFolder = edLogFolder.Text();
  // A folder is written only when its box changed since loading or none was stored: a missing
  // "D:\Backup" shown as the default and left alone is not replaced.
  SaveGeneralSettings(settings, settings.backupFolder != loadedBackupFolder_ || !general_->backupFolderStored,
                      settings.logFolder != loadedLogFolder_ || !general_->logFolderStored);
  // The saved texts become the new baseline, so a second Save without edits writes neither folder.
  settings.backupFolderStored = settings.logFolderStored = true;
  general_ = settings;
  loadedBackupFolder_ = settings.backupFolder;
  loadedLogFolder_ = settings.logFolder;
}

void TfmOptions::btnSaveClick() {
  SaveGeneral();
  // No choice shown (nothing could be loaded): the Run value stays as it is.
  if (cbStartup.ItemIndex() >= 0) SetAutoStart(cbStartup.ItemIndex() != 0);
  // Sections that could not be loaded keep what the store has.
  if (customScanLoaded_) SaveCustomScan(RowFlags(lvScanItems));
  if (shortcutsLoaded_) SaveShortcutFolders(RowFlags(lvShortcuts));
  // This can raise RegistryError; the flag and the modal result below are set only after it
  // returns, so on an error the dialog stays open with its flag set.
  ignoreList.Save();
  ShortcutListChanged = false;
  SetModalResult(ModalResult::Ok);
}

void TfmOptions::btnCancelClick() {
  // Answering Yes saves and closes through btnSaveClick; No, or no list change, falls through to
  // discard.
  if (ShortcutListChanged || IgnoreListChanged()) {
    Application& app = Application::Current();
    if (app.MessageBox(kSaveSettingsQuestion, app.Title(), MessageKind::Confirmation, MessageButtons::YesNo) ==
        MessageAnswer::Yes) {
      btnSaveClick();
      return;
    }
  }
  // What the user discarded must not reach the store with a later Save.
  LoadSettings();
  SetModalResult(ModalResult::Cancel);
}

void* TfmOptions::OwnerWindow() const {
  Application* app = Application::CurrentOrNull();
  // Null when no application exists yet.
  return app != nullptr ? app->NativeHandle(*this) : nullptr;
}

void TfmOptions::ChooseFolderInto(Edit& box) {
  const std::string chosen = Platform::ShellServices().ChooseFolder(OwnerWindow(), kSelectFolderCaption);
  // An empty answer (the chooser was cancelled) leaves the box as it was.
  if (!chosen.empty()) box.SetText(chosen);
}

void TfmOptions::btnBackupBrowseClick() { ChooseFolderInto(edBackupFolder); }

void TfmOptions::btnLogBrowseClick() { ChooseFolderInto(edLogFolder); }

void TfmOptions::btnOpenLogFolderClick() {
  // With an empty box nothing is opened.
  if (!edLogFolder.Text().empty()) ExploreFolder(OwnerWindow(), edLogFolder.Text());
}

void TfmOptions::btnAddClick() {
  const std::string chosen = Platform::ShellServices().ChooseFolder(OwnerWindow(), kSelectFolderCaption);
  if (chosen.empty()) return;
  // The folders are value names of the store, which ignore letter case.
  bool listed = false;
  // Once a match is found, listed stays true for the remaining rows.
  for (const ListItem& row : lvShortcuts) listed = listed || SameRegistryName(row.Caption(), chosen);
  if (listed) {
    Application& app = Application::Current();
    app.MessageBox(kShortcutListedText, app.Title(), MessageKind::Warning, MessageButtons::Ok);
    return;
  }
  lvShortcuts.Add(chosen).SetChecked(true);
  ShortcutListChanged = true;
}

void TfmOptions::btnDeleteClick() {
  if (ListItem* row = lvShortcuts.Selected()) {
    lvShortcuts.Delete(*row);
    // Selects the last remaining row, as the ignore lists do after a delete.
    if (lvShortcuts.Count() > 0) lvShortcuts.SetItemIndex(lvShortcuts.Count() - 1);
  }
  // Set even when no row was selected.
  ShortcutListChanged = true;
}

}  // namespace qv
