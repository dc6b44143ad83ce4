#pragma once
// Obsolete Software: top-level software keys whose whole tree holds no data.
#include <string>

#include "scan/RoutineToolkit.h"

namespace qv {

class TRoutineSoftware : public TCheckRoutine {
 public:
  std::string CategoryName() const override;
  std::string Description() const override;
  // Walks all four software keys to the end: no ignore list, no stop test and
  // no message pump.
  void Scan(ListItem& scanRow) override;
  // The base repair, after a fresh look: an "Empty key" finding whose tree
  // holds data by now (or can no longer be read) is left alone, since the
  // deletion takes the whole vendor tree.
  void Fix(ListItem& findingRow, const std::string& location, RootKey rootKey,
           const std::string& keyPath, const std::string& name) override;

 private:
  ItemEnd CheckVendorKey(const WalkItem& vendor);
};

}  // namespace qv
