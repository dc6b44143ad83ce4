/*
 * Implements each RegistryBackend operation listed here by passing its arguments to the wrapped
 * registry and returning that registry's result and out-parameters unchanged. The wrapped registry
 * is held by reference, not owned, so it must outlive the wrapper. The handles callers receive are
 * the wrapped registry's own handles. A derived wrapper overrides only the operations it changes
 * and can still reach the wrapped registry through Inner().
 */
#pragma once
// A registry that passes every call on to another one. Wrappers that change
// one or two operations (a recorder, a test registry that refuses some keys)
// derive from it and override only those.
#include "platform/registry/RegistryBackend.h"

namespace qv {

class ForwardingRegistry : public RegistryBackend {
 public:
  // Stores only the reference; no call is made on inner until an operation is forwarded.
  explicit ForwardingRegistry(RegistryBackend& inner) : inner_(inner) {}

  std::uint32_t OpenKey(KeyHandle base, std::string_view subKey, std::uint32_t access,
                        KeyHandle* result) override {
    return inner_.OpenKey(base, subKey, access, result);
  }
  std::uint32_t OpenLinkKey(KeyHandle base, std::string_view subKey, std::uint32_t access,
                            KeyHandle* result) override {
    return inner_.OpenLinkKey(base, subKey, access, result);
  }
  std::uint32_t CreateLinkKey(KeyHandle base, std::string_view subKey,
                              std::string_view target) override {
    return inner_.CreateLinkKey(base, subKey, target);
  }
  std::uint32_t CreateKey(KeyHandle base, std::string_view subKey, std::uint32_t access,
                          KeyHandle* result) override {
    return inner_.CreateKey(base, subKey, access, result);
  }
  void CloseKey(KeyHandle key) override { inner_.CloseKey(key); }
  std::uint32_t QueryKeyInfo(KeyHandle key, KeyInfo* info) override {
    return inner_.QueryKeyInfo(key, info);
  }
  std::uint32_t EnumKey(KeyHandle key, std::uint32_t index, std::string* name) override {
    return inner_.EnumKey(key, index, name);
  }
  std::uint32_t EnumValue(KeyHandle key, std::uint32_t index, std::string* name) override {
    return inner_.EnumValue(key, index, name);
  }
  std::uint32_t QueryValue(KeyHandle key, std::string_view name, std::uint32_t* type,
                           std::vector<std::uint8_t>* data, std::uint32_t* size) override {
    return inner_.QueryValue(key, name, type, data, size);
  }
  std::uint32_t SetValue(KeyHandle key, std::string_view name, std::uint32_t type,
                         std::span<const std::uint8_t> data) override {
    return inner_.SetValue(key, name, type, data);
  }
  std::uint32_t DeleteKey(KeyHandle base, std::string_view subKey, std::uint32_t access) override {
    return inner_.DeleteKey(base, subKey, access);
  }
  std::uint32_t DeleteValue(KeyHandle key, std::string_view name) override {
    return inner_.DeleteValue(key, name);
  }
  // Kept as its own forward, separate from OpenKey, so a wrapper can treat privileged opens
  // differently from ordinary ones.
  std::uint32_t OpenKeyToTakeOwnership(KeyHandle base, std::string_view subKey,
                                       KeyHandle* result) override {
    return inner_.OpenKeyToTakeOwnership(base, subKey, result);
  }
  std::uint32_t SetOwnerToCurrentUser(KeyHandle key) override {
    return inner_.SetOwnerToCurrentUser(key);
  }
  std::uint32_t GrantCurrentUserFullAccess(KeyHandle key) override {
    return inner_.GrantCurrentUserFullAccess(key);
  }

 protected:
  // Lets a derived override reach the wrapped registry directly, for example to forward a call
  // after changing an argument, or to answer itself in some cases and forward in the others.
  RegistryBackend& Inner() { return inner_; }

 private:
  // A reference member makes the class neither copy- nor move-assignable; a copy-constructed
  // wrapper shares the same wrapped registry.
  RegistryBackend& inner_;
};

}  // namespace qv
