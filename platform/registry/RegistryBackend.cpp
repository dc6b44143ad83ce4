/*
 * Default walks built from the one-at-a-time calls: the index counts up from zero, kNoMoreItems
 * ends the walk with kSuccess, and any other error is returned at once.
 */
#include "platform/registry/RegistryBackend.h"

namespace qv {

std::uint32_t RegistryBackend::ForEachValue(KeyHandle key,
                                            const std::function<void(const ValueView&)>& visit) {
  // Reused across passes, so the views handed to visit are overwritten by the next value.
  std::string name;
  std::vector<std::uint8_t> data;
  std::uint32_t type = 0, size = 0;
  for (std::uint32_t i = 0;; ++i) {
    const std::uint32_t rc = EnumValue(key, i, &name);
    if (rc == reg::kNoMoreItems) return reg::kSuccess;
    if (rc != reg::kSuccess) return rc;
    // A value deleted meanwhile is passed over, as a walk by name would.
    if (QueryValue(key, name, &type, &data, &size) == reg::kSuccess)
      visit(ValueView{name, type, data});
  }
}

std::uint32_t RegistryBackend::ForEachSubkey(KeyHandle key,
                                             const std::function<void(std::string_view)>& visit) {
  // Reused for each name, so a view passed to visit holds only until the next EnumKey.
  std::string name;
  for (std::uint32_t i = 0;; ++i) {
    const std::uint32_t rc = EnumKey(key, i, &name);
    if (rc == reg::kNoMoreItems) return reg::kSuccess;
    if (rc != reg::kSuccess) return rc;
    visit(name);
  }
}

}  // namespace qv
