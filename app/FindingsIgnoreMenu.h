#pragma once
// The findings list's context menu: "Ignore this key" puts the selected
// finding's location on the ignore list, "Ignore this value" (for a finding
// of a value) lists the value under the entry of the key that holds it, as
// the ignore-list editor stores them. The rows the new entry covers leave
// the findings list at once, and the next scan leaves them out; the settings
// dialog shows the entry when it is next opened.
#include <optional>
#include <string>

#include "ui/PopupMenu.h"

namespace qv {

class ListItem;
class ScanPage;
struct IgnoreRule;

inline constexpr const char* kIgnoreThisKey = "Ignore this key";
inline constexpr const char* kIgnoreThisValue = "Ignore this value";

// The key and the value name a finding names, when it names a value.
struct FindingValue {
  std::string keyLocation;
  std::string valueName;
};
// Asks the registry: the location's last component is a value of its parent
// key (and no key of that name), or the location is a key that holds a value
// named as the finding's value column. None for a finding of a key.
std::optional<FindingValue> ValueOfFinding(const std::string& location, const std::string& value);

class FindingsIgnoreMenu {
 public:
  // Becomes the context menu of the page's findings list.
  explicit FindingsIgnoreMenu(ScanPage& page);

  PopupMenu FindingsPopup;

  void IgnoreThisKey();
  void IgnoreThisValue();

 private:
  // Enables the commands for the selected finding.
  void Prepare();
  // Removes the findings the rule covers, with their counts.
  void RemoveCovered(const IgnoreRule& rule);
  void Uncount(const ListItem& finding);

  ScanPage& page_;
};

}  // namespace qv
