// The Win32 file system under test: the real one (Wine's prefix when run on
// Linux). The current folder is put back afterwards.
#include "platform/Win32Api.h"
#include "platform/ServicesWin32.h"
#include "tests/platform/FileSystemUnderTest.h"

namespace qv::test {
namespace {

// Wine's ntdll exports its version; Windows' does not.
bool RunningUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class Win32FileSystemUnderTest : public FileSystemUnderTest {
 public:
  Win32FileSystemUnderTest() : saved_(files_.CurrentDirectory()) {}
  ~Win32FileSystemUnderTest() override { ChangeCurrentDirectory(saved_); }
  FileSystem& Files() override { return files_; }
  Shell& ShellServices() override { return shell_; }
  bool ChangeCurrentDirectory(const std::string& path) override {
    return IsApiText(path) && ::SetCurrentDirectoryW(Wide(path).c_str()) != 0;
  }
  bool ListsAsNtfs() override { return !RunningUnderWine(); }
  bool ExpandsAsWindows() override { return !RunningUnderWine(); }

 private:
  Win32FileSystem files_;
  Win32Shell shell_;
  std::string saved_;
};
}  // namespace

std::unique_ptr<FileSystemUnderTest> MakeFileSystemUnderTest() {
  return std::make_unique<Win32FileSystemUnderTest>();
}
}  // namespace qv::test
