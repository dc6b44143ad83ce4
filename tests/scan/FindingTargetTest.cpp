// What a finding names, decided before its Fix and asked again after it.
#include "scan/FindingTarget.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/registry/uRegistry.h"
#include "scan/RoutineToolkit.h"
#include "scan/Routines.h"
#include "tests/support/MappedTree.h"

namespace qv {
namespace {

TEST(FindingTarget, GoneOnlyWhenWhatTheFindingNamesIsGone) {
  test::MappedTree tree;
  tree.LoadReg(R"([HKEY_CURRENT_USER\Software\Test\Key]
"a"="1"

[HKEY_CURRENT_USER\Software\Test\MuiCache]
"C:\\Gone\\old.exe.FriendlyAppName"="Old"
"C:\\Apps\\new.exe.FriendlyAppName"="New"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDlls]
"C:\\Gone\\x.dll"=dword:00000001

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Installer\Folders]
"C:\\Gone\\Suite\\"=""

[HKEY_CURRENT_USER\Software\Test\Unreadable]
"a"="1"
)");
  // The shortcut file gives the file case below something real to delete.
  tree.AddFile("C:\\Apps\\Gone.lnk");
  // Reads of this key are refused, so its cases test what an unreadable key counts as.
  tree.Registry().SetRefusal(RootKey::CurrentUser, "Software\\Test\\Unreadable",
                             KeyRefusal::Unreadable());
  // These key paths have no root word, as the deletion calls expect; the cases' locations add HKCU
  // or HKLM in front.
  const std::string mui = "\\Software\\Test\\MuiCache";
  const std::string sharedDlls = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls";
  const std::string folders = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\Folders";
  struct Case {
    const char* what;
    std::string location, value;
    std::function<void()> between;  // what the Fix did
    bool stillPresent;
  };
  // All cases share one tree and run in order, so each deletion stays in place for the cases after
  // it; the key that is left is checked before the case that deletes it.
  const Case cases[] = {
      {"a key, left", "HKCU\\Software\\Test\\Key", "", [] {}, true},
      {"a key, deleted", "HKCU\\Software\\Test\\Key", "C:\\Gone\\tool.exe",
       [] { DeleteKey(RootKey::CurrentUser, "\\Software\\Test\\Key"); }, false},
      {"a key's value named by the Value column, deleted (the key stays)",
       "HKCU\\Software\\Test\\MuiCache", "C:\\Gone\\old.exe.FriendlyAppName",
       [&] { DeleteRegistryValue(RootKey::CurrentUser, mui, "C:\\Gone\\old.exe.FriendlyAppName"); },
       false},
      {"a key's value named by the Value column, left", "HKCU\\Software\\Test\\MuiCache",
       "C:\\Apps\\new.exe.FriendlyAppName", [] {}, true},
      {"a value whose name holds backslashes, left", "HKLM" + sharedDlls + "\\C:\\Gone\\x.dll",
       "", [] {}, true},
      {"a value whose name holds backslashes, deleted",
       "HKLM" + sharedDlls + "\\C:\\Gone\\x.dll", "c:\\gone\\x.dll",
       [&] { DeleteRegistryValue(RootKey::LocalMachine, sharedDlls, "C:\\Gone\\x.dll"); }, false},
      {"a value whose name ends with a backslash, left", "HKLM" + folders + "\\C:\\Gone\\Suite\\",
       "C:\\Gone\\Suite\\", [] {}, true},
      {"a value whose name ends with a backslash, deleted",
       "HKLM" + folders + "\\C:\\Gone\\Suite\\", "C:\\Gone\\Suite\\",
       [&] { DeleteRegistryValue(RootKey::LocalMachine, folders, "C:\\Gone\\Suite\\"); }, false},
      {"a key that cannot be read counts as there", "HKCU\\Software\\Test\\Unreadable", "",
       [] {}, true},
      {"a value in a key that cannot be read counts as there",
       "HKCU\\Software\\Test\\Unreadable\\a", "", [] {}, true},
      {"a file, deleted", "C:\\Apps\\Gone.lnk", "",
       [] { Platform::Files().RemoveFile("C:\\Apps\\Gone.lnk"); }, false},
      {"nothing there before the Fix", "HKCU\\Software\\Test\\Never\\v", "", [] {}, false},
  };
  // The target is fixed from the tree as it stands before between runs, the way a finding is
  // decided before its Fix; StillPresent then looks again after the change.
  for (const Case& c : cases) {
    const Finding finding{.location = c.location, .value = c.value};
    const FindingTarget target = TargetOf(finding);
    c.between();
    EXPECT_EQ(StillPresent(target), c.stillPresent) << c.what;
  }
}

}  // namespace
}  // namespace qv
