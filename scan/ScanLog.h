#pragma once
// The scan log: one small text file per scan in the log folder, named by the
// scan's end time, with the date and time and the number of findings.
#include <stdexcept>
#include <string>

namespace qv {

// A log that cannot be written: "Unable to create directory" or
// "Cannot create file "%s". %s".
class ScanLogError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "Log scanning" exists and reads exactly 1. Raises RegistryError for a value
// of another type.
bool ScanLogEnabled();
// The "Log folder" setting, empty or ending with a backslash.
std::string LogFolder();
// Writes the log when logging is on; returns its path ("" when off). Raises
// ScanLogError when it cannot be written.
std::string WriteScanLog(int findingCount);

}  // namespace qv
