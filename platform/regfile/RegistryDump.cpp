/*
 * Writes a registry tree as text using a depth-first walk. DumpRegistryTree opens the start key,
 * or uses the root handle itself when the path is empty. DumpKey then writes the key's line, its
 * values in name order, and recurses into each subkey in name order, extending the path with a
 * backslash. A value whose query fails, or a subkey that fails to open, is left out and does not
 * stop the dump.
 */
#include "platform/regfile/RegistryDump.h"

#include <algorithm>
#include <vector>

#include "platform/registry/RegistryBackend.h"
#include "platform/registry/ScopedKey.h"
#include "platform/text/TextEncoding.h"

namespace qv {

namespace {
constexpr char kHexDigits[] = "0123456789abcdef";

bool NameLess(const std::string& a, const std::string& b) {
  return CompareRegistryNames(a, b) < 0;
}

// Enumerates by index until the backend returns anything but success, then sorts in the registry's
// name order, so the text does not depend on enumeration order.
std::vector<std::string> Names(RegistryBackend& backend, KeyHandle key, bool subkeys) {
  std::vector<std::string> names;
  std::string name;
  for (std::uint32_t i = 0;; ++i) {
    const std::uint32_t rc = subkeys ? backend.EnumKey(key, i, &name)
                                     : backend.EnumValue(key, i, &name);
    if (rc != reg::kSuccess) break;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end(), NameLess);
  return names;
}

void DumpKey(RegistryBackend& backend, KeyHandle key, const std::string& relative,
             std::string& out) {
  out += "[" + relative + "]\n";
  std::vector<std::uint8_t> data;
  for (const std::string& name : Names(backend, key, false)) {
    std::uint32_t type = 0, size = 0;
    if (backend.QueryValue(key, name, &type, &data, &size) != reg::kSuccess) continue;
    // Example: a default value of type 1 holding the bytes 0x41 0x00 gives the line "  @ 1 4100".
    out += name.empty() ? "  @ " : "  \"" + name + "\" ";
    out += std::to_string(type) + " ";
    for (std::uint8_t byte : data) {
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0xF];
    }
    out += "\n";
  }
  for (const std::string& name : Names(backend, key, true)) {
    ScopedKey subkey(backend);
    if (subkey.Open(key, name, reg::kRead) != reg::kSuccess) continue;
    // The top key's relative path is empty, so its children get bare names and deeper keys get
    // paths such as A\B.
    DumpKey(backend, subkey.Get(), relative.empty() ? name : relative + "\\" + name, out);
  }
}
}  // namespace

std::string DumpRegistryTree(RegistryBackend& backend, RootKey root, std::string_view path) {
  ScopedKey key(backend);
  if (!path.empty() && key.Open(RootHandle(root), path, reg::kRead) != reg::kSuccess) return "";
  std::string out;
  DumpKey(backend, path.empty() ? RootHandle(root) : key.Get(), "", out);
  return out;
}

}  // namespace qv
