#pragma once
// Shared DLLs: the Windows shared-library list, in which every value name is
// the full path of a file. Reports the paths whose file is gone; the repair
// deletes the value.
#include <string>

#include "scan/RoutineToolkit.h"

namespace qv {

class TRoutineSharedDLLs : public TCheckRoutine {
 public:
  std::string CategoryName() const override;
  std::string Description() const override;
  void Scan(ListItem& scanRow) override;
  // The value name is a file path, so it is taken from the location (the text
  // after the walked key) rather than from the location's last component.
  void Fix(ListItem& findingRow, const std::string& location, RootKey rootKey,
           const std::string& keyPath, const std::string& name) override;

 private:
  ItemEnd CheckSharedFile(const WalkItem& item);
};

}  // namespace qv
