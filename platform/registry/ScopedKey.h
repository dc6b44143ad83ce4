#pragma once
// An open key of a registry backend, closed through the backend that opened
// it when it goes out of scope: an exception between an open and its close
// can no longer leak the key. Moves, never copies.
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/registry/RegistryBackend.h"

namespace qv {

class ScopedKey {
 public:
  // Holds nothing and belongs to no backend; a moved-in key gives it one.
  ScopedKey() = default;
  // Holds nothing yet; Open and Create go to backend.
  explicit ScopedKey(RegistryBackend& backend) : backend_(&backend) {}
  // Takes over key (a root handle too, whose close does nothing).
  ScopedKey(RegistryBackend& backend, KeyHandle key) : backend_(&backend), key_(key) {}
  ~ScopedKey() { Close(); }
  ScopedKey(ScopedKey&& other) noexcept
      : backend_(other.backend_), key_(std::exchange(other.key_, 0)) {}
  ScopedKey& operator=(ScopedKey&& other) noexcept {
    if (this != &other) {
      Close();
      backend_ = other.backend_;
      key_ = std::exchange(other.key_, 0);
    }
    return *this;
  }
  ScopedKey(const ScopedKey&) = delete;
  ScopedKey& operator=(const ScopedKey&) = delete;

  // The backend's result. On success the key held before is closed and the
  // new one held; on failure the key held before stays.
  std::uint32_t Open(KeyHandle base, std::string_view subKey, std::uint32_t access) {
    KeyHandle opened = 0;
    const std::uint32_t rc = backend_->OpenKey(base, subKey, access, &opened);
    if (rc == reg::kSuccess) Hold(opened);
    return rc;
  }
  // The key itself where it is a link (RegistryBackend::OpenLinkKey).
  std::uint32_t OpenLink(KeyHandle base, std::string_view subKey, std::uint32_t access) {
    KeyHandle opened = 0;
    const std::uint32_t rc = backend_->OpenLinkKey(base, subKey, access, &opened);
    if (rc == reg::kSuccess) Hold(opened);
    return rc;
  }
  std::uint32_t Create(KeyHandle base, std::string_view subKey, std::uint32_t access) {
    KeyHandle created = 0;
    const std::uint32_t rc = backend_->CreateKey(base, subKey, access, &created);
    if (rc == reg::kSuccess) Hold(created);
    return rc;
  }

  bool IsOpen() const { return key_ != 0; }
  KeyHandle Get() const { return key_; }  // 0 when nothing is held

  void Close() {
    if (key_ != 0) backend_->CloseKey(std::exchange(key_, 0));
  }

 private:
  void Hold(KeyHandle key) {
    Close();
    key_ = key;
  }

  RegistryBackend* backend_ = nullptr;
  KeyHandle key_ = 0;
};

}  // namespace qv
