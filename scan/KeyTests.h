#pragma once
// Tests on registry keys shared by the check routines. The routines' own key
// tests and deletions (TRoutine::DeleteKey, TRoutine::IsKeyEmpty, ...) are
// static members of TRoutine, declared in scan/Routines.h and defined in
// KeyTests.cpp beside these.
#include <string>
#include <string_view>

#include "platform/registry/RegistryTypes.h"

namespace qv {

class RegistryAccessor;

// True for a text that starts with "{" and ends with "}"; the inside is not
// examined, so "{}" is a GUID string and "{" alone is not.
bool IsGuidString(std::string_view text);

std::string TrimTrailingBackslashes(std::string_view text);

// Whether the key at path, or any key below it, holds data: a named value,
// more than one value, or an unnamed value that is not an empty text and not
// zero bytes long. A key of the tree that cannot be opened counts as holding
// data, so a key whose content cannot be read is never taken for empty.
// path must begin with a backslash: the subkeys are opened by path from the
// root on the same accessor.
bool KeyTreeHasData(RegistryAccessor& accessor, std::string_view path);

// True when the key opens, has no subkeys and no values other than the
// unnamed one (whatever that holds). A key that cannot be opened is not empty.
bool IsLeafKeyEmpty(RootKey rootKey, std::string_view keyPath);

}  // namespace qv
