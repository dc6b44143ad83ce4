/*
 * KeyCounter counts successful key opens, and ScanProgress draws them as one status line that
 * carriage returns rewrite in place. Show throttles redraws, Draw overwrites the previous line,
 * and Clear blanks it. Text written to Messages() passes through ClearingBuffer, which calls Clear
 * first so the text starts on an empty line; the destructor clears as well.
 */
#include "tools/cli/ScanProgress.h"

namespace qv::cli {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
// Longer lines would wrap, and a wrapped line cannot be redrawn in place.
constexpr std::size_t kMaximumWidth = 79;

}  // namespace

std::uint32_t KeyCounter::OpenKey(KeyHandle base, std::string_view subKey, std::uint32_t access,
                                  KeyHandle* result) {
  const std::uint32_t status = ForwardingRegistry::OpenKey(base, subKey, access, result);
  // Only successful opens count, so probes of missing keys add nothing.
  if (status == reg::kSuccess) ++opened_;
  return status;
}

ScanProgress::ScanProgress(std::ostream& terminal) : terminal_(terminal) {}

ScanProgress::~ScanProgress() { Clear(); }

void ScanProgress::Show(const std::string& category, std::uint64_t keys, int findings) {
  const auto now = std::chrono::steady_clock::now();
  // A redraw is skipped only when the category is unchanged, a line is shown and less than 100 ms
  // have passed; a new category or a cleared line draws at once.
  if (category == category_ && shownWidth_ != 0 && now - lastDrawn_ < kRedrawInterval) return;
  category_ = category;
  lastDrawn_ = now;
  Draw(category + ": " + std::to_string(keys) + " keys, " + std::to_string(findings) +
       (findings == 1 ? " finding" : " findings"));
}

void ScanProgress::Draw(const std::string& text) {
  const std::string line = text.substr(0, kMaximumWidth);
  // Blanks cover the rest of a longer line drawn before.
  const std::size_t cover = shownWidth_ > line.size() ? shownWidth_ - line.size() : 0;
  terminal_ << '\r' << line << std::string(cover, ' ');
  if (cover != 0) terminal_ << '\r' << line;
  terminal_.flush();
  // An empty line is recorded as width 1 so that 0 keeps meaning no line is shown.
  shownWidth_ = line.empty() ? 1 : line.size();
}

void ScanProgress::Clear() {
  if (shownWidth_ == 0) return;
  terminal_ << '\r' << std::string(shownWidth_, ' ') << '\r';
  terminal_.flush();
  shownWidth_ = 0;
  category_.clear();
}

int ScanProgress::ClearingBuffer::overflow(int c) {
  progress_.Clear();
  // An eof argument is only a flush request, so nothing is written and a non-eof value reports
  // success.
  if (c == traits_type::eof()) return traits_type::not_eof(c);
  progress_.terminal_.put(static_cast<char>(c));
  return c;
}

std::streamsize ScanProgress::ClearingBuffer::xsputn(const char* text, std::streamsize count) {
  progress_.Clear();
  progress_.terminal_.write(text, count);
  return count;
}

int ScanProgress::ClearingBuffer::sync() {
  progress_.terminal_.flush();
  return 0;
}

}  // namespace qv::cli
