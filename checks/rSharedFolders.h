#pragma once
// Shared Folder: the network share registrations. Every share value whose
// name has exactly two characters is taken for a folder path and reported
// when no such folder exists; the base repair deletes the value.
#include <string>

#include "scan/RoutineToolkit.h"

namespace qv {

class TRoutineSharedFolders : public TCheckRoutine {
 public:
  std::string CategoryName() const override;
  std::string Description() const override;
  void Scan(ListItem& scanRow) override;

 private:
  ItemEnd CheckShare(const WalkItem& share);
};

}  // namespace qv
