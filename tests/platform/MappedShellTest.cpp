/*
 * Tests the shell services a MappedTree hands out: the type names given to files and folders,
 * delete-with-undo moving items into the drive's $Recycle.Bin folder or removing them outright,
 * and the recording and answering of the folder chooser and explorer calls. Each test builds its
 * own tree, so no state carries from one test to the next.
 */
#include <gtest/gtest.h>

#include "platform/shell/MappedShell.h"
#include "tests/support/MappedTree.h"

namespace qv {
namespace {

using test::MappedTree;

TEST(MappedShell, TypeNamesAsExplorerGivesThem) {
  MappedTree tree;
  for (const char* file : {"a.lnk", "b.LNK", "c.url", "d.xyz", "e", "f.", "g.tar.gz"})
    tree.AddFile(std::string("C:\\Links\\") + file);
  // Paths are matched without regard to case, so "c:\links\B.lnk" finds b.LNK. Only the last
  // extension counts: g.tar.gz gives "GZ File". A name without extension gives "File", a folder
  // gives "File folder", and a path that does not exist gives an empty name.
  struct Case {
    const char* path;
    const char* typeName;
  } cases[] = {
      {"C:\\Links\\a.lnk", "Shortcut"},
      {"c:\\links\\B.lnk", "Shortcut"},
      {"C:\\Links\\c.url", "Internet Shortcut"},
      {"C:\\Links\\d.xyz", "XYZ File"},
      {"C:\\Links\\e", "File"},
      {"C:\\Links\\g.tar.gz", "GZ File"},
      {"C:\\Links", "File folder"},
      {"C:\\Links\\missing.lnk", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(tree.Shell().FileTypeName(c.path), c.typeName) << c.path;
}

TEST(MappedShell, DeleteWithUndoMovesIntoTheDrivesRecycleBin) {
  MappedTree tree;
  tree.AddFile("C:\\Backup\\01-01-2011  10.00.00\\HKEY_USERS.reg", "one");
  tree.AddFile("C:\\Other\\01-01-2011  10.00.00\\HKEY_USERS.reg", "two");
  MappedShell& shell = tree.Shell();

  // The path is given in another case than it was added in. The folder lands at the bin's root
  // under its last name alone, not under its full path.
  EXPECT_TRUE(shell.DeleteWithUndo("c:\\backup\\01-01-2011  10.00.00"));
  EXPECT_FALSE(tree.Exists("C:\\Backup\\01-01-2011  10.00.00"));
  EXPECT_EQ(tree.ReadFile("C:\\$Recycle.Bin\\01-01-2011  10.00.00\\HKEY_USERS.reg"), "one");

  // A second item with a name already in the bin gets " (2)" added, so both stay restorable.
  EXPECT_TRUE(shell.DeleteWithUndo("C:\\Other\\01-01-2011  10.00.00"));
  EXPECT_EQ(tree.ReadFile("C:\\$Recycle.Bin\\01-01-2011  10.00.00 (2)\\HKEY_USERS.reg"), "two")
      << "a second item of the same name does not replace the first";

  tree.AddFile("C:\\notes.txt");
  EXPECT_TRUE(shell.DeleteWithUndo("C:\\notes.txt"));
  EXPECT_TRUE(tree.Exists("C:\\$Recycle.Bin\\notes.txt"));

  // An item already inside the bin has nowhere further to go, so deleting it removes it outright
  // and still counts as success.
  EXPECT_TRUE(shell.DeleteWithUndo("C:\\$Recycle.Bin\\notes.txt")) << "gone for good";
  EXPECT_FALSE(tree.Exists("C:\\$Recycle.Bin\\notes.txt"));

  // A missing item, a drive root, an empty path and a UNC path are all refused.
  EXPECT_FALSE(shell.DeleteWithUndo("C:\\Missing"));
  EXPECT_FALSE(shell.DeleteWithUndo("C:\\"));
  EXPECT_FALSE(shell.DeleteWithUndo(""));
  EXPECT_FALSE(shell.DeleteWithUndo("\\\\server\\share\\x"));
}

// As the shell does on a network share: no bin to move into, so the item
// goes for good.
TEST(MappedShell, ADriveWithoutRecycleBinDeletesForGood) {
  MappedTree tree;
  tree.AddDrive('N');
  // The drive letter is given in lower case and still matches the N: drive.
  tree.Shell().SetWithoutRecycleBin('n');
  tree.AddFile("N:\\Links\\a.lnk", "link");
  tree.AddFile("C:\\Links\\b.lnk", "link");

  EXPECT_FALSE(tree.Shell().HasRecycleBin("N:\\Links\\a.lnk"));
  EXPECT_TRUE(tree.Shell().HasRecycleBin("c:\\links\\b.lnk"));
  EXPECT_FALSE(tree.Shell().HasRecycleBin("Q:\\x")) << "no such drive";
  EXPECT_FALSE(tree.Shell().HasRecycleBin("\\\\server\\share\\x"));

  EXPECT_TRUE(tree.Shell().DeleteWithUndo("N:\\Links\\a.lnk"));
  EXPECT_FALSE(tree.Exists("N:\\Links\\a.lnk"));
  // Deleting outright creates no bin folder on that drive.
  EXPECT_FALSE(tree.Exists("N:\\$Recycle.Bin"));
}

TEST(MappedShell, InteractiveServicesAreRecordedAndAnswered) {
  MappedTree tree;
  MappedShell& shell = tree.Shell();
  // Until SetChosenFolder is called, the chooser answers as if cancelled, with an empty path.
  EXPECT_EQ(shell.ChooseFolder(nullptr, "Select folder"), "") << "cancelled by default";
  shell.SetChosenFolder("D:\\Backup");
  EXPECT_EQ(shell.ChooseFolder(nullptr, "Select folder"), "D:\\Backup");
  // Every chooser call records its caption, the cancelled one included.
  EXPECT_EQ(shell.ChooserCaptions(), (std::vector<std::string>{"Select folder", "Select folder"}));
  shell.Explore(nullptr, "C:\\Logs");
  EXPECT_EQ(shell.ExploredFolders(), std::vector<std::string>{"C:\\Logs"});
}

}  // namespace
}  // namespace qv
