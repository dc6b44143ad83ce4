// Host symbolic links as Wine shows them to the guarded deletion with undo.
// The set-up test (make-host-links.sh) lays them out beside this program;
// without them (on Windows) the test is skipped. Wine 8 marks the name of a
// linked folder as a reparse point, but shows a linked file as the file it
// names, and moving it moves that file: only its identity, the named file's,
// tells it from the shortcut judged.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/ServicesWin32.h"
#include "platform/Win32Api.h"

namespace qv {
namespace {

std::string ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::string program = Narrow(path);
  return program.substr(0, program.rfind('\\'));
}

TEST(HostLinks, NeitherAFileNorAFolderLinkSteersAGuardedDeletion) {
  Win32FileSystem files;
  Win32Shell shell;
  const std::string root = ProgramFolder() + "\\host-links";
  const std::string links = root + "\\Links";
  const std::string outside = root + "\\Outside\\Target.lnk";
  if (!files.DirectoryExists(links)) GTEST_SKIP() << "no host links laid out in " << root;

  const std::optional<FileIdentity> target = shell.UnlinkedFileIdentity(root + "\\Outside", outside);
  ASSERT_TRUE(target.has_value());
  EXPECT_TRUE(shell.UnlinkedFileIdentity(links, links + "\\Plain.lnk").has_value());
  EXPECT_FALSE(shell.UnlinkedFileIdentity(links, links + "\\FolderLink\\Target.lnk").has_value())
      << "a linked folder on the way";
  EXPECT_EQ(shell.DeleteUnlinkedFileWithUndo(links, links + "\\FolderLink\\Target.lnk", *target),
            GuardedDeletion::Changed);

  // A shortcut judged as the plain one was, then swapped for a link to a
  // file outside. (The swap cannot be made here: Wine renames the file a
  // host link names, not the link.)
  const std::optional<FileIdentity> judged = shell.UnlinkedFileIdentity(links, links + "\\Plain.lnk");
  ASSERT_TRUE(judged.has_value());
  const std::string linked = links + "\\FileLink.lnk";
  const std::optional<FileIdentity> shown = shell.UnlinkedFileIdentity(links, linked);
  if (shown) {
    EXPECT_EQ(*shown, *target) << "Wine shows the file the link names";
  }
  EXPECT_EQ(shell.DeleteUnlinkedFileWithUndo(links, linked, *judged), GuardedDeletion::Changed);
  EXPECT_EQ(files.ReadFile(linked), "target") << "the link stays";
  EXPECT_EQ(files.ReadFile(outside), "target");
}

}  // namespace
}  // namespace qv
