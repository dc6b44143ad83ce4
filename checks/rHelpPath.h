#pragma once
// Help and Resources: the Windows help-file lists (value name = help file,
// text = its folder) and the HELPDIR keys of the type-library registrations.
// Reports missing help files and missing or empty help folders; the base
// repair deletes the help file's value or the HELPDIR key.
#include <string>

#include "scan/Routines.h"

namespace qv {

class TRoutineHelpPath : public TRoutine {
 public:
  std::string CategoryName() const override;
  std::string Description() const override;
  void Scan(ListItem& scanRow) override;

 private:
  void ScanHelpList(ListItem& scanRow, const std::string& keyPath);
  void ScanTypeLibHelpDirs(ListItem& scanRow, RootKey rootKey, const std::string& keyPath);
};

}  // namespace qv
