#pragma once
// The "&Ignore List" tab of the User Settings dialog: the ignored registry
// keys, each with a check mark that switches the entry on or off, and below
// them the value names listed for the selected key, each with its own mark.
// Entries are added and changed through TfmAddItem from the lists' context
// menus; the store is written when the dialog is saved.
//
// The values list always belongs to one key row: the selected one, whether
// the user or a command selected it. Each key row keeps its own value list
// once shown or edited, so edits are neither lost when another key is chosen
// nor written under another key; the lists never shown stay as stored.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "settings/IgnoreStore.h"
#include "ui/ListView.h"
#include "ui/PopupMenu.h"
#include "ui/StdControls.h"

namespace qv {

class TfmAddItem;

inline constexpr const char* kSelectKeyFirstText = "Please select an item in the Registry keys.";
inline constexpr const char* kKeyListedText = "This key existed in the current Registry keys list";
inline constexpr const char* kValueListedText = "This value existed in the current Registry key values list";

class IgnoreListPage {
 public:
  // page: the tab sheet; entry: the text-entry dialog the commands show.
  IgnoreListPage(Control& page, TfmAddItem& entry);

  GroupBox grbKeys;
  ListView lvIgnoreKeys;
  GroupBox grbValues;
  ListView lvIgnoreValues;
  PopupMenu RegKeyPopup;
  PopupMenu RegValuePopup;

  // The dialog's "ignore list changed" flag: set by the commands and by a
  // check mark the user changes; cleared by Load and Save.
  bool Changed = false;

  // Fills the keys list from the store, creating the list key when missing.
  void Load();
  // Writes the keys and the value lists that were shown or edited. Nothing
  // when Load could not open the list key. Raises RegistryError.
  void Save();

  // The context menus' commands.
  void AddNewKey();
  void EditCurrentKey();
  void DeleteKey();
  void AddNewValue();
  void EditCurrentValue();
  void DeleteValue();
  void lvIgnoreKeysClick();

  // The text of the warning a key without its root word gets.
  static std::string NoRootWordText();

 private:
  struct KeyState {
    std::string origin;  // the stored entry's name; "" for a key added here
    std::optional<std::vector<IgnoreValue>> values;  // none: as stored
  };

  void LayOut();
  void ShowValuesOf(ListItem* key);
  void KeepValues();
  // Warns and answers false for a key text without a root word or one that
  // another row (not self) already names.
  bool AcceptKey(const std::string& text, const ListItem* self);
  bool AcceptValue(const std::string& text, const ListItem* self);
  ListItem& AddKeyRow(const std::string& text, bool checked, KeyState state);
  void Warn(const std::string& text);

  TfmAddItem& entry_;
  std::map<const ListItem*, KeyState> keys_;
  ListItem* valuesKey_ = nullptr;  // the key row the values list belongs to
  bool loaded_ = false;
};

}  // namespace qv
