/*
 * Creates chains of folders on the platform's file system. It walks up a backslash path
 * recursively until it reaches an existing folder or a path start (a drive or a share), then makes
 * each missing folder on the way back down.
 */
#include "platform/files/Folders.h"

#include "platform/Platform.h"
#include "platform/Services.h"

namespace qv {

namespace {
// "C:", "C:\", "\\server\share": where a path starts; never created.
bool IsPathStart(std::string_view path) {
  if (path.size() <= 3 && path.size() >= 2 && path[1] == ':') return true;
  if (path.size() >= 2 && path.substr(0, 2) == "\\\\")
    return path.find('\\', 2) == std::string_view::npos ||
           path.find('\\', path.find('\\', 2) + 1) == std::string_view::npos;
  return path.empty();
}
}  // namespace

bool ForceDirectories(std::string_view path) {
  while (path.size() > 3 && path.back() == '\\') path.remove_suffix(1);
  FileSystem& files = Platform::Files();
  if (path.empty()) return false;
  if (files.DirectoryExists(path)) return true;
  if (IsPathStart(path)) return false;
  const std::size_t slash = path.rfind('\\');
  if (slash != std::string_view::npos) {
    const std::string_view parent = path.substr(0, slash);
    const bool parentReady = IsPathStart(parent) ? files.DirectoryExists(std::string(parent) + "\\")
                                                 : ForceDirectories(parent);
    if (!parentReady) return false;
  }
  // A folder that some other caller made in the meantime still counts as success.
  return files.MakeDirectory(path) || files.DirectoryExists(path);
}

std::string WithTrailingBackslash(std::string_view path) {
  std::string text(path);
  if (!text.empty() && text.back() != '\\') text += '\\';
  return text;
}

}  // namespace qv
