#pragma once
// TfmOptions, the "User Settings" dialog: scan and repair options, the
// backup and log folders, automatic start, the categories a scan includes,
// the folders the Program Shortcuts check searches, and the ignore list.
// Its creation writes the first-run defaults when the store does not exist
// yet. The lasting dialog is loaded afresh from the store each time it is
// shown and when Cancel discards the user's edits, so it never holds (and a
// later Save never writes) anything but the store and the user's own edits;
// the Backup and Restore pages read the backup folder from its box.
#include <optional>
#include <string>

#include "app/options/IgnoreListPage.h"
#include "settings/UserSettings.h"
#include "ui/Form.h"
#include "ui/ListView.h"
#include "ui/PageControl.h"
#include "ui/StdControls.h"

namespace qv {

class TfmAddItem;

inline constexpr const char* kSaveSettingsQuestion = "Do you want to save your settings?";
inline constexpr const char* kShortcutListedText = "This location existed in the current Shortcut locations list";
inline constexpr const char* kSelectFolderCaption = "Select folder";
inline constexpr const char* kStartupDisabled = "Disabled";
inline constexpr const char* kStartupEnabled = "Enabled";

// Opens path in an Explorer window owned by ownerWindow; the result is not used.
void ExploreFolder(void* ownerWindow, const std::string& path);

class TfmOptions : public Form {
 public:
  // owner: the window the dialog is centred on (null for the start-up's
  // dialog that only writes the first-run defaults); addItem: the entry
  // dialog of the ignore-list commands. Runs FormCreate.
  TfmOptions(Form* owner, TfmAddItem& addItem);

  // The tool bar.
  Panel pnlToolbar;
  Button btnCancel;
  Button btnSave;
  PageControl pgOptions;
  TabSheet tabGeneral;
  TabSheet tabCustomScan;
  TabSheet tabShortcut;
  TabSheet tabIgnoreList;
  // "General".
  GroupBox grbScanRepair;
  CheckBox chkCreateSRP;
  CheckBox chkLogScanning;
  Button btnOpenLogFolder;
  GroupBox grbStartupFolders;
  Label lblBackupFolder;
  Edit edBackupFolder;
  Button btnBackupBrowse;
  Label lblLogFolder;
  Edit edLogFolder;
  Button btnLogBrowse;
  Label lblStartup;
  ComboBox cbStartup;
  // "&Custom Scan".
  GroupBox grbCustomScan;
  ListView lvScanItems;
  // "&Shortcut Settings".
  GroupBox grbShortcuts;
  Panel pnlShortcutTools;
  Button btnDelete;
  Button btnAdd;
  ListView lvShortcuts;
  // "&Ignore List".
  IgnoreListPage ignoreList;

  // The shortcut list changed flag (the ignore list's is ignoreList.Changed):
  // set by " &Add", " &Delete" and the user's check marks; with either flag
  // set, " &Cancel" asks whether to save.
  bool ShortcutListChanged = false;
  bool IgnoreListChanged() const { return ignoreList.Changed; }

  // The first tab, the program folder, the first-run defaults when the store
  // does not exist, then LoadSettings.
  void FormCreate();
  // Fills the controls from the store (nothing when the product key is
  // missing). Each value on its own; a section that cannot be opened is
  // shown with its defaults and not written back by Save.
  void LoadSettings();
  // Loads the dialog from the store and shows it modally.
  ModalResult Execute();

  void btnSaveClick();
  void btnCancelClick();
  void btnBackupBrowseClick();
  void btnLogBrowseClick();
  void btnOpenLogFolderClick();
  void btnAddClick();
  void btnDeleteClick();

  // The backup folder in use: the box's text.
  std::string BackupFolder() const { return edBackupFolder.Text(); }
  const std::string& ProgramFolderPath() const { return programFolder_; }

 private:
  void LayOut();
  void LayOutGeneral();
  void LoadGeneral();
  void LoadCustomScan();
  void LoadShortcuts();
  void SaveGeneral();
  void ChooseFolderInto(Edit& box);
  void* OwnerWindow() const;

  std::string programFolder_;
  // General as loaded; none when its key could not be opened.
  std::optional<GeneralSettings> general_;
  bool customScanLoaded_ = false;
  bool shortcutsLoaded_ = false;
  // The folder boxes as loaded: Save writes a folder only when the user
  // changed its box (or none was stored), so a folder that is missing for
  // the moment (an unplugged drive) is not replaced in the store by the
  // default shown meanwhile.
  std::string loadedBackupFolder_;
  std::string loadedLogFolder_;
};

}  // namespace qv
