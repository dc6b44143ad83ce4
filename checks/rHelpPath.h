#pragma once
// Help and Resources: the Windows help-file lists (value name = help file,
// text = its folder) and the HELPDIR keys of the type-library registrations.
// Reports missing help files and missing or empty help folders; the base
// repair deletes the help file's value or the HELPDIR key.
#include <string>

#include "scan/RoutineToolkit.h"

namespace qv {

class TRoutineHelpPath : public TCheckRoutine {
 public:
  std::string CategoryName() const override;
  std::string Description() const override;
  void Scan(ListItem& scanRow) override;

 private:
  ItemEnd CheckHelpFile(const WalkItem& helpFile);
  ItemEnd CheckTypeLibHelpDirs(const WalkItem& library);
};

}  // namespace qv
