#pragma once
// `.reg` files as the Windows registry editor reads and writes them, on any
// RegistryBackend: "Windows Registry Editor Version 5.00" (UTF-16LE with BOM)
// and "REGEDIT4" (ANSI, Windows-1252).
//
// Import parses the whole file before it changes anything, so a malformed
// file leaves the registry untouched. Export writes byte for byte what regedit
// writes: header, blank line, each key with its values, a blank line after
// each key, subkeys depth-first, hex data wrapped at 80 columns.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/RegistryTypes.h"

namespace qv {

class RegistryBackend;

enum class RegFileFormat { Version5, Regedit4 };

// A file that cannot be read, parsed or fully applied. The message names the
// file and, where there is one, the line: "demo.reg, line 12: unterminated string".
class RegFileError : public std::runtime_error {
 public:
  RegFileError(const std::string& fileName, std::size_t line, const std::string& what);
  RegFileError(const std::string& fileName, const std::string& what);
  std::size_t Line() const { return line_; }  // 0 when the error has no line

 private:
  std::size_t line_ = 0;
};

// What a reader does with a line it cannot read: a malformed value, text
// after one, a key under an unknown root, a line that is none of these.
enum class RegBadLines {
  Refuse,  // the whole file is refused with the line's error, nothing changed
  Skip,    // as Windows' regedit imports: the line is passed over (a key line
           // with the values below it) and the rest of the file applied
};

// Reads fileBytes (BOM and header decide the format) and applies it to the
// backend. Raises RegFileError for a malformed file, with nothing changed;
// with RegBadLines::Skip only for one that is no registry file at all (its
// header, an odd UTF-16 length) and returns the lines passed over, each as
// the error that would have refused the file, in file order.
// Refusals by the registry while applying (a key that cannot be created, a
// value that cannot be set) do not stop the import, as with regedit; the first
// of them is raised as RegFileError once the rest of the file is applied.
std::vector<RegFileError> ImportRegText(RegistryBackend& backend, std::string_view fileBytes,
                                        const std::string& fileName,
                                        RegBadLines badLines = RegBadLines::Refuse);
// As ImportRegText on the bytes of a host file; a file that cannot be read
// raises RegFileError naming hostPath.
void ImportRegFile(RegistryBackend& backend, const std::string& hostPath);

// Whether the bytes (a file's first few hundred are enough) begin with the
// header of a version 5 (UTF-16LE with BOM) or a REGEDIT4 file: the test that
// a file is a registry export at all.
bool HasRegFileHeader(std::string_view fileStart);

// The file bytes of an export of each key with everything below it. Keys are
// full names: "HKEY_CURRENT_USER\Software\X" or a bare root long name; the
// short root forms (HKCU, ...) are accepted too. Raises std::invalid_argument
// when a key names no known root or does not exist.
std::string ExportRegText(RegistryBackend& backend, const std::vector<std::string>& keys,
                          RegFileFormat format = RegFileFormat::Version5);
// The same bytes handed to write in chunks of a few hundred kilobytes, so
// the whole file is never held. write returns false to end the export there.
// False when a key is missing or unknown (write is never called), when a key
// went away meanwhile, or when write ended it.
bool ExportRegStream(RegistryBackend& backend, const std::vector<std::string>& keys,
                     RegFileFormat format, const std::function<bool(std::string_view)>& write);
// Writes ExportRegText to hostPath. False, with no file written, when a key is
// missing or unknown; false when the file cannot be written.
bool ExportRegFile(RegistryBackend& backend, const std::string& hostPath,
                   const std::vector<std::string>& keys,
                   RegFileFormat format = RegFileFormat::Version5);

// Splits a full key name into its root and the path below it (without leading
// or trailing backslash). Root names compare without regard to case; both the
// long names and regedit's short forms (HKCR, HKCU, HKLM, HKU, HKCC) count.
// False for an unknown root.
bool ParseRegKeyName(std::string_view fullName, RootKey* root, std::string_view* path);

}  // namespace qv
