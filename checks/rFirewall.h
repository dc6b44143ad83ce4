#pragma once
// Firewall settings: firewall rules of each control set whose program is gone.
#include <string>

#include "scan/RoutineToolkit.h"

namespace qv {

class TRoutineFirewall : public TCheckRoutine {
 public:
  std::string CategoryName() const override;
  std::string Description() const override;
  // No ignore list; a stop ends the rules key being walked only.
  void Scan(ListItem& scanRow) override;
  // Deletes the rule value the finding's "Location" column names, when it
  // lies in one of the walked rules keys; other locations are left alone.
  void Fix(ListItem& findingRow, const std::string& location, RootKey rootKey,
           const std::string& keyPath, const std::string& name) override;

 private:
  void TestRule(ListItem& scanRow, const std::string& location, const std::string& rule);
};

}  // namespace qv
