#pragma once
// COM/ActiveX: the class registrations under HKEY_CLASSES_ROOT. The top-level
// walk reports program identifiers whose class is registered nowhere, icons
// and open commands that point at missing files; the class-identifier walks
// report server and handler registrations whose file is missing. The repair
// deletes the key the finding names, chosen by its cause.
#include <string>
#include <string_view>

#include "scan/RoutineToolkit.h"

namespace qv {

class TRoutineActiveX : public TCheckRoutine {
 public:
  std::string CategoryName() const override;
  std::string Description() const override;
  void Scan(ListItem& scanRow) override;
  void Fix(ListItem& findingRow, const std::string& location, RootKey rootKey,
           const std::string& keyPath, const std::string& name) override;

 private:
  ItemEnd CheckProgId(const WalkItem& item);
  ItemEnd CheckClassId(const WalkItem& item);
  // Reports the default text of the key at subkey below progId with cause
  // when it is an absolute path to nothing; a key that does not open is
  // passed over, as one that progId's subkeys show missing.
  void CheckFileKey(ListItem& scanRow, const RegistryAccessor& progId, const SubkeyList& subkeys,
                    std::string_view subkey, const std::string& location, const char* cause);
  static bool IsExcludedProgId(RootKey rootKey, const std::string& keyPath);
};

}  // namespace qv
