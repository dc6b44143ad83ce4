#pragma once
// Locales for the UI tests: the list view sorts only through the platform's
// comparison, so a test locale with a known (or a deliberately odd) order
// shows that it does.
#include <cctype>
#include <stdexcept>
#include <string>

#include "platform/Services.h"

namespace qv::test {

// ASCII letters without regard to case first, then lower before upper case
// (as CompareString with an English locale).
class CaseInsensitiveLocale : public Locale {
 public:
  LocalTime Now() override { return {}; }
  std::string ShortDateFormat() override { return "M/d/yyyy"; }
  std::string LongTimeFormat() override { return "h:mm:ss tt"; }
  int CompareStrings(std::string_view a, std::string_view b) override {
    ++comparisons;
    if (failAfter >= 0 && comparisons > failAfter) throw std::runtime_error("comparison failed");
    const int folded = Compare(a, b, true);
    return reversed ? -(folded != 0 ? folded : Compare(b, a, false))
                    : (folded != 0 ? folded : Compare(b, a, false));
  }

  bool reversed = false;
  int failAfter = -1;  // throw from this comparison on (-1: never)
  int comparisons = 0;

 private:
  static int Compare(std::string_view a, std::string_view b, bool fold) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
      int x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
      if (fold) x = std::tolower(x), y = std::tolower(y);
      if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  }
};

}  // namespace qv::test
