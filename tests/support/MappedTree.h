#pragma once
// A small Windows machine for tests: a temporary host folder mapped as drive
// C:, an empty in-memory registry, the mapped shell, a locale with a settable
// clock and the program table with the registry editor at
// C:\Windows\regedit.exe (working on this registry and these files), all
// installed as the platform for the fixture's lifetime (the previous platform
// comes back afterwards). Tests register further programs with
// tree.Programs().Register(...) and read what was started from its History().
//
//   test::MappedTree tree;
//   tree.AddFile("C:\\Windows\\notepad.exe");
//   tree.AddFolder("C:\\Program Files\\App");
//   EXPECT_TRUE(PathExists("%windir%\\NOTEPAD.EXE", false));
//
// Paths are Windows paths; existing folders are reused whatever their letter
// case, so "C:\Windows" and "C:\WINDOWS\System32" share one host folder.
// Plain messages shown through the platform are collected in Messages().
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/locale/FixedLocale.h"
#include "platform/files/MappedFileSystem.h"
#include "platform/shell/MappedShell.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/Platform.h"
#include "platform/processes/ProgramTable.h"

namespace qv::test {

class MappedTree {
 public:
  MappedTree();
  ~MappedTree();
  MappedTree(const MappedTree&) = delete;
  MappedTree& operator=(const MappedTree&) = delete;

  // Creates the file (and any missing folders above it) with the given bytes;
  // replaces an existing file. Returns the path for convenience.
  std::string AddFile(std::string_view windowsPath, std::string_view bytes = "");
  // Creates the folder and any missing folders above it.
  std::string AddFolder(std::string_view windowsPath);
  // Maps another drive letter onto a fresh empty host folder.
  void AddDrive(char letter);
  // Registers the registry editor again at the Windows folder of the moment
  // (after a change of SystemRoot).
  void RegisterRegistryEditor();

  // Imports version 5 .reg text, given in UTF-8 without its header line (one
  // is added), into the registry.
  void LoadReg(std::string_view regText);

  bool Exists(std::string_view windowsPath);  // a file or a folder
  std::string ReadFile(std::string_view windowsPath);  // "" when missing
  // Where a Windows path lives on the host (for tests that look directly).
  std::filesystem::path HostPath(std::string_view windowsPath) const;

  MappedFileSystem& Files() { return files_; }
  MappedShell& Shell() { return shell_; }
  FixedLocale& Locale() { return locale_; }
  ProgramTable& Programs() { return programs_; }
  MemoryRegistry& Registry() { return registry_; }
  const std::vector<std::string>& Messages() const { return messages_; }

 private:
  std::filesystem::path root_;
  MappedFileSystem files_;
  MappedShell shell_{files_};
  FixedLocale locale_;
  ProgramTable programs_;
  MemoryRegistry registry_;
  std::vector<std::string> messages_;
  std::unique_ptr<ScopedPlatform> platform_;
};

}  // namespace qv::test
