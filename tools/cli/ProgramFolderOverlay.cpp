/*
 * Splits one file-system interface between two backends by path. Route decides, for each call that
 * takes a path, whether the path lies in the program folder; if it does, the path is rewritten
 * onto drive P of a private MappedFileSystem mapped to a fresh temporary host folder, and if not
 * it goes unchanged to the base file system. The constructor makes that host folder and strips
 * trailing backslashes from the program folder, and the destructor deletes the host folder with
 * everything in it. Queries that take no path always go to the base.
 */
#include "tools/cli/ProgramFolderOverlay.h"

#include <random>
#include <stdexcept>
#include <system_error>

#include "platform/text/TextEncoding.h"

namespace qv::cli {

namespace {
// The private MappedFileSystem maps only this drive letter, and every routed path is rewritten to
// start with it.
constexpr char kPrivateDrive = 'P';

// Tries up to 100 random names under the system temporary folder. create_directory returns false
// for a name that already exists, so a taken name costs one attempt. When all attempts fail it
// throws, and the overlay is never built.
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

// A drive path that normalisation leaves as it is, but for the drive
// letter's case and a trailing backslash: no "/", no repeated backslash, no
// name ending in "." or " " (which takes in "." and "..").
bool IsPlainDrivePath(std::string_view path) {
  // path[0] is read only when the path is not empty; the length test below then rejects anything
  // shorter than "X:\".
  const char letter = path.empty() ? '\0' : path[0];
  if (path.size() < 3 || !((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) ||
      path[1] != ':' || path[2] != '\\')
    return false;
  // The view is built with an explicit length of 2 so that the NUL byte is among the characters
  // searched for; the bare literal would end before it.
  if (path.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos ||
      path.find("\\\\") != std::string_view::npos)
    return false;
  // Checks the character before each backslash from index 3 on, and the last character. For
  // "C:\a.\b" the backslash at 5 follows '.', so the result is false. For "C:\" find answers npos
  // at once, at is 3 and path[2] is the backslash, so the result is true. The loop ends only by
  // returning.
  for (std::size_t end = path.find('\\', 3);; end = path.find('\\', end + 1)) {
    const std::size_t at = end == std::string_view::npos ? path.size() : end;
    if (path[at - 1] == '.' || path[at - 1] == ' ') return false;
    if (end == std::string_view::npos) return true;
  }
}

// Whether path is folder or lies below it, by its text (ASCII letters
// without regard to case).
bool IsInFolder(std::string_view path, std::string_view folder) {
  // The boundary test keeps a sibling such as "C:\Prog2" outside "C:\Prog". Because the folder is
  // stored without a trailing backslash, "C:\Prog\x" matches at its backslash.
  return path.size() >= folder.size() && SameTextAsciiCase(path.substr(0, folder.size()), folder) &&
         (path.size() == folder.size() || path[folder.size()] == '\\');
}
}  // namespace

// Members are initialised in declaration order, so hostFolder_ exists before the body maps drive P
// onto it. If MakePrivateFolder throws, no overlay is made.
ProgramFolderOverlay::ProgramFolderOverlay(MappedFileSystem& base, std::string programFolder)
    : base_(base), hostFolder_(MakePrivateFolder()) {
  while (!programFolder.empty() && programFolder.back() == '\\') programFolder.pop_back();
  programFolder_ = programFolder;
  private_.MapDrive(kPrivateDrive, hostFolder_);
}

// The error_code form of remove_all reports failure instead of throwing, so a host folder that
// cannot be deleted is left in place and the destructor never throws.
ProgramFolderOverlay::~ProgramFolderOverlay() {
  std::error_code ignored;
  std::filesystem::remove_all(hostFolder_, ignored);
}

std::pair<FileSystem*, std::string> ProgramFolderOverlay::Route(std::string_view path) {
  // Most paths a scan tests are plain and lie elsewhere: no normalising needed.
  if (IsPlainDrivePath(path) && !IsInFolder(path, programFolder_)) return {&base_, std::string(path)};
  // Other paths are made full by the base before the comparison. If FullPath gives
  // "C:\Q\Logs\a.txt" for the folder "C:\Q", rest is "\Logs\a.txt" and the private path is
  // "P:\Logs\a.txt". The folder itself leaves rest empty and becomes "P:\".
  const std::string full = base_.FullPath(path);
  const std::string_view text(full);
  if (IsInFolder(text, programFolder_)) {
    std::string rest(text.substr(programFolder_.size()));
    return {&private_, std::string(1, kPrivateDrive) + ":" + (rest.empty() ? "\\" : rest)};
  }
  // A path outside the folder is handed on as the caller gave it, not in its full form.
  return {&base_, std::string(path)};
}

// Every method that takes a path follows the same two steps: route the path, then call the chosen
// file system with the rewritten path.
bool ProgramFolderOverlay::FileExists(std::string_view path) {
  auto [files, routed] = Route(path);
  return files->FileExists(routed);
}
bool ProgramFolderOverlay::DirectoryExists(std::string_view path) {
  auto [files, routed] = Route(path);
  return files->DirectoryExists(routed);
}
EntryKind ProgramFolderOverlay::KindOf(std::string_view path) {
  auto [files, routed] = Route(path);
  return files->KindOf(routed);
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
// Queries without a path describe the machine being examined, so they come from the base even for
// code in the program folder.
std::string ProgramFolderOverlay::ExpandEnvironment(std::string_view text) {
  return base_.ExpandEnvironment(text);
}
std::string ProgramFolderOverlay::SystemFolder() { return base_.SystemFolder(); }
std::optional<VersionRecord> ProgramFolderOverlay::QueryVersion() { return base_.QueryVersion(); }
Wow64Answer ProgramFolderOverlay::QueryWow64() { return base_.QueryWow64(); }
std::string ProgramFolderOverlay::CurrentDirectory() { return base_.CurrentDirectory(); }
std::string ProgramFolderOverlay::ProgramPath() { return base_.ProgramPath(); }

}  // namespace qv::cli
