#pragma once
// Sound and AppEvents: the current user's sound schemes. Reports the
// ".Current" and ".Default" scheme keys of every event whose sound file is
// missing; the base repair deletes that scheme key.
#include <string>

#include "scan/RoutineToolkit.h"

namespace qv {

class TRoutineAppEvents : public TCheckRoutine {
 public:
  std::string CategoryName() const override;
  std::string Description() const override;
  void Scan(ListItem& scanRow) override;

 private:
  ItemEnd CheckApplication(const WalkItem& application);
  // One scheme key of an application's event, on the walk's accessor.
  void CheckSchemeKey(ListItem& scanRow, RegistryAccessor& registry, const std::string& eventKey,
                      const char* schemeName);
};

}  // namespace qv
