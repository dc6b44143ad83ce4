// The repair through the Scan page, one case per way a finding's repair can
// fail: what stays in the registry, which rows stay listed, the closing
// message, and where ownership of a key was taken.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

#include "app/AdministratorRestart.h"
#include "platform/regfile/RegFile.h"
#include "platform/registry/uRegistry.h"
#include "scan/FixArguments.h"
#include "scan/RoutineToolkit.h"
#include "tests/app/ScanWindow.h"
#include "tests/support/MappedTree.h"
#include "tests/support/RecordingElevation.h"
#include "tests/support/RefusingFileSystem.h"
#include "ui/HeadlessApplication.h"

namespace qv {
namespace {

using Names = std::vector<std::string>;

// A cause that makes ScriptedRoutine::Fix throw. Its text, "the repair broke", is expected in the
// summary's error line.
constexpr const char* kBrokenRepair = "Broken repair";
// Routes the finding to DeleteKey on its key path instead of the base repair.
constexpr const char* kParentRepair = "Invalid verb";  // repaired by deleting the parent key
// The undo file the cases expect: the "Backup folder" set in Bench's registry, a folder named from
// the clock Bench sets, and Repair.reg.
constexpr const char* kUndoFile =
    "C:\\Program Files\\Quorvane\\Backup\\12-12-2026  17.30.00\\Repair.reg";

// Reports the findings the test lists; repairs with the base Fix, except a
// finding whose cause is kBrokenRepair, whose Fix raises, and one whose cause
// is kParentRepair, whose Fix deletes the key above it (as COM/ActiveX
// repairs a missing verb program). Before each Fix it runs the test's hook
// with the finding's location.
class ScriptedRoutine : public TCheckRoutine {
 public:
  std::string CategoryName() const override { return "Stand-in"; }
  std::string Description() const override { return "reports what the test lists"; }
  // One row per listed pair, in list order, at high priority with an empty third field. An empty
  // findings list reports nothing.
  void Scan(ListItem& scanRow) override {
    for (const auto& [location, cause] : findings)
      Report(scanRow, location, "", cause, kPriorityHigh);
  }
  void Fix(ListItem& findingRow, const std::string& location, RootKey rootKey,
           const std::string& keyPath, const std::string& name) override {
    // Runs before the cause is checked, so a hook can change the machine just as any finding's
    // repair begins, even one that will throw.
    if (beforeFix) beforeFix(location);
    const std::string& cause = findingRow.SubItem(kCauseSubItem);
    if (cause == kBrokenRepair) throw std::runtime_error("the repair broke");
    // keyPath lacks the location's last name (Present joins them back), so this deletes the key
    // holding that name, not the name itself.
    if (cause == kParentRepair) return DeleteKey(rootKey, keyPath);
    TRoutine::Fix(findingRow, location, rootKey, keyPath, name);
  }

  // Filled by each case before the scan; beforeFix may stay empty.
  std::vector<std::pair<std::string, std::string>> findings;  // location, cause
  std::function<void(const std::string&)> beforeFix;
};

// A machine with the stand-in category, a file system that can refuse the
// undo file, and the Scan page.
class Bench {
 public:
  Bench() {
    RoutineTable table;
    table[RoutineSlot::Software] = MakeRoutine<ScriptedRoutine>;
    RegisterRoutines(table);
    tree_.Locale().SetNow({2026, 12, 12, 17, 30, 0});
    tree_.AddFolder("C:\\Program Files\\Quorvane");
    tree_.LoadReg(R"([HKEY_CURRENT_USER\Software\Quorvane\General]
"Backup folder"="C:\\Program Files\\Quorvane\\Backup"
"Create SRP"=dword:00000000

[HKEY_CURRENT_USER\Software\Quorvane\Custom Scan]
"Stand-in"=dword:00000001

[HKEY_CURRENT_USER\Software\Test\Gone]
"a"="1"

[HKEY_CURRENT_USER\Software\Test\Refused]
"a"="1"

[HKEY_CURRENT_USER\Software\Test\Locked]
"v"="1"

[HKEY_CURRENT_USER\Software\Test\Tree\Sub]
"x"="1"

[HKEY_CURRENT_USER\Software\Test\Values]
"gone"="1"
"kept"="1"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDlls\x]
"y"="1"
)");
  }
  ~Bench() { RegisterRoutines(RoutineTable{}); }

  ScriptedRoutine& Routine() { return *static_cast<ScriptedRoutine*>(FindRoutineByName("Stand-in")); }
  MemoryRegistry& Registry() { return tree_.Registry(); }
  test::RefusingFileSystem& Files() { return files_; }
  const Names& PlainMessages() const { return tree_.Messages(); }
  ScanPage& Page() { return window_.scan; }

  // A key or a value (the last name) at a location.
  bool Present(const std::string& location) {
    // Dereferenced unchecked, so every location a case lists must parse into fix arguments.
    const FixArguments place = *FixArgumentsOf(location);
    // A key at the full path counts first. Otherwise the last name is looked up as a value under
    // keyPath.
    if (KeyExists(place.rootKey, place.keyPath + place.name)) return true;
    RegistryAccessor accessor(ReadAccess);
    accessor.SetRoot(place.rootKey);
    // False when keyPath cannot be opened for reading.
    return accessor.Open(place.keyPath, false) && accessor.HasValue(place.name);
  }
  Names Rows() {
    Names locations;
    // The location column of each remaining row, in list order.
    for (ListItem& row : Page().lvScanResult) locations.push_back(row.SubItem(kLocationSubItem));
    return locations;
  }
  // The refusals of the cases lifted first: the undo file also holds what a
  // refused deletion recorded before it was refused.
  void ImportUndoFile() {
    for (const char* key : {"Software\\Test\\Refused", "Software\\Test\\Locked", "Software\\Test\\Tree"})
      Registry().SetRefusal(RootKey::CurrentUser, key, KeyRefusal{});
    // The undo file's text is imported into the registry. Each case then expects every location in
    // its gone list to be back.
    ImportRegText(Registry(), tree_.ReadFile(kUndoFile), "Repair.reg");
  }

 private:
  // Members are built in this order and destroyed in reverse. files_ wraps the tree's files, and
  // platform_ installs files_ before app_ and window_ exist. The window is therefore destroyed
  // while the platform is still in place.
  test::MappedTree tree_;
  test::RefusingFileSystem files_{tree_.Files()};
  // A lambda called at once copies the current services and swaps in files_, which can refuse
  // writes to the undo file.
  ScopedPlatform platform_{[this] {
    PlatformServices services = Platform::Services();
    services.files = &files_;
    return services;
  }()};
  HeadlessApplication app_;
  test::ScanWindow window_;

 public:
  HeadlessApplication& App() { return app_; }
};

// One expected outcome of a repair run, with each list checked against the registry, the rows or
// the messages.
struct RepairCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> findings;  // location, cause
  std::function<void(Bench&)> arrange;
  Names present;    // still there afterwards
  // Each must be absent after the repair and present again once ImportUndoFile has run.
  Names gone;       // deleted, and back after importing the undo file
  // Also decides whether Repair stays enabled (an empty list disables it).
  Names rowsLeft;
  std::string summary;
  // Key paths under their root where the registry recorded taking ownership.
  Names ownershipTaken;
  // Messages shown outside message boxes, such as "Access is denied".
  Names plainMessages;
};

// Every summary ends with this line. "\r\r" leaves a blank line before it.
const std::string kUndoLine = std::string("\r\rThe undo file is ") + kUndoFile;

TEST(Repair, EachFailureLeavesItsFindingListedAndTheMessageSaysSo) {
  const RepairCase cases[] = {
      {"everything repaired: the message as it always was",
       {{"HKCU\\Software\\Test\\Gone", "Invalid key"},
        {"HKCU\\Software\\Test\\Values\\gone", "Invalid path"}},
       nullptr,
       {"HKCU\\Software\\Test\\Values\\kept"},
       {"HKCU\\Software\\Test\\Gone", "HKCU\\Software\\Test\\Values\\gone"},
       {},
       "2 findings were repaired." + kUndoLine,
       {},
       {}},
      {"a key whose deletion is refused, even after taking ownership",
       {{"HKCU\\Software\\Test\\Refused", "Invalid key"}, {"HKCU\\Software\\Test\\Gone", "Invalid key"}},
       [](Bench& bench) {
         // denyDelete without liftedByOwnership: ownership is taken and recorded, yet the deletion
         // is still refused. The key and its row stay, and "Access is denied" is shown.
         bench.Registry().SetRefusal(RootKey::CurrentUser, "Software\\Test\\Refused",
                                     KeyRefusal{.denyDelete = true});
       },
       {"HKCU\\Software\\Test\\Refused"},
       {"HKCU\\Software\\Test\\Gone"},
       {"HKCU\\Software\\Test\\Refused"},
       "1 finding was repaired, 1 was not.\r\rNot repaired, because it is still there after its "
       "repair:\rStand-in: HKCU\\Software\\Test\\Refused" + kUndoLine,
       {"Software\\Test\\Refused"},
       {"Access is denied"}},
      {"a value whose deletion is refused (silently)",
       {{"HKCU\\Software\\Test\\Locked\\v", "Invalid path"},
        {"HKCU\\Software\\Test\\Values\\gone", "Invalid path"}},
       [](Bench& bench) {
         // denyWrite on Locked makes the value's deletion fail with no message and no ownership
         // taken. Only the presence check after the repair finds it.
         bench.Registry().SetRefusal(RootKey::CurrentUser, "Software\\Test\\Locked",
                                     KeyRefusal{.denyWrite = true});
       },
       {"HKCU\\Software\\Test\\Locked\\v", "HKCU\\Software\\Test\\Values\\kept"},
       {"HKCU\\Software\\Test\\Values\\gone"},
       {"HKCU\\Software\\Test\\Locked\\v"},
       "1 finding was repaired, 1 was not.\r\rNot repaired, because it is still there after its "
       "repair:\rStand-in: HKCU\\Software\\Test\\Locked\\v" + kUndoLine,
       {},
       {}},
      {"a Fix that raises",
       {{"HKCU\\Software\\Test\\Gone", kBrokenRepair},
        {"HKCU\\Software\\Test\\Values\\gone", "Invalid path"}},
       nullptr,
       {"HKCU\\Software\\Test\\Gone"},
       {"HKCU\\Software\\Test\\Values\\gone"},
       {"HKCU\\Software\\Test\\Gone"},
       "1 finding was repaired, 1 was not.\r\rNot repaired because of an error:\rthe repair "
       "broke (1 finding)" + kUndoLine,
       {},
       {}},
      {"the undo file made unwritable mid-repair, before a key whose deletion would be refused",
       {{"HKCU\\Software\\Test\\Values\\gone", "Invalid path"},
        {"HKCU\\Software\\Test\\Tree", "Invalid key"},
        {"HKCU\\Software\\Test\\Gone", "Invalid key"}},
       [](Bench& bench) {
         // Ownership would lift this refusal, but the hook makes the undo file unwritable just
         // before Tree's repair. The run stops there, so Tree, its Sub and the later Gone all
         // remain listed. Only Values\gone, repaired first, is deleted and recoverable.
         bench.Registry().SetRefusal(RootKey::CurrentUser, "Software\\Test\\Tree",
                                     KeyRefusal{.denyDelete = true, .liftedByOwnership = true});
         // Captures the Bench by reference. The Bench outlives the repair that calls the hook.
         bench.Routine().beforeFix = [&bench](const std::string& location) {
           if (location == "HKCU\\Software\\Test\\Tree")
             bench.Files().RefuseWrites(kUndoFile, file_error::kSharingViolation);
         };
       },
       {"HKCU\\Software\\Test\\Tree", "HKCU\\Software\\Test\\Tree\\Sub",
        "HKCU\\Software\\Test\\Gone"},
       {"HKCU\\Software\\Test\\Values\\gone"},
       {"HKCU\\Software\\Test\\Tree", "HKCU\\Software\\Test\\Gone"},
       std::string("1 finding was repaired, 2 were not.\r\rThe repair stopped at Stand-in: "
                   "HKCU\\Software\\Test\\Tree:\rThe undo file \"") +
           kUndoFile +
           "\" cannot be written. The process cannot access the file because it is being "
           "used by another process.\rNothing was deleted that the undo file does not bring "
           "back." + kUndoLine,
       {},
       {}},
      {"a repair that would delete a key that a whole category stands on",
       {{"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls\\x", kParentRepair},
        {"HKCU\\Software\\Test\\Gone", "Invalid key"}},
       nullptr,
       {"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls",
        "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls\\x"},
       {"HKCU\\Software\\Test\\Gone"},
       {"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls\\x"},
       "1 finding was repaired, 1 was not.\r\rNot repaired, because the repair would delete a "
       "key that a whole category stands on:\rStand-in: "
       "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls\\x" + kUndoLine,
       {},
       {}},
  };
  // A fresh Bench for each case, so refusals, hooks and registry changes do not carry over.
  for (const RepairCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bench bench;
    bench.Routine().findings = c.findings;
    if (c.arrange) c.arrange(bench);
    // The scan fills the rows. Its message boxes are cleared so that the one box counted is the
    // repair's summary.
    bench.Page().BuildCategoryList();
    bench.Page().btnStartScanClick();
    bench.App().ClearMessageBoxes();
    bench.Page().btnRepairClick();

    for (const std::string& location : c.present) EXPECT_TRUE(bench.Present(location)) << location;
    for (const std::string& location : c.gone) EXPECT_FALSE(bench.Present(location)) << location;
    EXPECT_EQ(bench.Rows(), c.rowsLeft);
    ASSERT_EQ(bench.App().MessageBoxes().size(), 1u);
    EXPECT_EQ(bench.App().MessageBoxes()[0].text, c.summary);
    EXPECT_EQ(bench.Registry().OwnershipTaken(), c.ownershipTaken);
    EXPECT_EQ(bench.PlainMessages(), c.plainMessages);
    // Repair stays enabled only while rows remain.
    EXPECT_EQ(bench.Page().btnRepair.Enabled(), !c.rowsLeft.empty());

    // Refusals are lifted first; otherwise the import could not write the refused keys back.
    bench.ImportUndoFile();
    // Proves that each deleted item was recorded in the undo file before it was deleted.
    for (const std::string& location : c.gone) EXPECT_TRUE(bench.Present(location)) << location;
  }
}

// Access denied under HKLM offers a restart as administrator on the Scan
// page; a refusal that more rights would not lift (a key of the user's own)
// and a Fix that raises offer nothing.
TEST(Repair, OnlyAMachineKeyThatCannotBeWrittenOffersARestartAsAdministrator) {
  struct Case {
    const char* name;
    std::string location;
    std::string cause;
    bool offered;
  } cases[] = {
      {"a machine key, read-only to this user", "HKLM\\SOFTWARE\\Test\\Machine", "Invalid key", true},
      {"a key of the user's own whose deletion is refused", "HKCU\\Software\\Test\\Refused", "Invalid key",
       false},
      {"a Fix that raises", "HKCU\\Software\\Test\\Gone", kBrokenRepair, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench bench;
    // Creates the machine key before the refusals below make it read-only.
    ImportRegText(bench.Registry(), "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\Machine]\n",
                  "machine.reg");
    // As a user without administrator rights sees the machine's keys.
    for (const char* key : {"SOFTWARE\\Test", "SOFTWARE\\Test\\Machine"})
      bench.Registry().SetRefusal(RootKey::LocalMachine, key, KeyRefusal::ReadOnly());
    // A refusal under HKCU, which more rights would not lift, so no restart should be offered.
    bench.Registry().SetRefusal(RootKey::CurrentUser, "Software\\Test\\Refused", KeyRefusal{.denyDelete = true});
    // Records restart requests instead of restarting. It is declared after bench, so its
    // ScopedPlatform ends first and bench's files stay installed underneath.
    test::RecordingElevation elevation;
    PlatformServices services = Platform::Services();
    services.elevation = &elevation;
    ScopedPlatform platform(services);
    bench.Routine().findings = {{c.location, c.cause}};
    bench.Page().BuildCategoryList();
    bench.Page().btnStartScanClick();
    bench.App().ClearMessageBoxes();
    // Answers Yes to any yes/no question, so an offered restart is always accepted.
    bench.App().SetDefaultYesNo(MessageAnswer::Yes);
    bench.Page().btnRepairClick();

    // In every case the finding survives the repair.
    EXPECT_TRUE(bench.Present(c.location));
    ASSERT_EQ(bench.App().MessageBoxes().size(), 1u);
    const std::string& text = bench.App().MessageBoxes()[0].text;
    EXPECT_EQ(text.find(kRestartAsAdministrator) != std::string::npos, c.offered) << text;
    // An accepted restart asks to reopen on the Scan page, and the application ends.
    EXPECT_EQ(elevation.restarts, c.offered ? Names{"/Page=Scan"} : Names{});
    EXPECT_EQ(bench.App().Terminated(), c.offered);
  }
}

}  // namespace
}  // namespace qv
