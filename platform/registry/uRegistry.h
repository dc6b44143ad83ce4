#pragma once
// The registry access layer: root keys and their words, locations, the access
// masks, RegistryAccessor and the free functions on locations and keys.
// Every operation here reports failure by its result, except the typed reads
// and writes, which raise RegistryError, and TakeKeyOwnership, which raises
// SecurityError.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/RegistryTypes.h"
#include "platform/registry/ScopedKey.h"

namespace qv {

// 64-bit view masks, so a 32-bit build reaches the native registry view.
inline constexpr std::uint32_t ReadAccess = reg::kRead | reg::kWow64_64Key;       // 0x20119
inline constexpr std::uint32_t FullAccess = reg::kAllAccess | reg::kWow64_64Key;  // 0xF013F
// Without the view flag: the redirected 32-bit view.
inline constexpr std::uint32_t DefaultAccess = reg::kAllAccess;                   // 0xF003F

enum class RegistryValueKind { Other, Text, ExpandText, Number, Bytes };

// Whether a key is there, as an open for reading finds it.
enum class KeyPresence { Missing, Unreadable, Readable };

class RegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised when the platform refuses to change a key's owner or access list.
class SecurityError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised by RemoveKey when the installed deletion guard refuses the key: a
// deletion that would take far more than it should (a root, or a branch a
// whole category stands on).
class ProtectedKeyError : public std::runtime_error {
 public:
  ProtectedKeyError(RootKey root, std::string path);
  RootKey Root() const { return root_; }
  const std::string& Path() const { return path_; }  // from the root, no leading backslash

 private:
  RootKey root_;
  std::string path_;
};

// Answers whether a key (path from the root, no leading backslash) may be
// deleted with its tree.
using KeyDeletionGuard = std::function<bool(RootKey root, const std::string& path)>;

// Installs a deletion guard for a scope (the repair); RemoveKey consults it
// for the key it is asked to remove, before anything below it goes.
class ScopedKeyDeletionGuard {
 public:
  explicit ScopedKeyDeletionGuard(KeyDeletionGuard guard);
  ~ScopedKeyDeletionGuard();
  ScopedKeyDeletionGuard(const ScopedKeyDeletionGuard&) = delete;
  ScopedKeyDeletionGuard& operator=(const ScopedKeyDeletionGuard&) = delete;

 private:
  KeyDeletionGuard previous_;
};

struct RootKeyInfo {
  RootKey root;
  const char* longName;
  const char* rootWord;
};
// The six known roots in their fixed order (the Backup page's list).
extern const RootKeyInfo kRootKeys[6];

std::string RootKeyLongName(RootKey root);  // "" for a root not in the table

// One root, one access mask, at most one open key. Never shared between
// threads or kept beyond one operation.
class RegistryAccessor {
 public:
  explicit RegistryAccessor(std::uint32_t access = DefaultAccess);
  ~RegistryAccessor();
  RegistryAccessor(const RegistryAccessor&) = delete;
  RegistryAccessor& operator=(const RegistryAccessor&) = delete;

  RootKey Root() const { return root_; }
  // Setting a different root closes the open key.
  void SetRoot(RootKey root);
  std::uint32_t Access() const { return access_; }
  bool HasOpenKey() const { return openKey_.IsOpen(); }

  // A path with a leading backslash is taken from the root; without one from
  // the open key (or the root when none is open). On failure the previous key
  // stays open and stays the base for relative paths.
  bool Open(std::string_view path, bool create);
  // As Open without creating; tries KEY_READ, KEY_READ without KEY_NOTIFY and
  // KEY_QUERY_VALUE (no view flag). The mask that opens becomes the accessor's.
  bool OpenReadOnly(std::string_view path);
  // Opens path below base's open key (base's root when it has none), with
  // this accessor's mask, without creating; path is relative (no leading
  // backslash). This accessor takes base's root. Spares walking the path
  // from the root again: a walk opens keys below the key it lists. On
  // failure the previous key stays open. base may be this accessor.
  bool OpenBelow(const RegistryAccessor& base, std::string_view path);
  // As Open without creating, except that a link named by the last name of
  // path is opened itself (REG_OPTION_OPEN_LINK); links on the way are followed.
  bool OpenLink(std::string_view path);
  // As OpenLink, to delete values: false for a key that is a link, which
  // holds no value but its target; the key it names is another key, whose
  // values the caller never looked at.
  bool OpenToDeleteValues(std::string_view path);
  void Close();

  // Replace list with the open key's subkey or value names in enumeration
  // order; empty when no key is open. The default value is listed as "".
  void SubkeyNames(std::vector<std::string>& list);
  void ValueNames(std::vector<std::string>& list);
  // As SubkeyNames when the open key holds at most limit subkeys and all of
  // them were listed; otherwise false, with list empty.
  bool SubkeyNamesUpTo(std::size_t limit, std::vector<std::string>& list);
  int SubkeyCount();  // 0 when no key is open

  bool HasValue(std::string_view name);
  RegistryValueKind ValueKind(std::string_view name);  // Other when missing
  std::int64_t ValueSize(std::string_view name);  // -1 when missing

  // "" for a missing, unreadable or empty value; raises for a wrong type.
  std::string ReadText(std::string_view name);
  // Raises for a missing value, data longer than 4 bytes or a wrong type.
  std::int32_t ReadNumber(std::string_view name);
  bool ReadFlag(std::string_view name);

  // Create or replace a value of the open key; raise when refused.
  void WriteText(std::string_view name, std::string_view text);
  void WriteNumber(std::string_view name, std::int32_t number);
  void WriteFlag(std::string_view name, bool flag);

  // A value as stored: its type number and bytes. false, with the outputs
  // untouched, when it is missing or cannot be read.
  bool ReadRaw(std::string_view name, std::uint32_t* type, std::vector<std::uint8_t>* data);
  // Creates or replaces a value with exactly this type and these bytes; raises when refused.
  void WriteRaw(std::string_view name, std::uint32_t type, const std::vector<std::uint8_t>& data);

  // Opens the key for reading (0x20009, no view flag) and closes it again.
  bool ProbeKey(std::string_view path);
  // As ProbeKey, telling a missing key from one refused for want of rights.
  KeyPresence ProbeKeyPresence(std::string_view path);
  // Deletes the key with everything below it. Subkeys removed before a refused
  // deletion of the key itself stay removed; the result is then false.
  // Raises ProtectedKeyError when an installed deletion guard refuses the key.
  // An error the installed registry raises from a deletion (a recording
  // wrapper's) passes on, with the keys opened here closed again.
  bool RemoveKey(std::string_view path);
  bool RemoveValue(std::string_view name);

  // The platform's error code of the last key deletion of RemoveKey.
  std::uint32_t LastDeleteError() const { return lastDeleteError_; }

 private:
  // Splits path into the base handle and the path relative to it.
  KeyHandle BaseFor(std::string_view path, std::string_view* relative) const;
  // The path from the root (no leading backslash) that path names.
  std::string FullPathOf(std::string_view path) const;
  void SetOpenKey(ScopedKey key, std::string_view path);
  // What an open does with a link named by the last name of its path.
  enum class LinkAtEnd { Follow, OpenItself, Refuse };
  bool OpenWith(std::string_view path, std::uint32_t access, LinkAtEnd link = LinkAtEnd::Follow);
  // Deletes base\relative after everything below it.
  bool RemoveTree(KeyHandle base, std::string_view relative);
  std::uint32_t QueryValue(std::string_view name, std::uint32_t* type,
                           std::vector<std::uint8_t>* data);
  void WriteValue(std::string_view name, std::uint32_t type,
                  const std::vector<std::uint8_t>& data);

  std::uint32_t access_;
  RootKey root_ = RootKey::CurrentUser;
  ScopedKey openKey_;
  std::string openPath_;  // of the open key, for the deletion guard
  std::uint32_t lastDeleteError_ = 0;
};

// The root word ("HKLM", "HKUS", ...) or "" for a root not in the table.
std::string RootKeyAbbreviation(RootKey root);
// Text from the first backslash up to (not including) the last one.
std::string ParentKeyOfLocation(std::string_view text);
// Text after the last backslash; the whole text when there is none.
std::string LastKeyComponent(std::string_view text);
// Opens keyPath with ReadAccess; an empty path (or "\") is the root itself.
bool KeyExists(RootKey root, std::string_view keyPath);
// The key exists but cannot be opened to write values: the user lacks the
// rights (a machine-wide key without administrator rights).
bool KeyWriteRefused(RootKey root, std::string_view keyPath);
// Opens keyPath with FullAccess, creating it when missing, then removes the
// value. Nothing is reported. A key that is a link is left alone: the value
// is not in it, and the key it names is not the one asked for.
void DeleteRegistryValue(RootKey root, std::string_view keyPath, std::string_view valueName);
// Current user becomes owner with full access: the key is opened for
// WRITE_OWNER alone (all the take-ownership privilege grants) and the owner
// set; then, as owner, opened for READ_CONTROL and WRITE_DAC and the entry
// added. The path is taken from the root, with or without a leading
// backslash. Does nothing when the key cannot be opened for its owner;
// raises SecurityError when a later step is refused.
void TakeKeyOwnership(RootKey root, std::string_view keyPath);
// Removes parentPath\subkeyName; when refused, takes ownership of
// parentPath + subkeyName and retries, showing the system's message when the
// retry fails too.
void DeleteSubKeyForced(RootKey root, std::string_view parentPath, std::string_view subkeyName);

}  // namespace qv
