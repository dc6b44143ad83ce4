#include "tools/cli/ProgramFolderOverlay.h"

#include <random>
#include <stdexcept>
#include <system_error>

#include "platform/text/TextEncoding.h"

namespace qv::cli {

namespace {
constexpr char kPrivateDrive = 'P';

std::filesystem::path MakePrivateFolder() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quorvane-cli-" + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(folder, error)) return folder;
  }
  throw std::runtime_error("cannot make a temporary folder for the program folder");
}
}  // namespace

ProgramFolderOverlay::ProgramFolderOverlay(MappedFileSystem& base, std::string programFolder)
    : base_(base), hostFolder_(MakePrivateFolder()) {
  while (!programFolder.empty() && programFolder.back() == '\\') programFolder.pop_back();
  programFolder_ = programFolder;
  private_.MapDrive(kPrivateDrive, hostFolder_);
}

ProgramFolderOverlay::~ProgramFolderOverlay() {
  std::error_code ignored;
  std::filesystem::remove_all(hostFolder_, ignored);
}

std::pair<FileSystem*, std::string> ProgramFolderOverlay::Route(std::string_view path) {
  const std::string full = base_.FullPath(path);
  const std::string_view text(full);
  if (text.size() >= programFolder_.size() &&
      SameTextAsciiCase(text.substr(0, programFolder_.size()), programFolder_) &&
      (text.size() == programFolder_.size() || text[programFolder_.size()] == '\\')) {
    std::string rest(text.substr(programFolder_.size()));
    return {&private_, std::string(1, kPrivateDrive) + ":" + (rest.empty() ? "\\" : rest)};
  }
  return {&base_, std::string(path)};
}

bool ProgramFolderOverlay::FileExists(std::string_view path) {
  auto [files, routed] = Route(path);
  return files->FileExists(routed);
}
bool ProgramFolderOverlay::DirectoryExists(std::string_view path) {
  auto [files, routed] = Route(path);
  return files->DirectoryExists(routed);
}
bool ProgramFolderOverlay::MakeDirectory(std::string_view path) {
  auto [files, routed] = Route(path);
  return files->MakeDirectory(routed);
}
std::vector<DirectoryEntry> ProgramFolderOverlay::ListDirectory(std::string_view path) {
  auto [files, routed] = Route(path);
  return files->ListDirectory(routed);
}
bool ProgramFolderOverlay::RemoveFile(std::string_view path) {
  auto [files, routed] = Route(path);
  return files->RemoveFile(routed);
}
bool ProgramFolderOverlay::RemoveEmptyDirectory(std::string_view path) {
  auto [files, routed] = Route(path);
  return files->RemoveEmptyDirectory(routed);
}
std::optional<std::string> ProgramFolderOverlay::ReadFile(std::string_view path) {
  auto [files, routed] = Route(path);
  return files->ReadFile(routed);
}

std::optional<std::string> ProgramFolderOverlay::ReadFileStart(std::string_view path,
                                                               std::size_t maxBytes) {
  auto [files, routed] = Route(path);
  return files->ReadFileStart(routed, maxBytes);
}
std::uint32_t ProgramFolderOverlay::WriteFileStatus(std::string_view path,
                                                   std::string_view bytes) {
  auto [files, routed] = Route(path);
  return files->WriteFileStatus(routed, bytes);
}

std::unique_ptr<FileWriter> ProgramFolderOverlay::CreateFileWriter(std::string_view path) {
  auto [files, routed] = Route(path);
  return files->CreateFileWriter(routed);
}
std::string ProgramFolderOverlay::ExpandEnvironment(std::string_view text) {
  return base_.ExpandEnvironment(text);
}
std::string ProgramFolderOverlay::SystemFolder() { return base_.SystemFolder(); }
std::optional<VersionRecord> ProgramFolderOverlay::QueryVersion() { return base_.QueryVersion(); }
Wow64Answer ProgramFolderOverlay::QueryWow64() { return base_.QueryWow64(); }
std::string ProgramFolderOverlay::CurrentDirectory() { return base_.CurrentDirectory(); }
std::string ProgramFolderOverlay::ProgramPath() { return base_.ProgramPath(); }

}  // namespace qv::cli
