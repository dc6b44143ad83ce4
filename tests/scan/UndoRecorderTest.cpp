/*
 * Checks that UndoRecorder, installed as the platform registry in front of the mapped tree's
 * registry, writes a .reg undo file that brings back exactly what a repair deletes. The fixture
 * loads a UTF-16 .reg text. Snapshot exports whichever of three keys still exist, so the state
 * before deletion can be compared with the state after importing the undo file. The tests cover a
 * link key, an undo file that cannot be written or rewritten, a key that cannot be read, and
 * deleting nothing. Each test installs the recorder through a ScopedPlatform that restores the
 * earlier services when it ends.
 */
#include <gtest/gtest.h>

#include "platform/regfile/RegFile.h"
#include "platform/text/TextEncoding.h"
#include "platform/registry/uRegistry.h"
#include "scan/RoutineToolkit.h"
#include "scan/Routines.h"
#include "scan/UndoRecorder.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/MappedTree.h"

namespace qv {
namespace {

// Gives UTF-16 little-endian bytes, low byte first, for a BOM-prefixed import and for searching
// the undo file's text.
std::string Utf16Bytes(const std::string& text) {
  std::string bytes;
  for (char16_t c : Utf8ToUtf16(text)) bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  return bytes;
}

// The keys the deletions touch; Snapshot exports those that still exist.
const char* const kTree[] = {"HKEY_CURRENT_USER\\Software\\Vendor",
                             "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
                             "HKEY_CLASSES_ROOT\\.orphan"};

class UndoRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Load(R"(Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Vendor]
"Name"="Vendor"

[HKEY_CURRENT_USER\Software\Vendor\App]
@="default"
"Bin"=hex:01,02,03

[HKEY_CURRENT_USER\Software\Vendor\App\Deep]
"Count"=dword:00000007

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Run]
"Keep"="C:\\keep.exe"
"Tool"="C:\\gone\\tool.exe /min"

[HKEY_CLASSES_ROOT\.orphan]
@="orphan_file"
)");
    tree_.AddFolder("C:\\Backup\\Point");
  }
  void Load(const std::string& text) {
    // "\xFF\xFE" is the UTF-16 little-endian byte order mark, so the fixture is read as UTF-16.
    ImportRegText(tree_.Registry(), "\xFF\xFE" + Utf16Bytes(text), "fixture.reg");
  }
  std::string Snapshot() {
    std::vector<std::string> keys;
    for (const char* key : kTree) {
      RootKey root;
      std::string_view path;
      ParseRegKeyName(key, &root, &path);
      // KeyExists takes the path with a leading backslash. A deleted key drops out of the export,
      // so any deletion changes the snapshot.
      if (KeyExists(root, "\\" + std::string(path))) keys.emplace_back(key);
    }
    return ExportRegText(tree_.Registry(), keys);
  }
  // Deletes as the repair's Fix operations do, through the recorder.
  void DeleteThroughRecorder(UndoRecorder& recorder) {
    PlatformServices services = Platform::Services();
    services.registry = &recorder;
    ScopedPlatform platform(services);
    RegistryAccessor accessor(FullAccess);
    // The accessor's default root is the current user, as the later KeyExists checks show.
    accessor.RemoveKey("\\Software\\Vendor\\App");
    DeleteRegistryValue(RootKey::LocalMachine,
                        "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "Tool");
    // .orphan lives under the classes root, so the root is switched before that removal.
    accessor.SetRoot(RootKey::ClassesRoot);
    accessor.RemoveKey("\\.orphan");
  }

  test::MappedTree tree_;
};

TEST_F(UndoRecorderTest, UndoFileBringsBackExactlyWhatWasDeleted) {
  const std::string before = Snapshot();
  UndoRecorder recorder(tree_.Registry(), "C:\\Backup\\Point\\Repair.reg");
  // The file is written before any deletion; with nothing recorded, it holds only the header.
  ASSERT_TRUE(recorder.WriteUndoFile());
  DeleteThroughRecorder(recorder);
  EXPECT_FALSE(recorder.Failed());
  EXPECT_FALSE(KeyExists(RootKey::CurrentUser, "\\Software\\Vendor\\App"));
  // Only App and its subtree went; its parent Vendor stays.
  EXPECT_TRUE(KeyExists(RootKey::CurrentUser, "\\Software\\Vendor"));
  EXPECT_NE(Snapshot(), before);

  const std::string undo = tree_.ReadFile("C:\\Backup\\Point\\Repair.reg");
  // Importing the undo file restores the snapshot exactly.
  ImportRegText(tree_.Registry(), undo, "Repair.reg");
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(undo.find(Utf16Bytes("Keep")), std::string::npos)
      << "values that stay are not in the undo file";
}

// The repair deleting a key that holds a link (a user's key naming a
// machine key) removes the link itself, records the link as it is, and
// leaves the machine key alone.
TEST_F(UndoRecorderTest, ALinkGoesItselfAndTheKeyItNamesStays) {
  // A link under Deep, named Run, points to the machine's Run key.
  ASSERT_EQ(tree_.Registry().CreateLinkKey(
                RootHandle(RootKey::CurrentUser), "Software\\Vendor\\App\\Deep\\Run",
                "\\REGISTRY\\MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"),
            reg::kSuccess);
  const std::vector<std::string> machineKey = {
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"};
  const std::string machineBefore = ExportRegText(tree_.Registry(), machineKey);
  UndoRecorder recorder(tree_.Registry(), "C:\\Backup\\Point\\Repair.reg");
  ASSERT_TRUE(recorder.WriteUndoFile());
  {
    PlatformServices services = Platform::Services();
    services.registry = &recorder;
    ScopedPlatform platform(services);
    // Deleting App deletes Deep and the link inside it, but not what the link names.
    DeleteKey(RootKey::CurrentUser, "\\Software\\Vendor\\App");
  }
  EXPECT_FALSE(KeyExists(RootKey::CurrentUser, "\\Software\\Vendor\\App"));
  EXPECT_EQ(ExportRegText(tree_.Registry(), machineKey), machineBefore);
  // The link was deleted without taking ownership of any key.
  EXPECT_TRUE(tree_.Registry().OwnershipTaken().empty());
  const std::string undo = tree_.ReadFile("C:\\Backup\\Point\\Repair.reg");
  // The link is recorded as its own SymbolicLinkValue rather than as the content it points to.
  EXPECT_NE(undo.find(Utf16Bytes("SymbolicLinkValue")), std::string::npos);
  EXPECT_EQ(undo.find(Utf16Bytes("Tool")), std::string::npos)
      << "the values of the key the link names are not recorded";
}

// A deletion whose undo cannot be written raises its own error, naming the
// file and the system's reason, before anything goes: no caller can take it
// for a refused deletion and force it by taking ownership of the key.
TEST_F(UndoRecorderTest, DeletionWhoseUndoCannotBeWrittenRaisesAndDeletesNothing) {
  const std::string before = Snapshot();
  const std::size_t handles = tree_.Registry().OpenHandleCount();
  // The drive is not mapped, so the undo file cannot be created.
  UndoRecorder recorder(tree_.Registry(), "Z:\\Nowhere\\Repair.reg");
  EXPECT_FALSE(recorder.WriteUndoFile());
  EXPECT_EQ(recorder.WriteError(), file_error::kPathNotFound);

  PlatformServices services = Platform::Services();
  services.registry = &recorder;
  ScopedPlatform platform(services);
  // A forced subkey deletion, a value deletion and a key deletion each have to write the undo file
  // first.
  const std::function<void()> deletions[] = {
      [] { DeleteSubKeyForced(RootKey::CurrentUser, "\\Software\\Vendor\\", "App"); },
      [] {
        DeleteRegistryValue(RootKey::LocalMachine,
                            "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "Tool");
      },
      [] { DeleteKey(RootKey::ClassesRoot, "\\.orphan"); },
  };
  for (const auto& deletion : deletions) {
    try {
      deletion();
      ADD_FAILURE() << "the deletion went ahead without its undo";
    } catch (const UndoFileError& error) {
      EXPECT_EQ(error.File(), "Z:\\Nowhere\\Repair.reg");
      EXPECT_STREQ(error.what(),
                   "The undo file \"Z:\\Nowhere\\Repair.reg\" cannot be written. "
                   "The system cannot find the path specified.");
    }
  }
  EXPECT_TRUE(recorder.Failed());
  EXPECT_EQ(Snapshot(), before) << "nothing deleted";
  EXPECT_TRUE(tree_.Registry().OwnershipTaken().empty());
  // Even on the error path, every key handle opened for the deletion is closed again.
  EXPECT_EQ(tree_.Registry().OpenHandleCount(), handles) << "every key closed on the way out";
  EXPECT_TRUE(tree_.Messages().empty()) << "no message of a refused deletion";
}

// The undo file is written again at every deletion; a rewrite that fails
// half-way (a full disk) must not lose the record of what already went.
TEST_F(UndoRecorderTest, AnUndoFileThatCannotBeRewrittenStillHoldsWhatWentBefore) {
  const std::string before = Snapshot();
  const std::string file = "C:\\Backup\\Point\\Repair.reg";
  // WriteUndoFile is not called here; the first deletion writes the file itself.
  UndoRecorder recorder(tree_.Registry(), file);
  PlatformServices services = Platform::Services();
  services.registry = &recorder;
  ScopedPlatform platform(services);
  RegistryAccessor accessor(FullAccess);
  ASSERT_TRUE(accessor.RemoveKey("\\Software\\Vendor\\App"));
  // The file as recorded after the first deletion, holding App and its subtree.
  const std::string recorded = tree_.ReadFile(file);
  {
    // Limits file writes to half the recorded size, so the rewrite for the next deletion fails as
    // a full disk would, and the value is not deleted.
    test::FileSizeLimit limit(recorded.size() / 2);
    EXPECT_THROW(DeleteRegistryValue(RootKey::LocalMachine,
                                     "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "Tool"),
                 UndoFileError);
  }
  // The failed rewrite leaves the earlier record whole.
  EXPECT_EQ(tree_.ReadFile(file), recorded);
  // No second file is left in the folder after the failed rewrite.
  EXPECT_EQ(tree_.Files().ListDirectory("C:\\Backup\\Point").size(), 1u);
  // Importing what was recorded brings App back; the Tool value never went.
  ImportRegText(tree_.Registry(), recorded, "Repair.reg");
  EXPECT_EQ(Snapshot(), before) << "the value stayed, the key came back";
}

// The content of a key that cannot be read cannot go into the undo file: its
// deletion is refused until taking ownership lets the recorder read it.
TEST_F(UndoRecorderTest, KeyThatCannotBeReadIsNotDeletedUnrecorded) {
  const std::string before = Snapshot();
  // Reading refused, deleting allowed, as an access list may have it.
  const KeyRefusal unreadable{.liftedByOwnership = true,
                              .deniedAccess = reg::kQueryValue | reg::kEnumerateSubKeys};
  ASSERT_TRUE(tree_.Registry().SetRefusal(RootKey::CurrentUser, "Software\\Vendor\\App\\Deep",
                                          unreadable));
  UndoRecorder recorder(tree_.Registry(), "C:\\Backup\\Point\\Repair.reg");
  ASSERT_TRUE(recorder.WriteUndoFile());
  {
    PlatformServices services = Platform::Services();
    services.registry = &recorder;
    ScopedPlatform platform(services);
    // The forced deletion takes ownership of Deep, as OwnershipTaken then shows, which lets the
    // recorder read it before it goes.
    DeleteSubKeyForced(RootKey::CurrentUser, "\\Software\\Vendor\\App\\", "Deep");
  }
  EXPECT_FALSE(KeyExists(RootKey::CurrentUser, "\\Software\\Vendor\\App\\Deep"));
  EXPECT_EQ(tree_.Registry().OwnershipTaken(),
            std::vector<std::string>{"Software\\Vendor\\App\\Deep"});
  ImportRegText(tree_.Registry(), tree_.ReadFile("C:\\Backup\\Point\\Repair.reg"), "Repair.reg");
  // The undo file holds Deep with its Count value, so importing it restores the snapshot.
  EXPECT_EQ(Snapshot(), before) << "Deep came back with its Count";
}

TEST_F(UndoRecorderTest, NothingDeletedGivesAHeaderOnlyFile) {
  UndoRecorder recorder(tree_.Registry(), "C:\\Backup\\Point\\Repair.reg");
  ASSERT_TRUE(recorder.WriteUndoFile());
  const std::string undo = tree_.ReadFile("C:\\Backup\\Point\\Repair.reg");
  // The header-only file imports without error.
  ImportRegText(tree_.Registry(), undo, "Repair.reg");
  EXPECT_EQ(recorder.RecordedCount(), 0);
}

}  // namespace
}  // namespace qv
