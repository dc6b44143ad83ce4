/*
 * Carries out the host side of whole-file writes with plain descriptor calls, chosen per platform
 * at compile time: the Windows CRT underscore functions or the POSIX calls. WriteHostTemporary
 * creates a uniquely named sibling, fills it and syncs it. ReplaceHostFile then renames that
 * sibling over the target and syncs the folder. MappedFileSystem calls ProbeHostFileWritable first
 * to learn whether the target may be written at all. Every function reports an errno value.
 */
#include "platform/files/HostFileWrites.h"

#include <fcntl.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <system_error>

#include "platform/files/TemporarySibling.h"

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace qv {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
int OpenForWriting(const fs::path& file) { return _wopen(file.c_str(), _O_WRONLY | _O_BINARY); }
int CreateNew(const fs::path& file) {
  return _wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
long WriteSome(int fd, const char* bytes, std::size_t size) {
  // Passes at most INT_MAX bytes per call, because the CRT takes an unsigned count and returns an
  // int; WriteAll loops over the rest.
  return _write(fd, bytes, static_cast<unsigned>(size > INT_MAX ? INT_MAX : size));
}
int Sync(int fd) { return _commit(fd); }
int Close(int fd) { return _close(fd); }
std::uint32_t ProcessId() { return static_cast<std::uint32_t>(_getpid()); }
#else
int OpenForWriting(const fs::path& file) { return open(file.c_str(), O_WRONLY | O_CLOEXEC); }
int CreateNew(const fs::path& file) {
  return open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
long WriteSome(int fd, const char* bytes, std::size_t size) {
  return static_cast<long>(write(fd, bytes, size > INT_MAX ? INT_MAX : size));
}
int Sync(int fd) { return fsync(fd); }
int Close(int fd) { return close(fd); }
std::uint32_t ProcessId() { return static_cast<std::uint32_t>(getpid()); }
#endif

// On Linux a rename is kept in the folder's own entries: until the folder is
// on the disk, a power cut can bring the old file back. Best effort: the new
// file is in place either way.
void SyncFolderOf([[maybe_unused]] const fs::path& file) {
#ifndef _WIN32
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
#endif
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const long written = WriteSome(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    // A write that makes no progress is treated as a full disk, so the loop cannot spin forever.
    if (written == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  // The data is synced before the descriptor is closed, so the later rename never puts a file
  // whose content is not yet on the disk in the target's place.
  return Sync(fd) == 0 ? 0 : errno;
}

// The errno of a failed file-system call; libstdc++ on Windows reports
// Windows codes, whose generic condition is the errno value.
int ErrnoOf(const std::error_code& error) { return error.default_error_condition().value(); }

}  // namespace

int ProbeHostFileWritable(const fs::path& file) {
  const int fd = OpenForWriting(file);
  if (fd < 0) return errno;
  Close(fd);
  return 0;
}

int WriteHostTemporary(const fs::path& folder, std::string_view bytes, fs::path& written) {
  int fd = -1;
  // Up to kTemporarySiblingAttempts names are tried. Only a name clash (EEXIST) moves on to the
  // next name; any other open failure ends the call at once.
  for (int attempt = 0; attempt < kTemporarySiblingAttempts && fd < 0; ++attempt) {
    written = folder / TemporarySiblingName(ProcessId());
    fd = CreateNew(written);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  int error = WriteAll(fd, bytes);
  // A failing close can also lose data, but its error is kept only when the write itself
  // succeeded.
  if (Close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    std::error_code ignored;
    fs::remove(written, ignored);
  }
  return error;
}

int ReplaceHostFile(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::rename(from, to, error);
  if (!error) {
    SyncFolderOf(to);
    return 0;
  }
  std::error_code ignored;
  fs::remove(from, ignored);
  return ErrnoOf(error);
}

}  // namespace qv
