#pragma once
// Windows Fonts: the installed-font list, one value per font naming its file
// (a bare name lives in the fonts folder). Reports fonts whose file is
// missing; the base repair deletes the font's value.
#include <string>

#include "scan/RoutineToolkit.h"

namespace qv {

class TRoutineFontPath : public TCheckRoutine {
 public:
  std::string CategoryName() const override;
  std::string Description() const override;
  void Scan(ListItem& scanRow) override;

 private:
  ItemEnd CheckFont(const WalkItem& font);
};

}  // namespace qv
