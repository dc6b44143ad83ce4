#include <gtest/gtest.h>

#include "platform/regfile/RegFile.h"
#include "platform/text/TextEncoding.h"
#include "platform/registry/uRegistry.h"
#include "scan/UndoRecorder.h"
#include "tests/support/MappedTree.h"

namespace qv {
namespace {

std::string Utf16Bytes(const std::string& text) {
  std::string bytes;
  for (char16_t c : Utf8ToUtf16(text)) bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  return bytes;
}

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
    ImportRegText(tree_.Registry(), "\xFF\xFE" + Utf16Bytes(text), "fixture.reg");
  }
  std::string Snapshot() {
    std::vector<std::string> keys;
    for (const char* key : kTree) {
      RootKey root;
      std::string_view path;
      ParseRegKeyName(key, &root, &path);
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
    accessor.RemoveKey("\\Software\\Vendor\\App");
    DeleteRegistryValue(RootKey::LocalMachine,
                        "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "Tool");
    accessor.SetRoot(RootKey::ClassesRoot);
    accessor.RemoveKey("\\.orphan");
  }

  test::MappedTree tree_;
};

TEST_F(UndoRecorderTest, UndoFileBringsBackExactlyWhatWasDeleted) {
  const std::string before = Snapshot();
  UndoRecorder recorder(tree_.Registry(), "C:\\Backup\\Point\\Repair.reg");
  ASSERT_TRUE(recorder.WriteUndoFile());
  DeleteThroughRecorder(recorder);
  EXPECT_FALSE(recorder.Failed());
  EXPECT_FALSE(KeyExists(RootKey::CurrentUser, "\\Software\\Vendor\\App"));
  EXPECT_TRUE(KeyExists(RootKey::CurrentUser, "\\Software\\Vendor"));
  EXPECT_NE(Snapshot(), before);

  const std::string undo = tree_.ReadFile("C:\\Backup\\Point\\Repair.reg");
  ImportRegText(tree_.Registry(), undo, "Repair.reg");
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(undo.find(Utf16Bytes("Keep")), std::string::npos)
      << "values that stay are not in the undo file";
}

TEST_F(UndoRecorderTest, DeletionIsRefusedWhenItsUndoCannotBeWritten) {
  const std::string before = Snapshot();
  UndoRecorder recorder(tree_.Registry(), "Z:\\Nowhere\\Repair.reg");
  EXPECT_FALSE(recorder.WriteUndoFile());
  DeleteThroughRecorder(recorder);
  EXPECT_TRUE(recorder.Failed());
  EXPECT_EQ(Snapshot(), before) << "nothing deleted";
}

TEST_F(UndoRecorderTest, NothingDeletedGivesAHeaderOnlyFile) {
  UndoRecorder recorder(tree_.Registry(), "C:\\Backup\\Point\\Repair.reg");
  ASSERT_TRUE(recorder.WriteUndoFile());
  const std::string undo = tree_.ReadFile("C:\\Backup\\Point\\Repair.reg");
  ImportRegText(tree_.Registry(), undo, "Repair.reg");
  EXPECT_EQ(recorder.RecordedCount(), 0);
}

}  // namespace
}  // namespace qv
