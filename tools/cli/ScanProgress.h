#pragma once
// A one-line display of a running scan for a terminal: the category being
// scanned, the keys walked and the findings so far, redrawn in place at most
// ten times a second. Other text for the same terminal (message boxes) goes
// through Messages(), which takes the line away first, so it never ends up
// behind the display.
#include <chrono>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>

#include "platform/registry/ForwardingRegistry.h"

namespace qv::cli {

// Counts the keys opened through it: the keys a scan walks.
class KeyCounter : public ForwardingRegistry {
 public:
  using ForwardingRegistry::ForwardingRegistry;
  std::uint32_t OpenKey(KeyHandle base, std::string_view subKey, std::uint32_t access,
                        KeyHandle* result) override;
  std::uint64_t Opened() const { return opened_; }

 private:
  std::uint64_t opened_ = 0;
};

class ScanProgress {
 public:
  explicit ScanProgress(std::ostream& terminal);
  ~ScanProgress();

  // Redraws the line when the category changed or a tenth of a second passed.
  void Show(const std::string& category, std::uint64_t keys, int findings);
  // Takes the line away (until the next Show).
  void Clear();
  std::ostream& Messages() { return messages_; }

 private:
  // Hands text on to the terminal, the line taken away first.
  class ClearingBuffer : public std::streambuf {
   public:
    explicit ClearingBuffer(ScanProgress& progress) : progress_(progress) {}

   protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

   private:
    ScanProgress& progress_;
  };

  void Draw(const std::string& line);

  std::ostream& terminal_;
  ClearingBuffer buffer_{*this};
  std::ostream messages_{&buffer_};
  std::string category_;
  std::size_t shownWidth_ = 0;  // 0: no line shown
  std::chrono::steady_clock::time_point lastDrawn_;
};

}  // namespace qv::cli
