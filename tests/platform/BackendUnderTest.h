#pragma once
// The registry backend a conformance test program runs against, with the few
// set-up operations that differ between backends.
#include <memory>
#include <string>

#include "platform/registry/RegistryBackend.h"

namespace qv::test {

class BackendUnderTest {
 public:
  virtual ~BackendUnderTest() = default;
  virtual RegistryBackend& Backend() = 0;
  // Makes deletion of HKCU\<path> refused; false when the backend cannot.
  virtual bool DenyDelete(const std::string& path) = 0;
  virtual void AllowDelete(const std::string& path) = 0;
  // False where the registry is known to enumerate in another order than
  // Windows does (Wine sorts values by name, and subkeys after lower-casing).
  virtual bool EnumeratesAsWindows() { return true; }
};

std::unique_ptr<BackendUnderTest> MakeBackendUnderTest();

}  // namespace qv::test
