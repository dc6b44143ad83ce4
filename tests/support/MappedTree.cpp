/*
 * Builds a disposable Windows-like machine on the host. A unique temporary folder holds one
 * subfolder per mapped drive, starting with C:. The tree's registry, files, programs, shell,
 * locale and a message collector are installed as platform services for the tree's lifetime.
 * LoadReg turns .reg text into the UTF-16 bytes the importer takes, and AddFolder and AddFile
 * create Windows paths through the mapped file system. The destructor removes the services before
 * deleting the host folder.
 */
#include "tests/support/MappedTree.h"

#include <atomic>
#include <stdexcept>

#include <unistd.h>

#include "platform/processes/RegistryEditorProgram.h"
#include "platform/regfile/RegFile.h"
#include "platform/text/TextEncoding.h"
#include "platform/uUtils.h"

namespace qv::test {

namespace fs = std::filesystem;

namespace {
// The process id keeps processes apart and the counter keeps trees within one process apart.
// remove_all clears anything an earlier process left under the same name.
fs::path MakeHostFolder() {
  static std::atomic<int> counter{0};
  const fs::path folder = fs::temp_directory_path() /
                          ("quorvane-tree-" + std::to_string(::getpid()) + "-" +
                           std::to_string(counter++));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

void Require(bool ok, const std::string& what, std::string_view path) {
  if (!ok) throw std::runtime_error("MappedTree: cannot " + what + " " + std::string(path));
}
}  // namespace

MappedTree::MappedTree() : root_(MakeHostFolder()) {
  AddDrive('C');
  // Plain messages are collected into messages_ instead of being shown.
  platform_ = std::make_unique<ScopedPlatform>(PlatformServices{
      .registry = &registry_,
      .files = &files_,
      .processes = &programs_,
      .shell = &shell_,
      .locale = &locale_,
      .showPlainMessage = [this](const std::string& text) { messages_.push_back(text); },
  });
  RegisterRegistryEditor();
}

void MappedTree::RegisterRegistryEditor() {
  programs_.Register(WindowsDirectory() + "regedit.exe", RegistryEditorProgram(registry_, files_));
}

MappedTree::~MappedTree() {
  // Services are removed first so nothing reaches the members while the folder is deleted. Errors
  // are ignored so the destructor cannot throw.
  platform_.reset();
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void MappedTree::AddDrive(char letter) {
  const fs::path folder = root_ / std::string(1, letter);
  fs::create_directories(folder);
  files_.MapDrive(letter, folder);
}

void MappedTree::LoadReg(std::string_view regText) {
  const std::string text = "Windows Registry Editor Version 5.00\r\n\r\n" + std::string(regText);
  // The importer takes UTF-16LE with BOM for version 5 files.
  std::string bytes;
  // Each unit is written as a little-endian pair, low byte first: the BOM U+FEFF becomes FF FE,
  // and W (0x57) becomes 57 00.
  for (char16_t c : u"\xFEFF" + Utf8ToUtf16(text)) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  ImportRegText(registry_, bytes, "fixture.reg");
}

std::string MappedTree::AddFolder(std::string_view windowsPath) {
  const std::string full = files_.FullPath(windowsPath);
  Require(!full.empty(), "name the folder", windowsPath);
  for (std::size_t at = full.find('\\', 3); ; at = full.find('\\', at + 1)) {
    const std::string prefix = full.substr(0, at);
    if (!files_.DirectoryExists(prefix)) Require(files_.MakeDirectory(prefix), "create", prefix);
    if (at == std::string::npos) break;
  }
  return std::string(windowsPath);
}

std::string MappedTree::AddFile(std::string_view windowsPath, std::string_view bytes) {
  const std::string full = files_.FullPath(windowsPath);
  // Requiring more than 3 characters rejects a bare drive root such as C:\. A parent that is only
  // the root needs no folder created.
  Require(full.size() > 3, "name the file", windowsPath);
  const std::string folder = WindowsParentFolder(full);
  if (folder.size() > 3) AddFolder(folder);
  Require(files_.WriteFile(full, bytes), "write", windowsPath);
  return std::string(windowsPath);
}

bool MappedTree::Exists(std::string_view windowsPath) {
  return files_.FileExists(windowsPath) || files_.DirectoryExists(windowsPath);
}

std::string MappedTree::ReadFile(std::string_view windowsPath) {
  // A missing or unreadable file reads as empty text, the same as an empty file.
  return files_.ReadFile(windowsPath).value_or("");
}

fs::path MappedTree::HostPath(std::string_view windowsPath) const {
  // A path on no mapped drive gives an empty host path.
  return files_.HostPath(windowsPath).value_or(fs::path());
}

}  // namespace qv::test
