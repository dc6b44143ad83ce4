#pragma once
// MUI cache: value names of the current user's MUI cache whose file is gone.
#include <string>

#include "scan/RoutineToolkit.h"

namespace qv {

class TRoutineMUI : public TCheckRoutine {
 public:
  std::string CategoryName() const override;
  std::string Description() const override;
  void Scan(ListItem& scanRow) override;
  // Deletes the value the finding's "Value" column names from the key its
  // "Location" column names (the location names the key, not the value).
  void Fix(ListItem& findingRow, const std::string& location, RootKey rootKey,
           const std::string& keyPath, const std::string& name) override;

 protected:
  // The cache key stays; only its values go.
  bool RepairMayDeleteKeys() const override { return false; }

 private:
  ItemEnd CheckCachedFile(const WalkItem& item);
};

}  // namespace qv
