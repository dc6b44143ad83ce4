/*
 * Checks IsProtectedKey against a table of root and path pairs. Each root, each start key listed
 * here and each ancestor of one counts as protected, matched without regard to ASCII case or to
 * leading and trailing backslashes. A key below a start key, a sibling sharing only a name prefix,
 * and an unrelated key do not count.
 */
#include <gtest/gtest.h>

#include "scan/ProtectedKeys.h"

namespace qv {
namespace {

// Run is protected but Runner is not, so a match goes by whole path components.
// SOFTWARE\Classes\CLSID below HKLM is protected like CLSID below HKCR.
TEST(ProtectedKeys, RootsStartKeysAndTheirAncestorsOnly) {
  struct Case {
    RootKey root;
    const char* path;
    bool isProtected;
  } cases[] = {
      {RootKey::LocalMachine, "", true},
      {RootKey::ClassesRoot, "\\", true},
      {RootKey::CurrentUser, "Software", true},
      {RootKey::LocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\", true},
      {RootKey::LocalMachine, "software\\microsoft", true},
      {RootKey::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\Tool", false},
      {RootKey::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Runner", false},
      {RootKey::ClassesRoot, "CLSID", true},
      {RootKey::LocalMachine, "SOFTWARE\\Classes\\CLSID", true},
      {RootKey::LocalMachine, "SOFTWARE\\Classes", true},
      {RootKey::ClassesRoot, "CLSID\\{00000000-0000-0000-0000-000000000001}", false},
      {RootKey::ClassesRoot, ".txt", false},
      {RootKey::CurrentUser, "Software\\Vendor", false},
      {RootKey::LocalMachine, "SYSTEM\\CurrentControlSet\\Services", true},
      {RootKey::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\OldDriver", false},
      {RootKey::Users, "S-1-5-21", false},
  };
  // The root's number and the path are streamed so a failing case names itself.
  for (const Case& c : cases)
    EXPECT_EQ(IsProtectedKey(c.root, c.path), c.isProtected)
        << static_cast<std::uint32_t>(c.root) << " " << c.path;
}

}  // namespace
}  // namespace qv
