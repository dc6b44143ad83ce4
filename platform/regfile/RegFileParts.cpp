// A large `.reg` text parsed in two parts at once, on two threads; the
// result is the one parsing it whole gives, errors included.
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

#include "platform/regfile/RegFileParser.h"
#include "platform/regfile/RegTextParser.h"

namespace qv {

namespace {
// Where a second part can start: a key line after a blank line past the
// middle, as regedit writes before every key. A blank line ends any value,
// hex data continued over lines included, so both parts parse exactly as
// the whole file would. npos when there is none.
std::size_t SecondPartStart(std::u16string_view text) {
  for (std::size_t at = FindLineFeed(text, text.size() / 2); at != std::u16string_view::npos;
       at = FindLineFeed(text, at + 1)) {
    std::size_t next = at + 1;
    if (next < text.size() && text[next] == u'\r') ++next;
    if (next + 1 < text.size() && text[next] == u'\n' && text[next + 1] == u'[') return next + 1;
  }
  return std::u16string_view::npos;
}

std::uint32_t CountLineFeeds(std::u16string_view text) {
  constexpr std::uint64_t kLanes = 0x0001000100010001ull;
  constexpr std::uint64_t kLow15 = 0x7FFF7FFF7FFF7FFFull;
  std::uint32_t count = 0;
  std::size_t i = 0;
  for (; i + 4 <= text.size(); i += 4) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    const std::uint64_t x = word ^ (kLanes * u'\n');
    // The top bit of every lane that is zero, and of no other; moved to the
    // bottom of its lane and the four lanes summed into the top one.
    const std::uint64_t zeroLanes = ~(((x & kLow15) + kLow15) | x | kLow15);
    count += static_cast<std::uint32_t>(((zeroLanes >> 15) * kLanes) >> 48);
  }
  for (; i < text.size(); ++i) count += text[i] == u'\n';
  return count;
}

ParsedRegFile ParseInTwoParts(std::u16string_view text, std::size_t split,
                              const std::string& fileName, RegBadLines badLines) {
  ParsedRegFile later;
  std::exception_ptr laterError;
  const RegFileFormat format = RegHeaderFormat(text);
  std::thread worker([&] {
    try {
      later = ParseRegTextAfterHeader(text.substr(split), fileName,
                                      CountLineFeeds(text.substr(0, split)), format, badLines);
    } catch (...) {
      laterError = std::current_exception();
    }
  });
  ParsedRegFile parsed;
  std::exception_ptr firstError;
  try {
    parsed = ParseRegTextFromHeader(text.substr(0, split), fileName, badLines);
  } catch (...) {
    firstError = std::current_exception();
  }
  worker.join();
  // The error the whole file would have raised is the first in file order.
  if (firstError) std::rethrow_exception(firstError);
  if (laterError) std::rethrow_exception(laterError);
  parsed.operations.Append(std::move(later.operations));
  parsed.skipped.insert(parsed.skipped.end(), later.skipped.begin(), later.skipped.end());
  return parsed;
}
}  // namespace

ParsedRegFile ParseRegUtf16(std::u16string_view text, const std::string& fileName,
                            std::size_t twoPartUnits, RegBadLines badLines) {
  const std::size_t split =
      text.size() >= twoPartUnits ? SecondPartStart(text) : std::u16string_view::npos;
  if (split != std::u16string_view::npos) {
    try {
      return ParseInTwoParts(text, split, fileName, badLines);
    } catch (const std::system_error&) {
      // No thread to be had: parse in one part below.
    }
  }
  return ParseRegTextFromHeader(text, fileName, badLines);
}

}  // namespace qv
