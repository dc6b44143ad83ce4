#pragma once
// The command-line driver's own program folder. The driver is the program, so
// its folder (where the first run puts the backup and log folders) must exist
// whatever the mapped drives hold; and a scan must not write logs or undo
// files into the folder trees it was given to examine. Paths inside the
// program folder go to a private host folder; everything else to the mapped
// file system.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/files/MappedFileSystem.h"

namespace qv::cli {

class ProgramFolderOverlay : public FileSystem {
 public:
  // programFolder: Windows path ending with a backslash.
  ProgramFolderOverlay(MappedFileSystem& base, std::string programFolder);
  ~ProgramFolderOverlay() override;

  bool FileExists(std::string_view path) override;
  bool DirectoryExists(std::string_view path) override;
  EntryKind KindOf(std::string_view path) override;
  bool MakeDirectory(std::string_view path) override;
  std::vector<DirectoryEntry> ListDirectory(std::string_view path) override;
  bool RemoveFile(std::string_view path) override;
  bool RemoveEmptyDirectory(std::string_view path) override;
  std::optional<std::string> ReadFile(std::string_view path) override;
  std::optional<std::string> ReadFileStart(std::string_view path, std::size_t maxBytes) override;
  std::uint32_t WriteFileStatus(std::string_view path, std::string_view bytes) override;
  std::unique_ptr<FileWriter> CreateFileWriter(std::string_view path) override;
  std::string ExpandEnvironment(std::string_view text) override;
  std::string SystemFolder() override;
  std::optional<VersionRecord> QueryVersion() override;
  Wow64Answer QueryWow64() override;
  std::string CurrentDirectory() override;
  std::string ProgramPath() override;

 private:
  // The file system that holds path, and the path to hand it.
  std::pair<FileSystem*, std::string> Route(std::string_view path);

  MappedFileSystem& base_;
  std::string programFolder_;  // without its trailing backslash
  std::filesystem::path hostFolder_;
  MappedFileSystem private_;
};

}  // namespace qv::cli
