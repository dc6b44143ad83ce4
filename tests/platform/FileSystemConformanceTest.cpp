// One suite, every file system: the mapped file system is held to what Win32
// does with the same paths. Everything lives below C:\QuorvaneFsTest, made
// fresh for each test and removed afterwards; the current folder is
// C:\QuorvaneFsTest\Prog.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/text/TextEncoding.h"
#include "platform/uUtils.h"
#include "tests/platform/FileSystemUnderTest.h"

namespace qv {
namespace {

using Names = std::vector<std::string>;
// Every path the suite builds starts here; SetUp removes whatever an earlier run left below it
// before making it again, and TearDown removes it after each test.
const std::string kScratch = "C:\\QuorvaneFsTest";

// Each test gets its own FileSystemUnderTest and a ScopedPlatform whose services are this file
// system and its shell, so the file system and shell calls a test makes go to the implementation
// under test.
class FileSystemConformance : public ::testing::Test {
 protected:
  // Win holds note.exe, Prog holds tool.exe, Apps starts empty, and the accented folder holds one
  // empty text file; the path cases below depend on exactly these names.
  void SetUp() override {
    // Clears a tree left by a run that stopped before TearDown; on a missing folder Remove lists
    // nothing and its two removals simply fail.
    Remove(kScratch);
    ASSERT_TRUE(files_.MakeDirectory(kScratch));
    // An ASSERT inside the loop ends SetUp at the first folder that cannot be made, and the
    // streamed name tells which one.
    for (const char* folder : {"\\Win", "\\Apps", "\\Prog", "\\Donn\xC3\xA9""es"})
      ASSERT_TRUE(files_.MakeDirectory(kScratch + folder)) << folder;
    ASSERT_TRUE(files_.WriteFile(kScratch + "\\Win\\note.exe", "MZ"));
    ASSERT_TRUE(files_.WriteFile(kScratch + "\\Prog\\tool.exe", "MZ"));
    ASSERT_TRUE(files_.WriteFile(kScratch + "\\Donn\xC3\xA9""es\\\xC3\x89t\xC3\xA9.txt", ""));  // Données\Été.txt
    // Done last, once Prog exists, because relative cases such as tool.exe, C:tool.exe and
    // ..\Prog\tool.exe resolve against it.
    ASSERT_TRUE(underTest_->ChangeCurrentDirectory(kScratch + "\\Prog"));
  }
  void TearDown() override {
    // Leaves the scratch tree before removing it, because Windows may refuse to remove a folder
    // that is a process's current folder.
    underTest_->ChangeCurrentDirectory("C:\\");
    Remove(kScratch);
  }

  // Removes a file or a folder tree through the interface under test.
  void Remove(const std::string& path) {
    // Depth first: a folder's entries go before the folder, because RemoveEmptyDirectory refuses a
    // folder that still holds anything; listing a file gives no entries, so a file path falls
    // straight through.
    for (const DirectoryEntry& entry : files_.ListDirectory(path)) {
      const std::string inner = path + "\\" + entry.name;
      if (entry.isDirectory) Remove(inner);
      else files_.RemoveFile(inner);
    }
    // Tried as a folder first and, if that fails, as a file; for a path that names nothing both
    // calls fail and no error is reported.
    if (!files_.RemoveEmptyDirectory(path)) files_.RemoveFile(path);
  }

  // Only the names, in the order ListDirectory gives them; tests compare the whole vector, so any
  // stray entry beside the expected ones fails them.
  Names Listing(const std::string& folder) {
    Names names;
    for (const DirectoryEntry& entry : files_.ListDirectory(folder)) names.push_back(entry.name);
    return names;
  }

  // Declared before files_ and platform_ because members are initialised in declaration order:
  // files_ binds to an object this pointer owns, and platform_ takes addresses from both.
  std::unique_ptr<test::FileSystemUnderTest> underTest_ = test::MakeFileSystemUnderTest();
  FileSystem& files_ = underTest_->Files();
  // Destroyed first, since members go in reverse order, while files_ and the shell it points to
  // still exist.
  ScopedPlatform platform_{PlatformServices{.files = &files_, .shell = &underTest_->ShellServices()}};
};

TEST_F(FileSystemConformance, PathsNameWhatWin32Finds) {
  constexpr EntryKind Nothing = EntryKind::None, File = EntryKind::File, Folder = EntryKind::Folder;
  // The path is a std::string so that it can hold a NUL. The 32-character case is the 30-character
  // note.exe path followed by a NUL and "x", and it must name nothing rather than be cut off at
  // the NUL.
  struct Case {
    std::string path;
    EntryKind kind;
  } cases[] = {
      {"C:\\QuorvaneFsTest\\Win\\note.exe", File},
      {"c:\\quorvanefstest\\WIN\\NOTE.EXE", File},
      {"C:/QuorvaneFsTest/Win/note.exe", File},
      {"C:\\QuorvaneFsTest\\Win\\\\\\note.exe", File},
      {"C:\\QuorvaneFsTest\\Win\\note.exe.", File},
      {"C:\\QuorvaneFsTest\\Win\\note.exe  ", File},
      {"C:\\QuorvaneFsTest\\Win.\\note.exe", File},
      {"C:\\QuorvaneFsTest\\Apps\\..\\Win\\.\\note.exe", File},
      {"C:\\..\\..\\QuorvaneFsTest\\Win\\note.exe", File},
      {"C:\\QuorvaneFsTest\\Win\\note.exe\\", Nothing},
      {"C:\\QuorvaneFsTest\\Win\\note.exe\\x", Nothing},
      {"C:\\QuorvaneFsTest\\Apps", Folder},
      {"C:\\QuorvaneFsTest\\Apps\\", Folder},
      {"C:\\QuorvaneFsTest\\APPS\\.", Folder},
      {"C:\\", Folder},
      {"C:", Folder},  // the current folder of drive C:
      {"tool.exe", File},
      {"C:tool.exe", File},
      {"..\\Prog\\tool.exe", File},
      {"\\QuorvaneFsTest\\Win\\note.exe", File},
      {"c:\\quorvanefstest\\donn\xC3\x89""es\\\xC3\xA9t\xC3\x89.TXT", File},
      {"\\\\?\\C:\\QuorvaneFsTest\\Win\\note.exe", File},
      {"\\\\?\\C:\\QuorvaneFsTest\\Apps\\", Folder},
      {"\\\\?\\C:\\QuorvaneFsTest\\Apps\\..\\Win\\note.exe", Nothing},  // taken as it is
      {"\\\\?\\C:\\QuorvaneFsTest\\Win\\note.exe.", Nothing},
      {"", Nothing},
      {"\\\\server\\share\\note.exe", Nothing},
      {"Q:\\QuorvaneFsTest\\Win\\note.exe", Nothing},
      {"C:\\QuorvaneFsTest\\W*\\note.exe", Nothing},
      {"C:\\QuorvaneFsTest\\Win\\note?exe", Nothing},
      {"C:\\QuorvaneFsTest\\Win\\note.exe:stream", Nothing},
      {"C:\\QuorvaneFsTest\\Win\\\"note.exe\"", Nothing},
      {std::string("C:\\QuorvaneFsTest\\Win\\note.exe\0x", 32), Nothing},
      {"C:\\QuorvaneFsTest\\" + std::string(5000, 'a'), Nothing},
  };
  // Every case is checked with all three queries, not stopped at the first failure, and each
  // message names the path.
  for (const Case& c : cases) {
    EXPECT_EQ(files_.FileExists(c.path), c.kind == File) << c.path;
    EXPECT_EQ(files_.DirectoryExists(c.path), c.kind == Folder) << c.path;
    EXPECT_EQ(files_.KindOf(c.path), c.kind) << c.path;
  }
}

// The folder is listed through a lower-case spelling with a trailing backslash. The dot entries
// must be absent, and attribute bit 0x10 must agree with isDirectory for every entry.
TEST_F(FileSystemConformance, ListingHoldsEveryEntryButTheDotEntries) {
  const std::string folder = kScratch + "\\L";
  ASSERT_TRUE(files_.MakeDirectory(folder));
  for (const char* name : {"b.txt", "A.txt", "_x", "a10", "a9"})
    ASSERT_TRUE(files_.WriteFile(folder + "\\" + name, "x"));
  ASSERT_TRUE(files_.MakeDirectory(folder + "\\C"));
  Names names;
  for (const DirectoryEntry& entry : files_.ListDirectory("c:\\quorvanefstest\\l\\")) {
    names.push_back(entry.name);
    EXPECT_EQ(entry.isDirectory, entry.name == "C") << entry.name;
    EXPECT_EQ((entry.attributes & 0x10) != 0, entry.isDirectory) << entry.name;
  }
  // Names compared upper-cased, byte by byte: "A.TXT" comes before "A10" because '.' is below '1',
  // "A10" comes before "A9" because '1' is below '9', and "_X" comes last because '_' (0x5F) is
  // above 'Z' (0x5A).
  const Names ntfsOrder = {"A.txt", "a10", "a9", "b.txt", "C", "_x"};  // upper-cased: '_' after 'Z'
  // Where the order is the host's, only the set of names is checked, by sorting both lists the
  // same way.
  if (underTest_->ListsAsNtfs()) {
    EXPECT_EQ(names, ntfsOrder);
  } else {
    // Wine: the order of the host folder.
    Names sorted = ntfsOrder;
    std::sort(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
  }
  // A file, a missing folder and an empty path all list as empty, not as an error.
  EXPECT_TRUE(files_.ListDirectory(kScratch + "\\Win\\note.exe").empty());
  EXPECT_TRUE(files_.ListDirectory(kScratch + "\\Missing").empty());
  EXPECT_TRUE(files_.ListDirectory("").empty());
}

TEST_F(FileSystemConformance, FilesAreWrittenReadAndDeletedThroughAnySpelling) {
  // The explicit length 8 keeps both NUL bytes, so the round trip proves reads and writes are
  // byte-exact and not cut off at a NUL.
  const std::string bytes("\xFF\xFE\0\0line", 8);
  EXPECT_TRUE(files_.WriteFile(kScratch + "\\Apps\\data.bin", bytes));
  EXPECT_EQ(files_.ReadFile("c:\\quorvanefstest\\apps\\DATA.BIN"), bytes);
  // A write through a different spelling replaces the content but keeps the name the file was
  // first given, and it must not leave a second entry beside it.
  EXPECT_TRUE(files_.WriteFile(kScratch + "\\APPS\\Data.Bin", "new"));
  EXPECT_EQ(Listing(kScratch + "\\Apps"), Names{"data.bin"})
      << "replaced under its own name, and nothing else left beside it";
  EXPECT_EQ(files_.ReadFile(kScratch + "\\Apps\\data.bin"), "new");

  // The codes whose system message tells the user why a file cannot be written.
  EXPECT_EQ(files_.WriteFileStatus(kScratch + "\\Missing\\x.txt", "x"), file_error::kPathNotFound)
      << "parent must exist";
  // Writing to a path that names a folder gives access denied, not path not found.
  EXPECT_EQ(files_.WriteFileStatus(kScratch + "\\Apps", "x"), file_error::kAccessDenied)
      << "a folder is no file";
  // A trailing backslash makes the name a folder name, so the write is refused, and the next line
  // checks that no file was made.
  EXPECT_FALSE(files_.WriteFile(kScratch + "\\Apps\\y.txt\\", "x"));
  EXPECT_EQ(Listing(kScratch + "\\Apps"), Names{"data.bin"}) << "nothing left by a refused write";
  // ReadFile reports both a folder and a missing file as an empty optional.
  EXPECT_FALSE(files_.ReadFile(kScratch + "\\Apps").has_value());
  EXPECT_FALSE(files_.ReadFile(kScratch + "\\Apps\\missing.txt").has_value());

  // RemoveFile refuses a folder; it then removes the file through an all-upper-case spelling and
  // fails on the second removal, once the file is gone.
  EXPECT_FALSE(files_.RemoveFile(kScratch + "\\Apps"));
  EXPECT_TRUE(files_.RemoveFile(kScratch + "\\APPS\\DATA.BIN"));
  EXPECT_FALSE(files_.FileExists(kScratch + "\\Apps\\data.bin"));
  EXPECT_FALSE(files_.RemoveFile(kScratch + "\\Apps\\data.bin"));
}

// MakeDirectory makes exactly one level. It refuses an existing folder or file, a missing parent,
// a drive root and an unknown drive, and it keeps the case of the new name even when the parent is
// spelled in lower case.
TEST_F(FileSystemConformance, FoldersAreMadeAndRemovedOneLevelAtATime) {
  EXPECT_FALSE(files_.MakeDirectory(kScratch + "\\Apps")) << "exists";
  EXPECT_FALSE(files_.MakeDirectory(kScratch + "\\Win\\note.exe")) << "a file of that name";
  EXPECT_FALSE(files_.MakeDirectory(kScratch + "\\A\\B")) << "parent missing";
  EXPECT_FALSE(files_.MakeDirectory("C:\\"));
  EXPECT_FALSE(files_.MakeDirectory("Q:\\New"));
  EXPECT_TRUE(files_.MakeDirectory("c:\\quorvanefstest\\apps\\New Folder"));
  EXPECT_EQ(Listing(kScratch + "\\Apps"), Names{"New Folder"}) << "keeps its case";

  ASSERT_TRUE(files_.WriteFile(kScratch + "\\Apps\\New Folder\\f.txt", "x"));
  // The folder still holds f.txt, so it is refused; removal is only allowed once f.txt is gone.
  EXPECT_FALSE(files_.RemoveEmptyDirectory(kScratch + "\\Apps\\New Folder")) << "not empty";
  EXPECT_TRUE(files_.RemoveFile(kScratch + "\\Apps\\New Folder\\f.txt"));
  EXPECT_TRUE(files_.RemoveEmptyDirectory(kScratch + "\\APPS\\NEW FOLDER"));
  EXPECT_FALSE(files_.DirectoryExists(kScratch + "\\Apps\\New Folder"));
  EXPECT_FALSE(files_.RemoveEmptyDirectory(kScratch + "\\Apps\\New Folder")) << "gone";
  // A drive root and a file are refused, like a folder that is already gone.
  EXPECT_FALSE(files_.RemoveEmptyDirectory("C:\\"));
  EXPECT_FALSE(files_.RemoveEmptyDirectory(kScratch + "\\Win\\note.exe")) << "a file";
}

// DeleteWithUndo takes a file through any spelling and a folder together with its contents. It
// returns false for a missing path or an empty one, and leaves files elsewhere alone.
TEST_F(FileSystemConformance, DeletionWithUndoTakesFilesAndFolderTrees) {
  Shell& shell = underTest_->ShellServices();
  ASSERT_TRUE(files_.WriteFile(kScratch + "\\Apps\\old.txt", "x"));
  ASSERT_TRUE(files_.MakeDirectory(kScratch + "\\Apps\\Tree"));
  ASSERT_TRUE(files_.WriteFile(kScratch + "\\Apps\\Tree\\inner.txt", "x"));
  EXPECT_TRUE(shell.DeleteWithUndo(kScratch + "\\apps\\OLD.TXT"));
  EXPECT_FALSE(files_.FileExists(kScratch + "\\Apps\\old.txt"));
  EXPECT_TRUE(shell.DeleteWithUndo(kScratch + "\\Apps\\Tree"));
  EXPECT_FALSE(files_.DirectoryExists(kScratch + "\\Apps\\Tree"));
  EXPECT_TRUE(files_.FileExists(kScratch + "\\Win\\note.exe")) << "nothing else";
  EXPECT_FALSE(shell.DeleteWithUndo(kScratch + "\\Apps\\missing.txt"));
  EXPECT_FALSE(shell.DeleteWithUndo(""));
}

// The guarded deletion moves a regular file below a folder only while it is
// still the file whose identity was taken; anything else has no identity.
TEST_F(FileSystemConformance, GuardedDeletionMovesOnlyTheFileJudged) {
  // The identity is taken while the file holds "one", hence a size of 3. It must come back the
  // same when taken again, and when the folder is given with a trailing backslash and the path
  // with a doubled separator.
  Shell& shell = underTest_->ShellServices();
  const std::string folder = kScratch + "\\Apps";
  const std::string file = folder + "\\Sub\\a.lnk";
  ASSERT_TRUE(files_.MakeDirectory(folder + "\\Sub"));
  ASSERT_TRUE(files_.WriteFile(file, "one"));
  const std::optional<FileIdentity> judged = shell.UnlinkedFileIdentity(folder, file);
  ASSERT_TRUE(judged.has_value());
  EXPECT_EQ(shell.UnlinkedFileIdentity(folder, file), judged) << "asked again";
  EXPECT_EQ(shell.UnlinkedFileIdentity(folder + "\\", folder + "\\\\Sub\\a.lnk"), judged)
      << "a folder given with its backslash";
  EXPECT_EQ(judged->size, 3u);

  struct Case {
    std::string folder;
    std::string path;
  } noIdentity[] = {
      {folder, folder + "\\Sub"},                 // a folder
      {folder, folder + "\\Sub\\missing.lnk"},    // nothing there
      {folder, folder},                           // the folder itself
      {kScratch + "\\Win", file},                 // not below the folder
      {folder, folder + "\\..\\Win\\note.exe"},  // leads back out
  };
  // No identity for a folder, a missing file, the folder itself, a file outside the folder, or a
  // path whose ".." leads out of it.
  for (const Case& c : noIdentity)
    EXPECT_FALSE(shell.UnlinkedFileIdentity(c.folder, c.path).has_value()) << c.path;

  // Rewriting changes the file's identity, since 9 bytes is no longer 3, so the deletion reports
  // Changed and leaves the new content in place.
  ASSERT_TRUE(files_.WriteFile(file, "rewritten"));
  EXPECT_EQ(shell.DeleteUnlinkedFileWithUndo(folder, file, *judged), GuardedDeletion::Changed);
  EXPECT_EQ(files_.ReadFile(file), "rewritten");
  // An identity taken afresh matches, so the file is moved. Its parent Sub stays, and a repeat of
  // the call reports Changed because nothing is there any more.
  const std::optional<FileIdentity> now = shell.UnlinkedFileIdentity(folder, file);
  ASSERT_TRUE(now.has_value());
  EXPECT_EQ(shell.DeleteUnlinkedFileWithUndo(folder, file, *now), GuardedDeletion::Moved);
  EXPECT_FALSE(files_.FileExists(file));
  EXPECT_TRUE(files_.DirectoryExists(folder + "\\Sub"));
  EXPECT_EQ(shell.DeleteUnlinkedFileWithUndo(folder, file, *now), GuardedDeletion::Changed)
      << "gone";
}

// SystemRoot is read from the system first, and the cases are built from it. SystemFolder must be
// that root plus \system32, compared ignoring ASCII case.
TEST_F(FileSystemConformance, EnvironmentExpandsAsWindowsDoes) {
  const std::string systemRoot = files_.ExpandEnvironment("%SystemRoot%");
  // If SystemRoot came back unexpanded, every case below would be meaningless, so the test stops
  // here.
  ASSERT_NE(systemRoot, "%SystemRoot%");
  EXPECT_TRUE(SameTextAsciiCase(systemRoot + "\\system32", files_.SystemFolder()))
      << systemRoot << " / " << files_.SystemFolder();
  struct Case {
    std::string text;
    std::string expanded;
  } cases[] = {
      {"%SYSTEMROOT%\\x", systemRoot + "\\x"},
      {"%systemroot%%SystemRoot%", systemRoot + systemRoot},
      {"%QvNoSuchVariable%", "%QvNoSuchVariable%"},
      {"100%", "100%"},
      {"%%", "%%"},
      {"%", "%"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(files_.ExpandEnvironment(c.text), c.expanded) << c.text;

  // The closing "%" of an unknown name may open the next reference.
  const std::string afterUnknown = files_.ExpandEnvironment("%QvNoSuchVariable%SystemRoot%");
  // With Windows rules, "%QvNoSuchVariable" is kept as written and reading starts again at its
  // closing '%', which then opens "%SystemRoot%". Under Wine the whole unknown reference is
  // skipped, so the rest stays as written.
  if (underTest_->ExpandsAsWindows())
    EXPECT_EQ(afterUnknown, "%QvNoSuchVariable" + systemRoot);
  else
    EXPECT_EQ(afterUnknown, "%QvNoSuchVariable%SystemRoot%") << "Wine: passed over whole";

  // Longer than any one path, within the 32767 characters of a text the
  // system takes (Wine loses the tail of a longer one).
  std::string many;
  // The input is 2500 × 12 = 30000 characters, below the 32767 limit. The result must be 2500
  // copies of the root; for example, a 10-character root gives 25000 characters.
  for (int i = 0; i < 2500; ++i) many += "%SystemRoot%";
  EXPECT_EQ(files_.ExpandEnvironment(many).size(), 2500 * systemRoot.size());
}

// A 64-bit program on 64-bit Windows also finds a file where a 32-bit
// program would look: a registration of system32\x.dll is the SysWOW64 file,
// one below Program Files may be the one below Program Files (x86).
TEST_F(FileSystemConformance, A32BitProgramsFilesCountOnA64BitWindows) {
  // The result ends with a backslash, as the "SysWOW64" appended directly to it shows. The DLL is
  // placed only in SysWOW64 and the program only below Program Files (x86).
  const std::string windows = WindowsDirectory();
  if (!files_.DirectoryExists(windows + "SysWOW64")) GTEST_SKIP() << "a 32-bit Windows";
  ASSERT_FALSE(IsWow64()) << "the test programs are 64-bit";
  const std::string wow64File = windows + "SysWOW64\\quorvane-test32.dll";
  const std::string programs32 = "C:\\Program Files (x86)\\QuorvaneFsTest";
  ASSERT_TRUE(files_.WriteFile(wow64File, "MZ"));
  ASSERT_TRUE(files_.MakeDirectory(programs32));
  ASSERT_TRUE(files_.WriteFile(programs32 + "\\app32.exe", "MZ"));

  // The registered path says system32. A 64-bit process is not redirected, so FileExists misses
  // the file, while FileExistsRedirected and PathExists also look where a 32-bit program would.
  const std::string asRegistered = windows + "system32\\quorvane-test32.dll";
  EXPECT_FALSE(files_.FileExists(asRegistered)) << "no redirection for a 64-bit program";
  EXPECT_TRUE(FileExistsRedirected(asRegistered));
  EXPECT_TRUE(PathExists("%SystemRoot%\\System32\\QUORVANE-TEST32.DLL", true));
  EXPECT_TRUE(FileExistsRedirected("C:\\Program Files\\QuorvaneFsTest\\app32.exe"));
  EXPECT_FALSE(FileExistsRedirected(windows + "system32\\quorvane-none32.dll"));

  // These paths lie outside the scratch folder, which TearDown removes, so the test removes them
  // itself, then checks that the redirected lookup no longer finds the DLL.
  Remove(wow64File);
  Remove(programs32);
  EXPECT_FALSE(FileExistsRedirected(asRegistered));
}

}  // namespace
}  // namespace qv
