// The mapped file system under test: drive C: over a fresh host folder, laid
// out as a 64-bit Windows (a Windows folder with System32 and SysWOW64, both
// Program Files folders), as Wine's 64-bit prefix is.
#include "tests/platform/FileSystemUnderTest.h"
#include "tests/support/MappedTree.h"

namespace qv::test {
namespace {
class MappedFileSystemUnderTest : public FileSystemUnderTest {
 public:
  MappedFileSystemUnderTest() {
    for (const char* folder : {"C:\\Windows\\System32", "C:\\Windows\\SysWOW64", "C:\\Program Files",
                               "C:\\Program Files (x86)"})
      tree_.AddFolder(folder);
  }
  FileSystem& Files() override { return tree_.Files(); }
  Shell& ShellServices() override { return tree_.Shell(); }
  bool ChangeCurrentDirectory(const std::string& path) override {
    tree_.Files().SetWorkingDirectory(path);
    return true;
  }

 private:
  MappedTree tree_;
};
}  // namespace

std::unique_ptr<FileSystemUnderTest> MakeFileSystemUnderTest() {
  return std::make_unique<MappedFileSystemUnderTest>();
}
}  // namespace qv::test
