#pragma once
// What a finding names, so that a repair can tell whether its Fix removed it:
// a registry key, a registry value (whose name may hold backslashes, as file
// paths do) or a file. The finding's location alone does not say which, so
// it is decided from what exists before the Fix, and asked again after it.
#include <string>

#include "platform/registry/RegistryTypes.h"

namespace qv {

struct Finding;

struct FindingTarget {
  enum class Kind { Nothing, Key, Value, File };
  Kind kind = Kind::Nothing;
  RootKey root = RootKey::CurrentUser;
  std::string keyPath;    // from the root, with a leading backslash
  std::string valueName;  // for a value
  std::string file;       // for a file
};

// In this order: the key the location names, or the value of that key the
// finding's Value column names (the MUI cache lists a key and one of its
// values); else the value that some split of the location into key and name
// gives, trying the last backslash first; a location without a root word
// names a file. Nothing when none of these exists.
FindingTarget TargetOf(const Finding& finding);

// Whether the target is there still. A key that exists but cannot be opened
// (or whose values cannot be read) counts as there: only a deletion that was
// seen to happen repairs a finding.
bool StillPresent(const FindingTarget& target);

}  // namespace qv
