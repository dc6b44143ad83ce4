// libFuzzer target: CommandLineToFilePath and PathExists on arbitrary
// registry text, over a small mapped tree. Build with -DQUORVANE_FUZZ=ON and
// clang; run e.g. `fuzz_paths -max_len=70000 -max_total_time=600`.
//
// The first input byte chooses Strict and the WOW64 answer; the rest is the
// text. Besides crashes, hangs and sanitizer findings it checks what the
// conversion promises for every text that is not a network path: no switch
// ("/"), no resource index (","), no trailing blank or control character.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "platform/files/MappedFileSystem.h"
#include "platform/Platform.h"
#include "platform/processes/ProgramTable.h"
#include "platform/uUtils.h"

namespace {

namespace fs = std::filesystem;

class FuzzMachine {
 public:
  FuzzMachine() : root_(fs::temp_directory_path() / ("quorvane-fuzz-" + std::to_string(::getpid()))) {
    for (const char* folder : {"Windows/System32", "Windows/Sysnative", "Program Files/App",
                               "Program Files/Quorvane", "A B", "Donn\xC3\xA9" "es"})
      fs::create_directories(root_ / folder);
    for (const char* file : {"Windows/notepad.exe", "Windows/System32/rundll32.exe",
                             "Windows/System32/shell32.dll", "Windows/Sysnative/x.dll",
                             "Program Files/App/app.exe", "Program Files/Quorvane/tool.exe",
                             "A B/x.exe", "Donn\xC3\xA9" "es/\xC3\x89t\xC3\xA9.exe"})
      std::ofstream(root_ / file) << "MZ";
    files_.MapDrive('C', root_);
    files_.SetEnvironment("LONG", std::string(1000, 'L'));
    qv::Platform::Install(qv::PlatformServices{.files = &files_, .processes = &programs_});
  }
  ~FuzzMachine() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  qv::MappedFileSystem& Files() { return files_; }

 private:
  fs::path root_;
  qv::MappedFileSystem files_;
  qv::ProgramTable programs_;
};

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzMachine machine;
  if (size == 0) return 0;
  const bool strict = (data[0] & 1) != 0;
  machine.Files().SetWow64((data[0] & 2) != 0 ? qv::Wow64Answer::Yes : qv::Wow64Answer::No);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::string path = qv::CommandLineToFilePath(text);
  if (text.substr(0, 2) != "\\\\") {
    Require(path.find('/') == std::string::npos);
    Require(path.find(',') == std::string::npos);
    Require(path.empty() || static_cast<unsigned char>(path.back()) > ' ');
  }
  qv::PathExists(text, strict);
  qv::IsAbsolutePath(text);
  return 0;
}
