/*
 * Edits the ignore list in two check-box lists and writes it back in one go. Load puts one key row
 * per stored entry into lvIgnoreKeys and gives each row a KeyState in keys_, keyed by the row's
 * address, holding the stored name it came from and, once read or edited, its value list.
 * ShowValuesOf fills lvIgnoreValues from one key row's state (valuesKey_), and KeepValues copies
 * that list back after every value change. Commands take text from entry_, check it with AcceptKey
 * or AcceptValue, change rows and set Changed; Save turns each row and its state into an
 * IgnoreEntryEdit.
 */
#include "app/options/IgnoreListPage.h"

#include <iterator>

#include "app/options/AddIgnoreItem.h"
#include "platform/registry/uRegistry.h"
#include "platform/text/TextEncoding.h"
#include "ui/Application.h"

namespace qv {

namespace {
constexpr int kListWidth = 430;

// A trailing backslash would put a dot at the end of the entry's name, which
// then names no key.
std::string WithoutTrailingBackslashes(std::string text) {
  while (!text.empty() && text.back() == '\\') text.pop_back();
  // For example, "HKLM\Software\" becomes "HKLM\Software"; a text made only of backslashes becomes
  // empty.
  return text;
}

// Another row of list whose text, as the store names it, is the same.
bool NamedElsewhere(const ListView& list, const std::string& storedName, const ListItem* self,
                    std::string (*nameOf)(std::string_view)) {
  for (const ListItem& row : list) {
    // nameOf turns each caption into the form the store uses, so keys compare as entry names and
    // values as plain text; skipping self lets an edit keep its own text without being reported as
    // a duplicate.
    if (&row != self && SameRegistryName(nameOf(row.Caption()), storedName)) return true;
  }
  return false;
}

// Value rows are stored under their caption as it stands.
std::string SameText(std::string_view text) { return std::string(text); }

void SelectLast(ListView& list) {
  // After a delete the last row is selected; an emptied list keeps no selection.
  if (list.Count() > 0) list.SetItemIndex(list.Count() - 1);
}
}  // namespace

IgnoreListPage::IgnoreListPage(Control& page, TfmAddItem& entry)
    : grbKeys(&page, "grbKeys"),
      lvIgnoreKeys(&grbKeys, "lvIgnoreKeys"),
      grbValues(&page, "grbValues"),
      lvIgnoreValues(&grbValues, "lvIgnoreValues"),
      RegKeyPopup(&page, "RegKeyPopup"),
      RegValuePopup(&page, "RegValuePopup"),
      entry_(entry) {
  grbKeys.SetCaption("Registry keys");
  grbValues.SetCaption("Registry key values");
  // One column each, its caption not shown: it names the list for tools
  // that read the screen.
  for (ListView* list : {&lvIgnoreKeys, &lvIgnoreValues}) {
    list->SetCheckBoxes(true);
    list->SetRowSelect(true);
    list->SetReadOnly(true);
    list->SetShowColumnHeaders(false);
    // Columns are 24 pixels narrower than the list.
    list->AddColumn(list == &lvIgnoreKeys ? grbKeys.Caption() : grbValues.Caption(), kListWidth - 24);
  }
  RegKeyPopup.Add("Add new key", [this] { AddNewKey(); });
  RegKeyPopup.Add("Edit current key", [this] { EditCurrentKey(); });
  RegKeyPopup.Add("Delete key", [this] { DeleteKey(); });
  RegValuePopup.Add("Add new value", [this] { AddNewValue(); });
  RegValuePopup.Add("Edit current value", [this] { EditCurrentValue(); });
  RegValuePopup.Add("Delete value", [this] { DeleteValue(); });
  lvIgnoreKeys.SetPopup(&RegKeyPopup);
  lvIgnoreValues.SetPopup(&RegValuePopup);
  lvIgnoreKeys.OnClick = [this] { lvIgnoreKeysClick(); };
  // Selection changes made by keyboard also switch the values list, not only clicks.
  lvIgnoreKeys.OnSelectionChange = [this] { lvIgnoreKeysClick(); };
  lvIgnoreKeys.OnItemChecked = [this](ListItem&) { Changed = true; };
  lvIgnoreValues.OnItemChecked = [this](ListItem&) {
    // A value's check mark goes into its key's state at once, so choosing another key keeps it.
    KeepValues();
    Changed = true;
  };
  LayOut();
}

void IgnoreListPage::LayOut() {
  grbKeys.SetBounds(4, 4, kListWidth + 16, 150);
  lvIgnoreKeys.SetBounds(8, 18, kListWidth, 124);
  grbValues.SetBounds(4, 158, kListWidth + 16, 130);
  lvIgnoreValues.SetBounds(8, 18, kListWidth, 104);
}

std::string IgnoreListPage::NoRootWordText() {
  std::string words;
  const std::size_t count = std::size(kRootKeys);
  for (std::size_t i = 0; i < count; ++i) {
    // Separators between words: with three root words A, B and C this yields "A, B or C"; with
    // one, the word alone.
    if (i > 0) words += i + 1 == count ? " or " : ", ";
    words += kRootKeys[i].rootWord;
  }
  return "The registry key must begin with its root key: " + words + " (eg. HKLM\\Software\\Microsoft).";
}

void IgnoreListPage::Load() {
  lvIgnoreKeys.Clear();
  lvIgnoreValues.Clear();
  keys_.clear();
  valuesKey_ = nullptr;
  Changed = false;
  const std::optional<std::vector<std::string>> names = ReadIgnoreEntryNames(true);
  // When the list key cannot be read, Save later writes nothing.
  loaded_ = names.has_value();
  if (!names) return;
  for (const std::string& name : *names) {
    bool active = false;
    try {
      active = IsIgnoreEntryActive(name);
    } catch (const RegistryError&) {
      // A switch that is no text: shown off, and written as text by Save.
    }
    // No values yet: they are read from the store only when this row is first shown.
    AddKeyRow(IgnoreEntryLocation(name), active, KeyState{name, std::nullopt});
  }
}

void IgnoreListPage::Save() {
  if (!loaded_) return;
  std::vector<IgnoreEntryEdit> entries;
  for (const ListItem& row : lvIgnoreKeys) {
    // Every row is added through AddKeyRow, so each has a state here.
    const KeyState& state = keys_.at(&row);
    // The name comes from the current caption, so an edited key is written under its new name,
    // while origin names the stored entry it replaces.
    entries.push_back({IgnoreEntryName(row.Caption()), row.Checked(), state.origin, state.values});
  }
  SaveIgnoreEntries(entries);
  Changed = false;
}

ListItem& IgnoreListPage::AddKeyRow(const std::string& text, bool checked, KeyState state) {
  ListItem& row = lvIgnoreKeys.Add(text);
  row.SetChecked(checked);
  // Keyed by the row's address; DeleteKey erases the state before the row goes.
  keys_[&row] = std::move(state);
  return row;
}

void IgnoreListPage::Warn(const std::string& text) {
  Application& app = Application::Current();
  app.MessageBox(text, app.Title(), MessageKind::Warning, MessageButtons::Ok);
}

bool IgnoreListPage::AcceptKey(const std::string& text, const ListItem* self) {
  if (!HasRootWord(text)) {
    Warn(NoRootWordText());
    return false;
  }
  // The new text is compared in stored form against the stored form of every other row.
  if (NamedElsewhere(lvIgnoreKeys, IgnoreEntryName(text), self, &IgnoreEntryName)) {
    Warn(kKeyListedText);
    return false;
  }
  return true;
}

bool IgnoreListPage::AcceptValue(const std::string& text, const ListItem* self) {
  if (NamedElsewhere(lvIgnoreValues, text, self, &SameText)) {
    Warn(kValueListedText);
    return false;
  }
  return true;
}

void IgnoreListPage::AddNewKey() {
  if (!entry_.Execute("Add registry key to ignore list")) return;
  const std::string text = AsciiUpper(WithoutTrailingBackslashes(entry_.EnteredText()));
  if (!AcceptKey(text, nullptr)) return;
  // Empty origin and an empty value list, so ShowValuesOf never reads the store for this row.
  AddKeyRow(text, true, KeyState{"", std::vector<IgnoreValue>{}});
  Changed = true;
}

void IgnoreListPage::EditCurrentKey() {
  ListItem* row = lvIgnoreKeys.Selected();
  if (row == nullptr) return;
  if (!entry_.Execute("Edit current key in the list", row->Caption())) return;
  const std::string text = WithoutTrailingBackslashes(entry_.EnteredText());
  if (!AcceptKey(text, row)) return;
  row->SetCaption(text);
  Changed = true;
}

void IgnoreListPage::DeleteKey() {
  ListItem* row = lvIgnoreKeys.Selected();
  if (row == nullptr) return;
  // Detaches the values list first, so no later KeepValues writes into the state erased next.
  if (row == valuesKey_) ShowValuesOf(nullptr);
  keys_.erase(row);
  lvIgnoreKeys.Delete(*row);
  SelectLast(lvIgnoreKeys);
  ShowValuesOf(lvIgnoreKeys.Selected());
  Changed = true;
}

void IgnoreListPage::AddNewValue() {
  ListItem* key = lvIgnoreKeys.Selected();
  if (key == nullptr) {
    Warn(kSelectKeyFirstText);
    return;
  }
  // Makes the values list belong to the selected key before adding, so KeepValues stores the new
  // value under that key.
  ShowValuesOf(key);
  const bool accepted = entry_.Execute("Add registry value to ignore list");
  Changed = true;  // even when the entry is cancelled
  if (!accepted || !AcceptValue(entry_.EnteredText(), nullptr)) return;
  lvIgnoreValues.Add(entry_.EnteredText()).SetChecked(true);
  KeepValues();
}

void IgnoreListPage::EditCurrentValue() {
  ListItem* row = lvIgnoreValues.Selected();
  if (row == nullptr) return;
  if (!entry_.Execute("Edit current value in the list", row->Caption())) return;
  if (!AcceptValue(entry_.EnteredText(), row)) return;
  row->SetCaption(entry_.EnteredText());
  KeepValues();
  Changed = true;
}

void IgnoreListPage::DeleteValue() {
  ListItem* row = lvIgnoreValues.Selected();
  if (row == nullptr) return;
  lvIgnoreValues.Delete(*row);
  SelectLast(lvIgnoreValues);
  KeepValues();
  Changed = true;
}

void IgnoreListPage::lvIgnoreKeysClick() {
  if (ListItem* key = lvIgnoreKeys.Selected()) ShowValuesOf(key);
}

void IgnoreListPage::ShowValuesOf(ListItem* key) {
  // The same key again leaves the list and its unsaved edits as they are.
  if (key == valuesKey_) return;
  lvIgnoreValues.Clear();
  valuesKey_ = key;
  if (key == nullptr) return;
  KeyState& state = keys_.at(key);
  // Read once; an entry that cannot be read shows no values and keeps its
  // stored ones unless the user lists others.
  std::optional<std::vector<IgnoreValue>> values = state.values;
  if (!values) values = ReadIgnoreValues(state.origin);
  // Once read, the list is cached in the state, so the store is read once per row.
  if (values) state.values = values;
  for (const IgnoreValue& value : values.value_or(std::vector<IgnoreValue>{})) {
    lvIgnoreValues.Add(value.name).SetChecked(value.checked);
  }
}

void IgnoreListPage::KeepValues() {
  if (valuesKey_ == nullptr) return;
  std::vector<IgnoreValue> values;
  for (const ListItem& row : lvIgnoreValues) values.push_back({row.Caption(), row.Checked()});
  // Replaces the whole value list of the owning key row.
  keys_.at(valuesKey_).values = std::move(values);
}

}  // namespace qv
