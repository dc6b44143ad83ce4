// libFuzzer target: the shell-link reader on arbitrary bytes. Build with
// -DQUORVANE_FUZZ=ON and clang; run e.g.
//   fuzz_shelllink CORPUS tests/fixtures/shortcuts -max_total_time=600
// (the kept links make good seeds).
//
// libFuzzer hands over a buffer of exactly the input's size, so the address
// sanitizer reports any read past the end. Besides crashes and sanitizer
// findings it checks what the reader promises: no zero character in a path,
// nothing in it that the file did not hold (at most three UTF-8 bytes per
// input byte, and the one backslash that joins base and suffix), and the same
// answer every time.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/shell/ShellLink.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = qv::ShellLinkTargetPath(bytes);
  Require(path.find('\0') == std::string::npos);
  Require(path.size() <= 3 * size + 1);
  Require(qv::ShellLinkTargetPath(bytes) == path);
  return 0;
}
