/*
 * Copies a Windows hive into a registry backend through libhivex. HiveReader opens the file,
 * failing at once if it cannot. CopyInto then walks the tree depth first from the hive's root,
 * writing a node's values, then creating each child key and descending into it. ImportHiveFile
 * first creates root\path and hands that key over as the copy of the hive's root. Library failures
 * become a HiveFileError with a reason taken from errno, and registry refusals become one naming
 * the key or value and its status.
 */
#include "tools/cli/HiveFile.h"

#include <hivex.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/registry/RegistryBackend.h"
#include "platform/registry/ScopedKey.h"

namespace qv::cli {
namespace {

// The library's reason for an errno, as its manual gives it for the codes
// that are its own.
std::string Reason(int error, bool opening) {
  // opening separates an EINVAL from hivex_open, which concerns size or header, from one raised
  // while reading, which falls through to strerror.
  switch (error) {
    case ENOTSUP:
      return "corrupt or unsupported registry file format";
    case HIVEX_NO_KEY:
      return "missing root key";
    case EFAULT:
      return "a pointer in the file leads outside the hive";
    case ELOOP:
      return "the hive's keys form a cycle";
    case ERANGE:
      return "a field of the hive is out of range";
    case EINVAL:
      // What the library checks as it opens a file: its size and header.
      if (opening) return "malformed registry hive file (its size or header)";
      break;
    default:
      break;
  }
  return std::strerror(error);
}

struct HiveCloser {
  void operator()(hive_h* hive) const { hivex_close(hive); }
};
struct FreeMemory {
  void operator()(void* memory) const { std::free(memory); }
};
template <typename T>
using Allocated = std::unique_ptr<T, FreeMemory>;

class HiveReader {
 public:
  HiveReader(RegistryBackend& registry, std::string file) : registry_(registry), file_(std::move(file)) {
    errno = 0;
    hive_.reset(hivex_open(file_.c_str(), 0));
    // errno is cleared before each call so a stale code is never reported. A failure that sets no
    // errno is reported as ENOTSUP.
    if (!hive_) throw HiveFileError(file_, Reason(errno != 0 ? errno : ENOTSUP, true));
  }

  void CopyInto(KeyHandle key) { CopyNode(hivex_root(hive_.get()), key); }

 private:
  [[noreturn]] void Fail() { throw HiveFileError(file_, Reason(errno != 0 ? errno : ENOTSUP, false)); }
  [[noreturn]] void Refused(const std::string& what, std::uint32_t status) {
    throw HiveFileError(file_, what + " cannot be written to the registry (error " +
                                   std::to_string(status) + ")");
  }

  void CopyNode(hive_node_h node, KeyHandle key) {
    CopyValues(node, key);
    errno = 0;
    // The library returns a zero-terminated array that it allocated; Allocated frees it with free
    // when it goes out of scope, including when Fail throws.
    const Allocated<hive_node_h> children(hivex_node_children(hive_.get(), node));
    if (!children) Fail();
    for (const hive_node_h* child = children.get(); *child != 0; ++child) {
      errno = 0;
      const Allocated<char> name(hivex_node_name(hive_.get(), *child));
      if (!name) Fail();
      KeyHandle created = 0;
      if (const std::uint32_t status = registry_.CreateKey(key, name.get(), reg::kAllAccess, &created))
        Refused(std::string("key \"") + name.get() + "\"", status);
      // Closes the created key once its subtree is copied, or when the copy throws.
      const ScopedKey childKey(registry_, created);
      CopyNode(*child, created);
    }
  }

  void CopyValues(hive_node_h node, KeyHandle key) {
    errno = 0;
    const Allocated<hive_value_h> values(hivex_node_values(hive_.get(), node));
    if (!values) Fail();
    for (const hive_value_h* value = values.get(); *value != 0; ++value) {
      errno = 0;
      const Allocated<char> name(hivex_value_key(hive_.get(), *value));
      if (!name) Fail();
      hive_type type = hive_t_REG_NONE;
      std::size_t length = 0;
      errno = 0;
      const Allocated<char> data(hivex_value_value(hive_.get(), *value, &type, &length));
      // A null buffer with a nonzero length is an error. A null buffer with length 0 is written as
      // an empty value. The hive's type number is passed through unchanged.
      if (!data && length != 0) Fail();
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.get());
      if (const std::uint32_t status = registry_.SetValue(
              key, name.get(), static_cast<std::uint32_t>(type), std::span(bytes, bytes == nullptr ? 0 : length)))
        Refused(std::string("value \"") + name.get() + "\"", status);
    }
  }

  RegistryBackend& registry_;
  std::string file_;
  std::unique_ptr<hive_h, HiveCloser> hive_;
};

}  // namespace

void ImportHiveFile(RegistryBackend& registry, RootKey root, std::string_view path,
                    const std::string& hostFile) {
  HiveReader reader(registry, hostFile);
  KeyHandle key = 0;
  if (const std::uint32_t status = registry.CreateKey(RootHandle(root), path, reg::kAllAccess, &key))
    throw HiveFileError(hostFile, "its key cannot be made in the registry (error " + std::to_string(status) + ")");
  // Closes the target key after the copy, including when the copy throws.
  const ScopedKey target(registry, key);
  reader.CopyInto(key);
}

}  // namespace qv::cli
