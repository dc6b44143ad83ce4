#pragma once
// Keys a repair never deletes: the roots, every key a check routine walks as
// one of its fixed start keys, and every ancestor of one. Deleting such a key
// would take far more than the finding it was meant for.
#include <string_view>

#include "platform/registry/RegistryTypes.h"

namespace qv {

// path: from the root, with or without leading and trailing backslashes.
// Names compare without regard to case; HKEY_CLASSES_ROOT and
// HKLM\SOFTWARE\Classes are the same keys.
bool IsProtectedKey(RootKey root, std::string_view path);

}  // namespace qv
