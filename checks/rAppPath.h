#pragma once
// Application Path: the keys through which Windows finds a program by its
// file name. Reports application subkeys whose default value names a missing
// program, and subkeys without any value; the repair deletes the subkey.
#include <string>

#include "scan/RoutineToolkit.h"

namespace qv {

class TRoutineAppPath : public TCheckRoutine {
 public:
  std::string CategoryName() const override;
  std::string Description() const override;
  void Scan(ListItem& scanRow) override;
  void Fix(ListItem& findingRow, const std::string& location, RootKey rootKey,
           const std::string& keyPath, const std::string& name) override;

 private:
  ItemEnd CheckApplication(const WalkItem& application);
};

}  // namespace qv
