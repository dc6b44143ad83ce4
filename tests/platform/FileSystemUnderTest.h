#pragma once
// The file system a conformance test program runs against, with the few
// set-up operations that differ between implementations. Drive C: is
// writable; the suite works below C:\QuorvaneFsTest.
#include <memory>
#include <string>

#include "platform/Services.h"

namespace qv::test {

class FileSystemUnderTest {
 public:
  virtual ~FileSystemUnderTest() = default;
  virtual FileSystem& Files() = 0;
  virtual Shell& ShellServices() = 0;
  // The process's current folder (absolute Windows path); false when refused.
  virtual bool ChangeCurrentDirectory(const std::string& path) = 0;
  // False where a folder lists in another order than NTFS gives (Wine lists
  // in the order of the host folder).
  virtual bool ListsAsNtfs() { return true; }
  // False where an unknown %NAME% is passed over whole (Wine); Windows keeps
  // its "%" and reads on right after it.
  virtual bool ExpandsAsWindows() { return true; }
};

std::unique_ptr<FileSystemUnderTest> MakeFileSystemUnderTest();

}  // namespace qv::test
