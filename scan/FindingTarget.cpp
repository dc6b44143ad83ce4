/*
 * Decides, before a Fix runs, what a finding's location names (a registry key, a registry value or
 * a file), and asks again after the Fix whether that thing is still there. TargetOf parses the
 * location with FixArgumentsOf: a location without a root word is taken as a file path, and any
 * other location is probed through Platform::Registry() by RegistryTarget. Presence sorts registry
 * result codes into absent, present and unreadable. StillPresent treats only Absent as gone, so a
 * key or value that cannot be read keeps its finding unrepaired.
 */
#include "scan/FindingTarget.h"

#include "platform/Platform.h"
#include "platform/Services.h"
#include "platform/registry/RegistryBackend.h"
#include "platform/registry/ScopedKey.h"
#include "platform/registry/uRegistry.h"
#include "scan/FixArguments.h"
#include "scan/Routines.h"

namespace qv {

namespace {

enum class Presence { Absent, Present, Unreadable };

// Only kFileNotFound means the key or value is gone; any other failure code becomes Unreadable
// rather than Absent.
Presence PresenceOf(std::uint32_t error) {
  if (error == reg::kSuccess) return Presence::Present;
  return error == reg::kFileNotFound ? Presence::Absent : Presence::Unreadable;
}

// Opens the key as the program reads keys; keyPath has a leading backslash.
Presence OpenKey(ScopedKey& key, RootKey root, std::string_view keyPath) {
  while (!keyPath.empty() && keyPath.front() == '\\') keyPath.remove_prefix(1);
  // The key stays open in the caller's ScopedKey, so ValuePresence can query its values through
  // the same handle.
  return PresenceOf(key.Open(RootHandle(root), keyPath, ReadAccess));
}

Presence PresenceOfKey(RootKey root, std::string_view keyPath) {
  ScopedKey key(Platform::Registry());
  return OpenKey(key, root, keyPath);
}

Presence ValuePresence(RootKey root, std::string_view keyPath, std::string_view name) {
  ScopedKey key(Platform::Registry());
  const Presence keyPresence = OpenKey(key, root, keyPath);
  if (keyPresence != Presence::Present) return keyPresence;
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  // A null data buffer asks only for the type and size, so no value data is read; the result code
  // alone decides presence.
  return PresenceOf(Platform::Registry().QueryValue(key.Get(), name, &type, nullptr, &size));
}

FindingTarget KeyTarget(RootKey root, std::string keyPath) {
  return FindingTarget{.kind = FindingTarget::Kind::Key, .root = root, .keyPath = std::move(keyPath)};
}

FindingTarget ValueTarget(RootKey root, std::string keyPath, std::string name) {
  return FindingTarget{.kind = FindingTarget::Kind::Value,
                       .root = root,
                       .keyPath = std::move(keyPath),
                       .valueName = std::move(name)};
}

FindingTarget RegistryTarget(const Finding& finding, RootKey root, const std::string& path) {
  // An empty last name would make the parent the key named.
  const bool namesKey = !path.ends_with('\\');
  // A key that exists but cannot be opened is still taken as the key, because StillPresent must
  // then report it as present.
  if (namesKey && PresenceOfKey(root, path) != Presence::Absent) {
    // The Value column is tried only when it names a value that can actually be read under the
    // key; otherwise the whole key is the target.
    if (!finding.value.empty() && ValuePresence(root, path, finding.value) == Presence::Present)
      return ValueTarget(root, path, finding.value);
    return KeyTarget(root, path);
  }
  // The split at index 0 is skipped because its key part would be empty, which is the root itself.
  // For "\A\B\C" the loop tries key "\A\B" with value "C", then key "\A" with value "B\C", and
  // then stops.
  for (std::size_t slash = path.rfind('\\'); slash != 0 && slash != std::string::npos;
       slash = path.rfind('\\', slash - 1)) {
    const std::string key = path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    // An unreadable candidate is also accepted, so an uncertain target is kept rather than dropped
    // to Nothing.
    if (ValuePresence(root, key, name) != Presence::Absent) return ValueTarget(root, key, name);
  }
  // A Nothing target makes StillPresent return false, so after its Fix such a finding is counted
  // as repaired.
  return FindingTarget{};
}

}  // namespace

FindingTarget TargetOf(const Finding& finding) {
  const std::optional<FixArguments> arguments = FixArgumentsOf(finding.location);
  if (!arguments) {
    // A file that is already gone before the Fix gives Nothing.
    if (!Platform::Files().FileExists(finding.location)) return FindingTarget{};
    return FindingTarget{.kind = FindingTarget::Kind::File, .file = finding.location};
  }
  // FixArguments' keyPath ends with a backslash, so appending the name rebuilds the whole path
  // from the root without the root word.
  return RegistryTarget(finding, arguments->rootKey, arguments->keyPath + arguments->name);
}

bool StillPresent(const FindingTarget& target) {
  switch (target.kind) {
    case FindingTarget::Kind::Nothing: return false;
    case FindingTarget::Kind::Key:
      return PresenceOfKey(target.root, target.keyPath) != Presence::Absent;
    case FindingTarget::Kind::Value:
      return ValuePresence(target.root, target.keyPath, target.valueName) != Presence::Absent;
    case FindingTarget::Kind::File: return Platform::Files().FileExists(target.file);
  }
  // Reached only for a kind outside the listed enumerators; it counts as present so that no repair
  // is claimed.
  return true;
}

}  // namespace qv
