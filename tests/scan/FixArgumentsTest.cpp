/*
 * Checks how FixArgumentsOf splits a location into a root key, a key path that ends in a
 * backslash, and a final name. Only the exact upper-case short root words shown here are accepted;
 * anything else gives no arguments.
 */
#include <gtest/gtest.h>

#include "scan/FixArguments.h"

namespace qv {
namespace {

TEST(FixArguments, DerivedFromTheLocation) {
  struct Case {
    const char* location;
    RootKey root;
    const char* keyPath;
    const char* name;
  } cases[] = {
      {"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\Tool", RootKey::LocalMachine,
       "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\", "Tool"},
      {"HKCR\\.xyz", RootKey::ClassesRoot, "\\", ".xyz"},
      {"HKUS\\S-1-5\\Software\\", RootKey::Users, "\\S-1-5\\Software\\", ""},
      {"HKCU\\Software\\SharedDlls\\C:\\x.dll", RootKey::CurrentUser,
       "\\Software\\SharedDlls\\C:\\", "x.dll"},
  };
  for (const Case& c : cases) {
    const auto arguments = FixArgumentsOf(c.location);
    ASSERT_TRUE(arguments) << c.location;
    EXPECT_EQ(arguments->rootKey, c.root) << c.location;
    EXPECT_EQ(arguments->keyPath, c.keyPath) << c.location;
    EXPECT_EQ(arguments->name, c.name) << c.location;
  }
}

TEST(FixArguments, UnknownOrMissingRootWordGivesNothing) {
  // Lower case, the HKU and full HKEY_ forms, an empty text and a root word with no backslash
  // after it all give no arguments.
  for (const char* location : {"", "HKLM", "hklm\\Software", "HKU\\S-1-5", "HKEY_LOCAL_MACHINE\\X"})
    EXPECT_FALSE(FixArgumentsOf(location)) << location;
}

}  // namespace
}  // namespace qv
