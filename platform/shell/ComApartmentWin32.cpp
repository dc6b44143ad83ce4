#include "platform/shell/ComApartment.h"

#include "platform/Win32Api.h"

#include <ole2.h>

namespace qv {

// S_FALSE (already initialised on this thread) counts too and must be
// balanced like S_OK.
ComApartment::ComApartment() : initialized_(SUCCEEDED(OleInitialize(nullptr))) {}

ComApartment::~ComApartment() {
  if (initialized_) OleUninitialize();
}

}  // namespace qv
