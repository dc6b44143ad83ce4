#pragma once
// Shared Folder: the network share registrations. A share whose folder is
// gone is reported: a drive's share ("X:") by its name, any other by the
// folder its data names. The base repair deletes the share's value.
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
