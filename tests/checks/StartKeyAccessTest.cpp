// Which start keys a routine still walks when the key is read-only: a key
// whose access list grants KEY_READ and nothing more, as every machine key is
// for a user without administrator rights. A routine that opens its start key
// asking for write rights (FullAccess, or the default KEY_ALL_ACCESS) is
// refused and reports nothing there; one that asks for ReadAccess walks it.
// Each row holds one broken entry below its start key; the routine runs once
// on the plain key (it must report the entry) and once on the read-only key.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "checks/rActiveX.h"
#include "checks/rAppEvents.h"
#include "checks/rAppPath.h"
#include "checks/rFileExtensions.h"
#include "checks/rFirewall.h"
#include "checks/rFontPath.h"
#include "checks/rHelpPath.h"
#include "checks/rMRU.h"
#include "checks/rMUI.h"
#include "checks/rProgramShortcuts.h"
#include "checks/rSharedDLLs.h"
#include "checks/rSharedFolders.h"
#include "checks/rShellExtensions.h"
#include "checks/rSoftware.h"
#include "checks/rStartMenu.h"
#include "checks/rStartupPrograms.h"
#include "checks/rUninstall.h"
#include "checks/rWindowsService.h"
#include "platform/registry/uRegistry.h"
#include "tests/support/CheckFixture.h"
#include "tests/support/ShellLinkWriter.h"

namespace qv {
namespace {

// Short names for the three roots the rows use; RootKeyAbbreviation turns each into the prefix
// that findings carry, such as HKCR.
constexpr RootKey HKCR = RootKey::ClassesRoot;
constexpr RootKey HKCU = RootKey::CurrentUser;
constexpr RootKey HKLM = RootKey::LocalMachine;

// One row: a routine, the root and start key it opens, the .reg text that plants a single broken
// entry there, and whether the routine must still report that entry when the key is read-only.
struct StartKeyCase {
  RoutineFactory routine;
  RootKey root;
  const char* startKey;  // "" for the root itself
  const char* reg;       // one broken entry in or below the start key
  // True when the routine opens this start key for reading only, so its read-only scan must equal
  // its plain scan.
  bool walksReadOnly;
  const char* findingsBelow = nullptr;  // when findings name no place below the key
};

// Keeps, in report order, the locations of findings at the start key itself or beneath it, so that
// findings a routine makes elsewhere do not count.
std::vector<std::string> FindingsBelow(test::CheckFixture& bench, const StartKeyCase& c) {
  const std::string key = RootKeyAbbreviation(c.root) + c.startKey;
  // For HKLM with \Software the key is HKLM\Software and the prefix is HKLM\Software\, which
  // matches HKLM\Software\Gone Vendor but not a sibling such as HKLM\SoftwareX. A row's
  // findingsBelow replaces only the prefix; an exact key match still counts.
  const std::string prefix = c.findingsBelow != nullptr ? c.findingsBelow : key + "\\";
  std::vector<std::string> below;
  for (const Finding& finding : bench.Findings())
    if (finding.location == key || finding.location.compare(0, prefix.size(), prefix) == 0)
      below.push_back(finding.location);
  return below;
}

// Runs the row's routine once on a fresh fixture and returns the locations under its start key.
// With readOnly, the start key is first restricted so that only reading is granted.
std::vector<std::string> ScanWith(const StartKeyCase& c, bool readOnly) {
  test::CheckFixture bench;
  bench.LoadReg(c.reg);
  // Program Shortcuts walks the folders its settings key names.
  bench.Tree().AddFile("C:\\Links\\Gone.lnk", test::LinkToPath("C:\\Apps\\gone.exe"));
  if (readOnly) {
    // The refusal must take hold, or the read-only run would test nothing.
    EXPECT_TRUE(bench.Registry().SetRefusal(c.root, c.startKey, KeyRefusal::ReadOnly())) << c.startKey;
    // An open asking for write rights must now fail, which proves the key refuses writers before
    // the routine is judged on it.
    RegistryAccessor writer(FullAccess);
    writer.SetRoot(c.root);
    EXPECT_FALSE(writer.Open(c.startKey, false)) << "not read-only: " << c.startKey;
  }
  // Each scan starts from a new routine object made by the row's factory.
  const std::unique_ptr<TRoutine> routine = c.routine();
  bench.Scan(*routine);
  return FindingsBelow(bench, c);
}

TEST(StartKeyAccess, ARoutineWalksAReadOnlyStartKeyOnlyWhenItOpensItForReading) {
  // One or two rows per routine; ActiveX, File Extensions and Help Path each appear with two start
  // keys. Rows marked true are the ones expected to open their start key for reading.
  const StartKeyCase cases[] = {
      {MakeRoutine<TRoutineSharedDLLs>, HKLM, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls",
       R"reg([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDlls]
"C:\\Gone\\a.dll"=dword:00000001
)reg", false},
      {MakeRoutine<TRoutineAppEvents>, HKCU, "\\AppEvents\\Schemes\\Apps",
       R"reg([HKEY_CURRENT_USER\AppEvents\Schemes\Apps\App\Event\.Current]
@="C:\\Gone\\a.wav"
)reg", false},
      {MakeRoutine<TRoutineAppPath>, HKLM, "\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths",
       R"reg([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\App Paths\gone.exe]
@="C:\\Gone\\gone.exe"
)reg", false},
      {MakeRoutine<TRoutineActiveX>, HKCR, "",
       R"reg([HKEY_CLASSES_ROOT\Gone.Prog\DefaultIcon]
@="C:\\Gone\\gone.ico"
)reg", true},
      {MakeRoutine<TRoutineActiveX>, HKCR, "\\CLSID",
       R"reg([HKEY_CLASSES_ROOT\CLSID\{11111111-0000-0000-0000-000000000001}\InprocServer32]
@="C:\\Gone\\a.dll"
)reg", true},
      {MakeRoutine<TRoutineFileExtensions>, HKCU,
       "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts",
       R"reg([HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.zz\OpenWithProgids]
"Gone.Class"=hex(0):
)reg", false},
      {MakeRoutine<TRoutineFileExtensions>, HKCR, "",
       R"reg([HKEY_CLASSES_ROOT\.zz]
@="Gone.Class"
)reg", false},
      {MakeRoutine<TRoutineFontPath>, HKLM, "\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts",
       R"reg([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Fonts]
"Gone (TrueType)"="C:\\Gone\\gone.ttf"
)reg", false},
      {MakeRoutine<TRoutineHelpPath>, HKLM, "\\SOFTWARE\\Microsoft\\Windows\\Help",
       R"reg([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\Help]
"a.hlp"="C:\\Gone"
)reg", false},
      {MakeRoutine<TRoutineHelpPath>, HKCR, "\\TypeLib",
       R"reg([HKEY_CLASSES_ROOT\TypeLib\{A}\1.0\HELPDIR]
@="C:\\Gone"
)reg", true},
      {MakeRoutine<TRoutineMRU>, HKCU, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU",
       R"reg([HKEY_CURRENT_USER\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\RunMRU]
"a"="C:\\Gone\\gone.exe\\1"
)reg", false},
      {MakeRoutine<TRoutineSharedFolders>, HKLM, "\\SYSTEM\\CurrentControlSet\\Services\\lanmanserver\\Shares",
       R"reg([HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\lanmanserver\Shares]
"Q:"=hex(7):00,00
)reg", true},
      {MakeRoutine<TRoutineShellExtensions>, HKLM,
       "\\Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved",
       R"reg([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Shell Extensions\Approved]
"{A}"="Gone"
[HKEY_CLASSES_ROOT\CLSID\{A}\InprocServer32]
@="C:\\Gone\\a.dll"
)reg", false},
      // Its walk is over files; the key only says which folders to search,
      // and a finding's location is the shortcut file.
      {MakeRoutine<TRoutineProgramShortcuts>, HKCU, "\\Software\\Quorvane\\Shortcut",
       R"reg([HKEY_CURRENT_USER\Software\Quorvane\Shortcut]
"C:\\Links"=dword:00000001
)reg", true, "C:\\Links\\"},
      {MakeRoutine<TRoutineStartMenu>, HKCU,
       "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu\\Programs",
       R"reg([HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\MenuOrder\Start Menu\Programs\Gone]
)reg", false},
      {MakeRoutine<TRoutineStartupPrograms>, HKLM, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
       R"reg([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Run]
"Gone"="C:\\Gone\\gone.exe"
)reg", false},
      {MakeRoutine<TRoutineUninstall>, HKLM, "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
       R"reg([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Gone]
"UninstallString"="C:\\Gone\\uninstall.exe"
)reg", false},
      {MakeRoutine<TRoutineMUI>, HKCU,
       "\\Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\Shell\\MuiCache",
       R"reg([HKEY_CURRENT_USER\Software\Classes\Local Settings\Software\Microsoft\Windows\Shell\MuiCache]
"C:\\Gone\\gone.exe.FriendlyAppName"="Gone"
)reg", false},
      {MakeRoutine<TRoutineSoftware>, HKLM, "\\Software",
       R"reg([HKEY_LOCAL_MACHINE\Software\Gone Vendor]
)reg", false},
      {MakeRoutine<TRoutineWindowsService>, HKLM, "\\System\\CurrentControlSet\\Services",
       R"reg([HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\GoneSvc]
"Type"=dword:00000010
"ImagePath"="C:\\Gone\\gone.exe"
)reg", false},
      {MakeRoutine<TRoutineFirewall>, HKLM,
       "\\System\\CurrentControlSet\\services\\SharedAccess\\Parameters\\FirewallPolicy\\FirewallRules",
       R"reg([HKEY_LOCAL_MACHINE\System\CurrentControlSet\services\SharedAccess\Parameters\FirewallPolicy\FirewallRules]
"{Gone}"="v2.10|App=C:\\Gone\\gone.exe|"
)reg", false},
  };
  for (const StartKeyCase& c : cases) {
    // A label naming the routine's category and start key, used in every failure message for the
    // row.
    const std::string name = c.routine()->CategoryName() + " " + RootKeyAbbreviation(c.root) + c.startKey;
    const std::vector<std::string> plain = ScanWith(c, false);
    // Without a finding on the plain key, an empty read-only result would pass for a refusal, so
    // the row's own fixture is checked first.
    ASSERT_FALSE(plain.empty()) << name << ": the fixture reports nothing";
    const std::vector<std::string> readOnly = ScanWith(c, true);
    // A routine refused its start key must report nothing under it, not part of a walk. One that
    // reads the key must report exactly the same locations, in the same order.
    EXPECT_EQ(readOnly, c.walksReadOnly ? plain : std::vector<std::string>{})
        << name << (c.walksReadOnly ? " walks" : " is refused") << " a read-only start key";
  }
}

}  // namespace
}  // namespace qv
