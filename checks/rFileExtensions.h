#pragma once
// File Extensions: the current user's Explorer file-extension keys (unused
// extensions, empty open-with lists, unregistered classes in an open-with
// class list) and the top-level keys of HKEY_CLASSES_ROOT (empty keys,
// extensions that only name an unregistered class). The repair deletes the
// key or the class value, chosen by the finding's cause.
#include <string>

#include "scan/RoutineToolkit.h"

namespace qv {

class TRoutineFileExtensions : public TCheckRoutine {
 public:
  std::string CategoryName() const override;
  std::string Description() const override;
  void Scan(ListItem& scanRow) override;
  void Fix(ListItem& findingRow, const std::string& location, RootKey rootKey,
           const std::string& keyPath, const std::string& name) override;

 private:
  ItemEnd CheckFileExt(const WalkItem& item);
  ItemEnd CheckClassesRootKey(const WalkItem& item);
};

}  // namespace qv
