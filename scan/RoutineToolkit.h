#pragma once
// The routine toolkit: what the eighteen check routines are written with.
// TCheckRoutine walks a start key (guard, open, enumeration, stop-and-mark)
// and reports findings; each routine says only which keys it walks, what it
// does per item and how it repairs. Beside it the key tests, the deletions
// the repairs use and the small location and text helpers.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/RegistryTypes.h"
#include "platform/registry/uRegistry.h"
#include "scan/Routines.h"

namespace qv {

// What a walk enumerates below its start key.
enum class WalkItems { Subkeys, Values };

// The step after each examined item.
enum class AfterItem {
  StopThenPump,  // a stop ends the walk; otherwise pending messages run
  PumpThenStop,  // pending messages run; a stop then ends the walk
  Nothing,       // no stop test and no pump: the walk runs to its end
};

// The real differences between the routines' walks.
struct WalkOptions {
  WalkItems items = WalkItems::Subkeys;
  std::uint32_t access = FullAccess;  // the mask the start key is opened with
  // The stop test and the ignore test before the start key, each marking the
  // row "Ignored" when it holds.
  bool guarded = true;
  // Whether a stop that ends the walk midway marks the row "Ignored".
  bool marksStop = true;
  AfterItem afterItem = AfterItem::StopThenPump;
  // Also tests the stop before each item (without a pump).
  bool stopBeforeItem = false;
};

// One subkey or value of the start key, as the walk hands it to the rule.
struct WalkItem {
  ListItem& scanRow;
  // The walk's accessor, on the start key; the rule may open other keys on
  // it (the names are listed already).
  RegistryAccessor& registry;
  // The start key, held open by the walk for the opens below it.
  const RegistryAccessor& startKey;
  RootKey root;
  std::string_view keyPath;  // the start key
  const std::string& name;   // the item's name
  std::string Key() const;   // keyPath\name
  // Opens the item's key (below empty) or the key below it at the relative
  // path below, on registry or on accessor, as Key() (+ "\" + below) opens
  // from the root; but from the start key, sparing the walk down from the root.
  bool Open(std::string_view below = {}) const { return OpenOn(registry, below); }
  bool OpenOn(RegistryAccessor& accessor, std::string_view below = {}) const;
  std::string Location() const;  // root word + Key()
  // Writes Location() into the row's "Currently Scanning" column and
  // answers it.
  std::string ShowScanning() const;
};

// What the rule answers for an item.
enum class ItemEnd {
  Next,  // examined: the after-item step runs
  Skip,  // passed over: no stop test, no pump
  Stop,  // ends the walk now, as a stop after the item would
};
using ItemRule = std::function<ItemEnd(const WalkItem&)>;

// How a walk ended.
enum class WalkEnd {
  Guarded,    // its guard held: a stop was requested or the key is ignored
  NotOpened,  // the start key did not open
  Stopped,    // a stop ended it midway
  Finished,   // every item went through the rule
};

// A routine built on the walk. All of it keeps the scan contract: without a
// Form (a routine not started by the scan run) nothing is stopped.
class TCheckRoutine : public TRoutine {
 protected:
  // Walks one start key: the guard (when asked for), the open, the items in
  // enumeration order through rule, the after-item step. A stop in one walk
  // does not skip a later walk of the same scan: its guard marks the row
  // "Ignored" and returns.
  WalkEnd WalkStartKey(ListItem& scanRow, RootKey root, std::string_view keyPath,
                       const WalkOptions& options, const ItemRule& rule);
  // Walks each key in turn, as WalkStartKey.
  void WalkStartKeys(ListItem& scanRow, RootKey root, std::span<const std::string_view> keyPaths,
                     const WalkOptions& options, const ItemRule& rule);

  // Before the first and each further start key: when a stop is requested,
  // marks the row "Ignored" and answers true; the routine then returns.
  bool StopBeforeStartKey(ListItem& scanRow) const;
  // When the start key (root word and key path, upper-cased) is on the
  // ignore list, marks the row "Ignored" and answers true; the routine skips
  // that key.
  bool SkipIgnoredStartKey(ListItem& scanRow, RootKey root, std::string_view keyPath) const;

  static void ShowScanning(ListItem& scanRow, const std::string& location);
  // Reports a finding under the routine's category name, or under category.
  // Every finding enters the list here. A finding whose repair the repair
  // guard would refuse (its location names an existing protected key, which
  // the repair would delete) is not listed, nor one the ignore list covers
  // (IsFindingIgnored). Throws std::logic_error when the routine has no Form.
  void Report(ListItem& scanRow, const std::string& location, const std::string& value,
              const std::string& cause, std::string_view priority);
  void Report(ListItem& scanRow, std::string_view category, const std::string& location,
              const std::string& value, const std::string& cause, std::string_view priority);

  bool StopRequested() const;
  // After an item: true when a stop is requested (the routine returns);
  // otherwise lets pending window messages run and answers false.
  bool StopAfterItem() const;
  static void MarkIgnored(ListItem& scanRow);
  // Lets pending window messages run (now or a moment later), without a
  // stop test.
  static void PumpMessages();

  // Whether a finding whose location names a key is repaired by deleting
  // that key, as the base repair does. A routine whose repair deletes only
  // values of the key its findings name answers false.
  virtual bool RepairMayDeleteKeys() const { return true; }

 private:
  bool RepairGuardRefuses(const std::string& location) const;
  WalkEnd EndByStop(ListItem& scanRow, const WalkOptions& options) const;
  // The after-item step; true when it ends the walk.
  bool StopsAfterItem(AfterItem step) const;
};

// Key tests.

// True for a text that starts with "{" and ends with "}"; the inside is not
// examined, so "{}" is a GUID string and "{" alone is not.
bool IsGuidString(std::string_view text);

// The subkeys an open key holds, for a rule that tries several names on it
// one by one, most of them missing. Listing a key with few subkeys costs
// less than those opens (on Windows each one is a round trip to the
// registry); a key with more than limit subkeys is not listed, and then
// every name may be there.
class SubkeyList {
 public:
  SubkeyList(RegistryAccessor& key, std::size_t limit);
  // Nothing listed: every name may be there.
  static SubkeyList Unlisted() { return SubkeyList(); }
  // False only when the first name of the relative path is not listed.
  bool MayHold(std::string_view path) const;

 private:
  SubkeyList() = default;
  bool listed_ = false;
  std::vector<std::string> names_;
};

std::string TrimTrailingBackslashes(std::string_view text);

// Whether the key at path, or any key below it, holds data: a named value,
// more than one value, or an unnamed value that is not an empty text and not
// zero bytes long. A key of the tree that cannot be opened counts as holding
// data, so a key whose content cannot be read is never taken for empty.
// path must begin with a backslash: the subkeys are opened by path from the
// root on the same accessor.
bool KeyTreeHasData(RegistryAccessor& accessor, std::string_view path);
// Negation of KeyTreeHasData; keyPath begins with a backslash.
bool IsKeyTreeEmpty(RootKey rootKey, std::string_view keyPath);

// True when the key opens, has no subkeys and no values other than the
// unnamed one (whatever that holds). A key that cannot be opened is not empty.
bool IsLeafKeyEmpty(RootKey rootKey, std::string_view keyPath);

// True for a key that cannot be opened, or one without subkeys whose only
// value, if any, is an unnamed empty text. Raises RegistryError when the
// unnamed value holds data of a non-text kind.
bool IsKeyEmpty(RootKey rootKey, std::string_view keyPath);

// Number of values, the unnamed one included; 0 when the key cannot be opened.
int ValueCount(RootKey rootKey, std::string_view keyPath);

// Deletions for the repairs.

// Deletes the key that a key path or a location names, with its subtree;
// when refused, takes ownership of the key and tries once more. A missing
// parent is left missing. Security errors of the ownership step pass on.
void DeleteKey(RootKey rootKey, std::string_view keyPathOrLocation);
// text is a key path, a backslash and a value name that is a drive path
// (...\Installer\Folders\C:\App\); deletes that value. A value deletion
// never creates the key it deletes from: a missing key is left missing. Nor
// does it follow a key that is a link: the value found was not in the key it
// names, which stays as it is.
void DeleteFileNameValue(RootKey rootKey, std::string_view text);
// Drops a leading root word (exact case) from the key text, then deletes
// the value; a missing key is left missing.
void DeleteValue(RootKey rootKey, std::string_view keyPathOrLocation, std::string_view valueName);

// Locations and texts.

// Root word and key path, upper-cased as a whole (A-Z only): the text a
// routine asks IsIgnored about for one of its start keys.
std::string StartKeyText(RootKey root, std::string_view keyPath);
// Root word + key path + "\" + name: where an item below a walked key is.
std::string ItemLocation(RootKey root, std::string_view keyPath, std::string_view name);

// Length as Windows counts it (UTF-16 code units), for the tests that count
// the characters of a registry name or text.
std::size_t WindowsLength(std::string_view text);
// The text without its last count characters (UTF-16 code units); "" when it
// has no more than that.
std::string DropLastCharacters(std::string_view text, std::size_t count);

// Queries the version afresh: true on Windows 95, 98 and Me, whose
// registry keeps some lists in other keys than the NT family's.
bool IsWindows9x();

}  // namespace qv
