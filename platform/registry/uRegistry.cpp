/*
 * Implements the accessor layer on the registry backend that Platform::Registry returns, fetched
 * again for each call. A RegistryAccessor holds a root, an access mask, at most one ScopedKey and
 * that key's path from the root. BaseFor and FullPathOf read a path with a leading backslash from
 * the root and any other path from the open key. Each open builds its key in a local ScopedKey and
 * replaces the held key only on success, so a failed open keeps the old key as the base. RemoveKey
 * first asks the process-wide guard that ScopedKeyDeletionGuard installs, then RemoveTree deletes
 * the deepest keys first. The free functions each build a short-lived accessor.
 */
#include "platform/registry/uRegistry.h"

#include <utility>

#include "platform/Platform.h"
#include "platform/registry/RegistryBackend.h"
#include "platform/text/TextEncoding.h"

namespace qv {

// FindRoot searches this table in order, so RootKeyLongName and RootKeyAbbreviation give "" for a
// RootKey value that is not listed here.
const RootKeyInfo kRootKeys[6] = {
    {RootKey::ClassesRoot, "HKEY_CLASSES_ROOT", "HKCR"},
    {RootKey::CurrentUser, "HKEY_CURRENT_USER", "HKCU"},
    {RootKey::LocalMachine, "HKEY_LOCAL_MACHINE", "HKLM"},
    {RootKey::Users, "HKEY_USERS", "HKUS"},
    {RootKey::CurrentConfig, "HKEY_CURRENT_CONFIG", "HKCC"},
    {RootKey::DynData, "HKEY_DYN_DATA", "HKDD"},
};

namespace {
const RootKeyInfo* FindRoot(RootKey root) {
  for (const RootKeyInfo& info : kRootKeys)
    if (info.root == root) return &info;
  return nullptr;
}

RegistryBackend& Backend() { return Platform::Registry(); }

// Every pattern passed here holds "%s". Only the first one is replaced, and the name goes in
// verbatim, so a '%' inside the name stays as it is.
std::string Formatted(const char* pattern, std::string_view name) {
  std::string text(pattern);
  text.replace(text.find("%s"), 2, name);
  return text;
}

[[noreturn]] void RaiseGetFailed(std::string_view name) {
  throw RegistryError(Formatted("Failed to get data for '%s'", name));
}
[[noreturn]] void RaiseInvalidType(std::string_view name) {
  throw RegistryError(Formatted("Invalid data type for '%s'", name));
}
[[noreturn]] void RaiseSetFailed(std::string_view name) {
  throw RegistryError(Formatted("Failed to set data for '%s'", name));
}

// The system's message without its trailing blanks, control characters and
// full stops.
std::string TrimmedSystemMessage(std::uint32_t code) {
  // Trims from the end until it meets a character above space that is not a full stop; for example
  // "Operation failed.\r\n" loses '\n', '\r' and '.' and keeps "Operation failed".
  std::string text = Platform::SystemMessage(code);
  while (!text.empty()) {
    const unsigned char last = static_cast<unsigned char>(text.back());
    if (last > ' ' && last != '.') break;
    text.pop_back();
  }
  return text;
}

// A function-local static, built on first use. An empty std::function means no guard is installed,
// and RemoveKey tests for that through its bool conversion.
KeyDeletionGuard& InstalledGuard() {
  static KeyDeletionGuard guard;
  return guard;
}
}  // namespace

ProtectedKeyError::ProtectedKeyError(RootKey root, std::string path)
    : std::runtime_error("The key " + RootKeyAbbreviation(root) + "\\" + path +
                         " is not deleted: it holds a whole scanned branch"),
      root_(root),
      path_(std::move(path)) {}

// The member initializer moves the current guard into previous_ before the body installs the new
// one, and the destructor puts it back, so nested guards unwind in reverse order.
ScopedKeyDeletionGuard::ScopedKeyDeletionGuard(KeyDeletionGuard guard)
    : previous_(std::move(InstalledGuard())) {
  InstalledGuard() = std::move(guard);
}

ScopedKeyDeletionGuard::~ScopedKeyDeletionGuard() { InstalledGuard() = std::move(previous_); }

namespace {
// Joins key paths without doubled, leading or trailing backslashes.
std::string JoinKeyPath(std::string_view base, std::string_view relative) {
  while (!relative.empty() && relative.back() == '\\') relative.remove_suffix(1);
  // Trailing backslashes are stripped only from relative, since base is a stored path that is
  // already joined; for example ("Software\\A", "B\\") gives "Software\\A\\B".
  if (base.empty()) return std::string(relative);
  if (relative.empty()) return std::string(base);
  return std::string(base) + "\\" + std::string(relative);
}
}  // namespace

std::string RootKeyLongName(RootKey root) {
  const RootKeyInfo* info = FindRoot(root);
  return info ? info->longName : "";
}

RegistryAccessor::RegistryAccessor(std::uint32_t access) : access_(access) {}

RegistryAccessor::~RegistryAccessor() { Close(); }

void RegistryAccessor::SetRoot(RootKey root) {
  // Setting the same root again keeps the open key and its path.
  if (root == root_) return;
  Close();
  root_ = root;
}

KeyHandle RegistryAccessor::BaseFor(std::string_view path, std::string_view* relative) const {
  // One leading backslash is dropped and the rest is taken from the root handle; for example
  // "\\Software\\X" becomes root plus "Software\\X". This holds even when a key is open.
  if (!path.empty() && path.front() == '\\') {
    *relative = path.substr(1);
    return RootHandle(root_);
  }
  *relative = path;
  return openKey_.IsOpen() ? openKey_.Get() : RootHandle(root_);
}

std::string RegistryAccessor::FullPathOf(std::string_view path) const {
  // Mirrors BaseFor, so the guard sees the same key that the following deletion reaches.
  if (!path.empty() && path.front() == '\\') return JoinKeyPath("", path.substr(1));
  return JoinKeyPath(openKey_.IsOpen() ? std::string_view(openPath_) : std::string_view(), path);
}

void RegistryAccessor::SetOpenKey(ScopedKey key, std::string_view path) {
  // The full path must be computed before openKey_ changes, because a relative path is relative to
  // the key that was open before and FullPathOf reads openPath_.
  std::string full = FullPathOf(path);
  openKey_ = std::move(key);
  openPath_ = std::move(full);
}

namespace {
// A key opened as itself that holds a link's target.
bool IsLink(RegistryBackend& backend, KeyHandle key) {
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  // Passing a null data pointer asks only for type and size. A key counts as a link when its
  // link-target value exists with the link type.
  return backend.QueryValue(key, reg::kLinkTargetValue, &type, nullptr, &size) == reg::kSuccess &&
         type == reg::kLink;
}
}  // namespace

bool RegistryAccessor::OpenWith(std::string_view path, std::uint32_t access, LinkAtEnd link) {
  std::string_view relative;
  const KeyHandle base = BaseFor(path, &relative);
  ScopedKey opened(Backend());
  // Follow opens through any link. OpenItself and Refuse both open a link itself, and Refuse then
  // rejects it; on that return the local ScopedKey closes the handle.
  const std::uint32_t rc = link == LinkAtEnd::Follow ? opened.Open(base, relative, access)
                                                     : opened.OpenLink(base, relative, access);
  if (rc != reg::kSuccess) return false;
  if (link == LinkAtEnd::Refuse && IsLink(Backend(), opened.Get())) return false;
  SetOpenKey(std::move(opened), path);
  return true;
}

bool RegistryAccessor::Open(std::string_view path, bool create) {
  std::string_view relative;
  const KeyHandle base = BaseFor(path, &relative);
  // An empty relative path names the base itself ("" or "\\"), so it is opened rather than created
  // even when create is set.
  if (!create || relative.empty()) return OpenWith(path, access_);
  ScopedKey created(Backend());
  if (created.Create(base, relative, access_) != reg::kSuccess) return false;
  SetOpenKey(std::move(created), path);
  return true;
}

bool RegistryAccessor::OpenReadOnly(std::string_view path) {
  // Masks are tried from widest to narrowest. The first one that opens is stored, so later opens
  // through this accessor, such as OpenBelow, use it too.
  for (std::uint32_t mask : {reg::kRead, reg::kReadNoNotify, reg::kQueryValue}) {
    if (OpenWith(path, mask)) {
      access_ = mask;
      return true;
    }
  }
  return false;
}

bool RegistryAccessor::OpenLink(std::string_view path) {
  return OpenWith(path, access_, LinkAtEnd::OpenItself);
}

bool RegistryAccessor::OpenToDeleteValues(std::string_view path) {
  return OpenWith(path, access_, LinkAtEnd::Refuse);
}

bool RegistryAccessor::OpenBelow(const RegistryAccessor& base, std::string_view path) {
  const bool fromKey = base.openKey_.IsOpen();
  ScopedKey opened(Backend());
  if (opened.Open(fromKey ? base.openKey_.Get() : RootHandle(base.root_), path, access_) !=
      reg::kSuccess)
    return false;
  std::string full = JoinKeyPath(fromKey ? std::string_view(base.openPath_) : std::string_view(), path);
  root_ = base.root_;
  openKey_ = std::move(opened);
  openPath_ = std::move(full);
  return true;
}

void RegistryAccessor::Close() {
  openKey_.Close();
  openPath_.clear();
}

namespace {
// Lists at most limit names; false when the key holds more, its counts
// cannot be read, or the listing ends early (a change meanwhile).
bool EnumerateNames(KeyHandle key, bool subkeys, std::size_t limit, std::vector<std::string>& list) {
  // A failure after some names were listed leaves those names in list. SubkeyNamesUpTo clears
  // them, and ValueNames keeps them.
  list.clear();
  if (key == 0) return false;
  KeyInfo info;
  if (Backend().QueryKeyInfo(key, &info) != reg::kSuccess) return false;
  const std::uint32_t count = subkeys ? info.subkeyCount : info.valueCount;
  // The count is checked against limit before any name is read. kNoLimit is the largest size_t, so
  // a uint32 count never exceeds it.
  if (count > limit) return false;
  list.reserve(count);
  std::string name;
  // Indices run over the count read once at the start. A key that shrinks meanwhile makes an
  // enumeration call fail, which ends the listing with false.
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t rc =
        subkeys ? Backend().EnumKey(key, i, &name) : Backend().EnumValue(key, i, &name);
    if (rc != reg::kSuccess) return false;
    list.push_back(name);
  }
  return true;
}

constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);
}  // namespace

void RegistryAccessor::SubkeyNames(std::vector<std::string>& list) {
  list.clear();
  if (openKey_.IsOpen())
    Backend().ForEachSubkey(openKey_.Get(), [&list](std::string_view name) { list.emplace_back(name); });
}

bool RegistryAccessor::SubkeyNamesUpTo(std::size_t limit, std::vector<std::string>& list) {
  if (EnumerateNames(openKey_.Get(), true, limit, list)) return true;
  list.clear();
  return false;
}

void RegistryAccessor::ValueNames(std::vector<std::string>& list) {
  EnumerateNames(openKey_.Get(), false, kNoLimit, list);
}

int RegistryAccessor::SubkeyCount() {
  if (!openKey_.IsOpen()) return 0;
  KeyInfo info;
  if (Backend().QueryKeyInfo(openKey_.Get(), &info) != reg::kSuccess) return 0;
  // The uint32 count is cast to int; a failed info query also reads as 0.
  return static_cast<int>(info.subkeyCount);
}

std::uint32_t RegistryAccessor::QueryValue(std::string_view name, std::uint32_t* type,
                                           std::vector<std::uint8_t>* data) {
  if (!openKey_.IsOpen()) return reg::kInvalidHandle;
  std::uint32_t size = 0;
  // The size output is discarded here; ValueSize reads it separately.
  return Backend().QueryValue(openKey_.Get(), name, type, data, &size);
}

bool RegistryAccessor::HasValue(std::string_view name) {
  std::uint32_t type = 0;
  return QueryValue(name, &type, nullptr) == reg::kSuccess;
}

RegistryValueKind RegistryAccessor::ValueKind(std::string_view name) {
  std::uint32_t type = 0;
  if (QueryValue(name, &type, nullptr) != reg::kSuccess) return RegistryValueKind::Other;
  switch (type) {
    case reg::kSz: return RegistryValueKind::Text;
    case reg::kExpandSz: return RegistryValueKind::ExpandText;
    case reg::kDword: return RegistryValueKind::Number;
    case reg::kBinary: return RegistryValueKind::Bytes;
    default: return RegistryValueKind::Other;
  }
}

std::int64_t RegistryAccessor::ValueSize(std::string_view name) {
  if (!openKey_.IsOpen()) return -1;
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  if (Backend().QueryValue(openKey_.Get(), name, &type, nullptr, &size) != reg::kSuccess) return -1;
  // The uint32 size widens to int64, so -1 can mark a missing value without clashing with any real
  // size.
  return size;
}

std::string RegistryAccessor::ReadText(std::string_view name) {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  // One read: a value that cannot be read reads as empty, as one without
  // data of any type does.
  if (QueryValue(name, &type, &data) != reg::kSuccess || data.empty()) return "";
  // The type is checked only after the empty test, so an empty value of any type reads as ""
  // without raising.
  if (type != reg::kSz && type != reg::kExpandSz) RaiseInvalidType(name);
  return FromRegSzBytes(data);
}

std::int32_t RegistryAccessor::ReadNumber(std::string_view name) {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  // Data shorter than 4 bytes is accepted and zero-extended.
  if (QueryValue(name, &type, &data) != reg::kSuccess || data.size() > 4) RaiseGetFailed(name);
  if (type != reg::kDword) RaiseInvalidType(name);
  std::uint32_t number = 0;
  // Bytes are little-endian; for example {0x01, 0x02} gives 0x0201 = 513, and {0xFF, 0xFF, 0xFF,
  // 0xFF} gives -1 after the cast.
  for (std::size_t i = 0; i < data.size(); ++i) number |= std::uint32_t{data[i]} << (8 * i);
  return static_cast<std::int32_t>(number);
}

bool RegistryAccessor::ReadFlag(std::string_view name) { return ReadNumber(name) != 0; }

void RegistryAccessor::WriteValue(std::string_view name, std::uint32_t type,
                                  const std::vector<std::uint8_t>& data) {
  // No open key raises the same error as a write the backend refuses.
  if (!openKey_.IsOpen() || Backend().SetValue(openKey_.Get(), name, type, data) != reg::kSuccess)
    RaiseSetFailed(name);
}

bool RegistryAccessor::ReadRaw(std::string_view name, std::uint32_t* type, std::vector<std::uint8_t>* data) {
  std::uint32_t readType = 0;
  std::vector<std::uint8_t> bytes;
  // The value is read into locals, so *type and *data change only on success.
  if (QueryValue(name, &readType, &bytes) != reg::kSuccess) return false;
  *type = readType;
  *data = std::move(bytes);
  return true;
}

void RegistryAccessor::WriteRaw(std::string_view name, std::uint32_t type, const std::vector<std::uint8_t>& data) {
  WriteValue(name, type, data);
}

void RegistryAccessor::WriteText(std::string_view name, std::string_view text) {
  WriteValue(name, reg::kSz, ToRegSzBytes(text));
}

void RegistryAccessor::WriteNumber(std::string_view name, std::int32_t number) {
  const auto bits = static_cast<std::uint32_t>(number);
  // Little-endian, four bytes, matching ReadNumber; for example -1 is written as FF FF FF FF.
  WriteValue(name, reg::kDword,
             {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
              static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)});
}

void RegistryAccessor::WriteFlag(std::string_view name, bool flag) { WriteNumber(name, flag ? 1 : 0); }

bool RegistryAccessor::ProbeKey(std::string_view path) {
  return ProbeKeyPresence(path) == KeyPresence::Readable;
}

KeyPresence RegistryAccessor::ProbeKeyPresence(std::string_view path) {
  std::string_view relative;
  const KeyHandle base = BaseFor(path, &relative);
  // The temporary ScopedKey closes the key at the end of the switch expression. Only access-denied
  // means Unreadable; every other failure code counts as Missing.
  switch (ScopedKey(Backend()).Open(base, relative, reg::kReadNoNotify)) {
    case reg::kSuccess:
      return KeyPresence::Readable;
    case reg::kAccessDenied:
      return KeyPresence::Unreadable;
    default:
      return KeyPresence::Missing;
  }
}

bool RegistryAccessor::RemoveTree(KeyHandle base, std::string_view relative) {
  {
    // Opened as itself: a link has no subkeys of its own, so the deletion
    // removes the link and never descends into the key it names.
    ScopedKey key(Backend());
    KeyInfo info;
    // When the open or the info query fails, the subkey walk is skipped but DeleteKey is still
    // attempted.
    if (key.OpenLink(base, relative, access_) == reg::kSuccess &&
        Backend().QueryKeyInfo(key.Get(), &info) == reg::kSuccess) {
      std::string name;
      // Indices count down from the last, so deleting index i does not shift any index still to be
      // visited. A failed child deletion is ignored here; the parent's DeleteKey then fails
      // because children remain.
      for (std::uint32_t i = info.subkeyCount; i-- > 0;)
        if (Backend().EnumKey(key.Get(), i, &name) == reg::kSuccess) RemoveTree(key.Get(), name);
    }
  }  // closed before its deletion
  // Each recursive call overwrites this field, so after the outermost call it holds the result for
  // the named key itself.
  lastDeleteError_ = Backend().DeleteKey(base, relative, access_);
  return lastDeleteError_ == reg::kSuccess;
}

bool RegistryAccessor::RemoveKey(std::string_view path) {
  const std::string fullPath = FullPathOf(path);
  // Only the key named by path is checked; the subkeys RemoveTree deletes below it are not offered
  // to the guard.
  if (InstalledGuard() && !InstalledGuard()(root_, fullPath))
    throw ProtectedKeyError(root_, fullPath);
  std::string_view relative;
  const KeyHandle base = BaseFor(path, &relative);
  return RemoveTree(base, relative);
}

bool RegistryAccessor::RemoveValue(std::string_view name) {
  if (!openKey_.IsOpen()) return false;
  return Backend().DeleteValue(openKey_.Get(), name) == reg::kSuccess;
}

std::string RootKeyAbbreviation(RootKey root) {
  const RootKeyInfo* info = FindRoot(root);
  return info ? info->rootWord : "";
}

std::string ParentKeyOfLocation(std::string_view text) {
  // For example "HKLM\\Software\\A\\B" has first = 4 and last = 15 and gives "\\Software\\A". The
  // leading backslash is kept, so Open reads the result from the root. Text with one backslash or
  // none gives "".
  const std::size_t first = text.find('\\');
  const std::size_t last = text.rfind('\\');
  if (first == std::string_view::npos || first == last) return "";
  return std::string(text.substr(first, last - first));
}

std::string LastKeyComponent(std::string_view text) {
  const std::size_t last = text.rfind('\\');
  if (last == std::string_view::npos) return std::string(text);
  return std::string(text.substr(last + 1));
}

bool KeyExists(RootKey root, std::string_view keyPath) {
  RegistryAccessor accessor(ReadAccess);
  accessor.SetRoot(root);
  // The accessor's destructor closes the key again before the result is used.
  return accessor.Open(keyPath, false);
}

bool KeyWriteRefused(RootKey root, std::string_view keyPath) {
  RegistryAccessor accessor(reg::kSetValue);
  accessor.SetRoot(root);
  // The first open asks only for permission to set values. When it fails, a read probe tells a
  // missing key, which returns false, from an existing one, which returns true whether it is
  // readable or not.
  if (accessor.Open(keyPath, false)) return false;
  return accessor.ProbeKeyPresence(keyPath) != KeyPresence::Missing;
}

void DeleteRegistryValue(RootKey root, std::string_view keyPath, std::string_view valueName) {
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(root);
  // OpenToDeleteValues fails both for a missing key and for a link. The OpenLink test that follows
  // separates the two cases, so only a key that fails to open even as a link is created.
  if (accessor.OpenToDeleteValues(keyPath)) {
    accessor.RemoveValue(valueName);
  } else if (!accessor.OpenLink(keyPath)) {
    accessor.Open(keyPath, true);  // missing (not a link): made
  }
}

namespace {
void RaiseWhenRefused(std::uint32_t code) {
  if (code != reg::kSuccess) throw SecurityError(TrimmedSystemMessage(code));
}
}  // namespace

void TakeKeyOwnership(RootKey root, std::string_view keyPath) {
  RegistryBackend& backend = Backend();
  // One leading backslash is dropped because the root handle is the base for both opens below.
  if (!keyPath.empty() && keyPath.front() == '\\') keyPath.remove_prefix(1);
  // One open asking for the owner and the access list together is refused on
  // exactly the keys this is for: the privilege grants WRITE_OWNER alone, and
  // only the owner may then read and change the access list.
  {
    KeyHandle opened = 0;
    // A key that cannot be opened for its owner ends the call silently, without raising.
    if (backend.OpenKeyToTakeOwnership(RootHandle(root), keyPath, &opened) != reg::kSuccess)
      return;
    // The inner scope closes the owner handle before the second open.
    const ScopedKey forOwner(backend, opened);
    RaiseWhenRefused(backend.SetOwnerToCurrentUser(forOwner.Get()));
  }
  ScopedKey forAccessList(backend);
  // The second open is of the key itself when it is a link, and in the 64-bit view.
  RaiseWhenRefused(forAccessList.OpenLink(RootHandle(root), keyPath,
                                      reg::kReadControl | reg::kWriteDac | reg::kWow64_64Key));
  RaiseWhenRefused(backend.GrantCurrentUserFullAccess(forAccessList.Get()));
}

void DeleteSubKeyForced(RootKey root, std::string_view parentPath, std::string_view subkeyName) {
  RegistryAccessor accessor(ReadAccess);
  accessor.SetRoot(root);
  // The accessor keeps ReadAccess as its mask, so RemoveKey's opens and deletions request that
  // mask too.
  if (!accessor.Open(parentPath, false)) return;
  // The first attempt. A ProtectedKeyError from the guard passes out of this call, and ownership
  // is never taken for a guarded key.
  if (accessor.RemoveKey(subkeyName)) return;
  TakeKeyOwnership(root, std::string(parentPath) + std::string(subkeyName));
  // Only a retry that failed too is worth a message; its own error names why.
  if (!accessor.RemoveKey(subkeyName))
    Platform::ShowPlainMessage(TrimmedSystemMessage(accessor.LastDeleteError()));
}

}  // namespace qv
