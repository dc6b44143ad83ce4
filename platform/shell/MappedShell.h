#pragma once
// The shell over a MappedFileSystem: type names as Explorer gives them for
// files that exist, shortcut targets read from the link files themselves,
// deletion with undo into the drive's "$Recycle.Bin" folder, and the
// interactive services (Explorer windows, the folder chooser) recorded and
// answered as set up by the caller.
#include <mutex>
#include <string>
#include <vector>

#include "platform/files/MappedFileSystem.h"
#include "platform/Services.h"

namespace qv {

class MappedShell : public Shell {
 public:
  explicit MappedShell(MappedFileSystem& files) : files_(files) {}

  // "Shortcut" for .lnk, "Internet Shortcut" for .url, "File folder" for a
  // folder, "XYZ File" for another extension, "File" without one; "" when
  // nothing of that path exists (the shell then has no answer either).
  std::string FileTypeName(std::string_view path) override;
  // Parses the link file itself (platform/ShellLink.h); "" when it is missing
  // or not a link with a path.
  std::string ShortcutTarget(std::string_view linkPath) override;
  // Moves the file or folder into <drive>:\$Recycle.Bin (made when missing),
  // renaming it "name (2)", "name (3)", ... when the bin already holds one of
  // that name. What is already in the bin, or on a drive without one, is
  // deleted for good.
  bool DeleteWithUndo(std::string_view path) override;
  // Every mapped drive has one unless set otherwise.
  bool HasRecycleBin(std::string_view path) override;
  // Host symbolic links stand for junctions and links. No file number: the
  // identity is the size and last write time.
  std::optional<FileIdentity> UnlinkedFileIdentity(std::string_view folder,
                                                   std::string_view path) override;
  GuardedDeletion DeleteUnlinkedFileWithUndo(std::string_view folder, std::string_view path,
                                             const FileIdentity& judged) override;
  void Explore(void* ownerWindow, std::string_view folder) override;
  void OpenAddress(std::string_view address) override;
  std::string ChooseFolder(void* ownerWindow, std::string_view caption) override;

  // The drive keeps no Recycle Bin, as a network share.
  void SetWithoutRecycleBin(char drive);
  // What the folder chooser answers ("" = the user cancels; the default).
  void SetChosenFolder(std::string_view folder);
  std::vector<std::string> ExploredFolders() const;
  std::vector<std::string> OpenedAddresses() const;
  std::vector<std::string> ChooserCaptions() const;

 private:
  MappedFileSystem& files_;
  mutable std::mutex mutex_;
  std::string chosenFolder_;
  std::string drivesWithoutBin_;  // upper-case letters
  std::vector<std::string> explored_;
  std::vector<std::string> addresses_;
  std::vector<std::string> captions_;
};

}  // namespace qv
