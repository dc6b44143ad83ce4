/*
 * An in-memory registry that answers registry calls with Windows error codes: four root trees of
 * Nodes, with the classes root aliasing a key inside the local-machine tree, plus a map from
 * handle numbers to nodes. Every public method locks mutex_, resolves its base through BaseNode
 * (root handles first, then handles_), and either walks a relative path with Find or builds it in
 * CreateKey before acting on the node. Deleting a key leaves its open handles pointing at nothing,
 * so later calls on them return kKeyDeleted. SetRefusal and TakeOwnership set and lift per-key
 * refusals, and OwnershipTaken and OpenHandleCount report what happened.
 */
#include "platform/MemoryRegistry.h"

#include <algorithm>

#include "platform/TextEncoding.h"

namespace qv {

namespace {
// type is the code passed to SetValue, stored as given; data holds the raw bytes, whose length
// QueryValue reports as the size.
struct Value {
  std::string name;
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
};
}  // namespace

// The roots made by NewRoot are the only nodes with a null parent, which is why DeleteKey can
// never remove them; a node owns its subkeys, so erasing one frees that child's whole subtree.
struct MemoryRegistry::Node {
  std::string name;
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> subkeys;  // sorted as Windows enumerates them
  std::vector<Value> values;                   // in the order first written
  // CreateKey, SetValue and DeleteValue check denyWrite; DeleteKey checks denyDelete.
  KeyRefusal refusal;

  // Index of the first subkey not sorting before name.
  std::size_t LowerBound(std::string_view key) const {
    // The binary search is valid only because AddChild keeps subkeys ordered by
    // CompareRegistryNames.
    const auto it = std::lower_bound(
        subkeys.begin(), subkeys.end(), key,
        [](const std::unique_ptr<Node>& node, std::string_view k) {
          return CompareRegistryNames(node->name, k) < 0;
        });
    return static_cast<std::size_t>(it - subkeys.begin());
  }
  Node* Child(std::string_view key) const {
    const std::size_t at = LowerBound(key);
    // The key at the bound is the only possible match; SameRegistryName decides whether it really
    // is one.
    if (at < subkeys.size() && SameRegistryName(subkeys[at]->name, key)) return subkeys[at].get();
    return nullptr;
  }
  // Does not look for an existing key of the same name; callers call Child first, because a
  // duplicate would break the sorted lookups.
  Node* AddChild(std::string_view key) {
    // Keys usually arrive in sorted order (regedit exports), so try the end first.
    std::size_t at = subkeys.size();
    // Example: with subkeys {A, C}, adding D gives C < D, so it is appended at 2; adding B gives C
    // >= B, so LowerBound returns 1 and B is inserted between A and C.
    if (!subkeys.empty() && CompareRegistryNames(subkeys.back()->name, key) >= 0)
      at = LowerBound(key);
    auto node = std::make_unique<Node>();
    node->name = std::string(key);
    node->parent = this;
    // The node lives on the heap, so this pointer stays valid after the unique_ptr moves into the
    // vector.
    Node* raw = node.get();
    subkeys.insert(subkeys.begin() + static_cast<std::ptrdiff_t>(at), std::move(node));
    return raw;
  }
  // A linear scan in first-written order that returns the first value whose name matches under
  // SameRegistryName.
  Value* FindValue(std::string_view valueName) {
    for (Value& value : values)
      if (SameRegistryName(value.name, valueName)) return &value;
    return nullptr;
  }
};

namespace {
std::unique_ptr<MemoryRegistry::Node> NewRoot() { return std::make_unique<MemoryRegistry::Node>(); }

// QueryKeyInfo reports name lengths in UTF-16 units, not in UTF-8 bytes.
std::uint32_t Utf16Length(std::string_view text) {
  return static_cast<std::uint32_t>(Utf8ToUtf16(text).size());
}

// Splits a relative key path into its names. One trailing backslash is
// accepted as Windows does; a leading one or an empty name inside is not.
bool SplitKeyPath(std::string_view path, std::vector<std::string_view>* names) {
  names->clear();
  // An empty path yields no names, and Find then returns the base key itself.
  if (path.empty()) return true;
  if (path.front() == '\\') return false;
  if (path.back() == '\\') path.remove_suffix(1);
  std::size_t start = 0;
  // Using <= lets the last name, the one after the final backslash, be taken; start passes the end
  // only after it. Example: "a\b\" becomes "a\b", giving "a" and then "b".
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('\\', start), path.size());
    // An empty name fails the split. Example: "a\\" becomes "a\" after one backslash is stripped;
    // after "a", start is 2 and end is 2.
    if (end == start) return false;
    names->push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

// Only the kSetValue bit of the access a handle was opened with lets it change values.
bool MayWrite(std::uint32_t access) { return (access & reg::kSetValue) != 0; }
}  // namespace

MemoryRegistry::MemoryRegistry()
    : currentUser_(NewRoot()), localMachine_(NewRoot()), users_(NewRoot()),
      currentConfig_(NewRoot()) {
  // classesRoot_ is this node, so the classes root and HKEY_LOCAL_MACHINE\SOFTWARE\Classes show
  // the same keys.
  Node* software = localMachine_->AddChild("SOFTWARE");
  classesRoot_ = software->AddChild("Classes");
  // Windows never lets these go; HKEY_CLASSES_ROOT depends on them.
  software->refusal.denyDelete = true;
  classesRoot_->refusal.denyDelete = true;
}

MemoryRegistry::~MemoryRegistry() = default;

// Any handle value that is not a RootKey yields null, and BaseNode then looks it up among the open
// handles.
MemoryRegistry::Node* MemoryRegistry::RootNode(KeyHandle handle) {
  switch (static_cast<RootKey>(handle)) {
    case RootKey::ClassesRoot: return classesRoot_;
    case RootKey::CurrentUser: return currentUser_.get();
    case RootKey::LocalMachine: return localMachine_.get();
    case RootKey::Users: return users_.get();
    case RootKey::CurrentConfig: return currentConfig_.get();
    default: return nullptr;
  }
}

MemoryRegistry::Handle* MemoryRegistry::FindHandle(KeyHandle key) {
  const auto it = handles_.find(key);
  return it == handles_.end() ? nullptr : &it->second;
}

// Writes *error only on failure. An unknown handle gives kInvalidHandle; a handle whose key was
// deleted gives kKeyDeleted.
MemoryRegistry::Node* MemoryRegistry::BaseNode(KeyHandle base, std::uint32_t* error) {
  if (Node* root = RootNode(base)) return root;
  Handle* handle = FindHandle(base);
  if (handle == nullptr) {
    *error = reg::kInvalidHandle;
    return nullptr;
  }
  if (handle->node == nullptr) *error = reg::kKeyDeleted;
  return handle->node;
}

// On success *error is left untouched; a malformed path fails before any lookup.
MemoryRegistry::Node* MemoryRegistry::Find(Node* from, std::string_view path,
                                           std::uint32_t* error) {
  std::vector<std::string_view> names;
  if (!SplitKeyPath(path, &names)) {
    *error = reg::kBadPathname;
    return nullptr;
  }
  for (std::string_view name : names) {
    from = from->Child(name);
    if (from == nullptr) {
      *error = reg::kFileNotFound;
      return nullptr;
    }
  }
  return from;
}

// Each handle is 4 past the one before it; the stored access is checked later only by SetValue and
// DeleteValue.
KeyHandle MemoryRegistry::NewHandle(Node* node, std::uint32_t access) {
  const KeyHandle key = nextHandle_;
  nextHandle_ += 4;
  handles_[key] = Handle{node, access};
  return key;
}

// *result is written only on success.
std::uint32_t MemoryRegistry::OpenKey(KeyHandle base, std::string_view subKey,
                                      std::uint32_t access, KeyHandle* result) {
  std::lock_guard lock(mutex_);
  std::uint32_t error = reg::kSuccess;
  Node* node = BaseNode(base, &error);
  if (node != nullptr) node = Find(node, subKey, &error);
  if (node == nullptr) return error;
  *result = NewHandle(node, access);
  return reg::kSuccess;
}

// Existing keys along the path are opened whatever their refusals. Only adding a missing child
// under a denyWrite key fails, and any levels created before that point remain.
std::uint32_t MemoryRegistry::CreateKey(KeyHandle base, std::string_view subKey,
                                        std::uint32_t access, KeyHandle* result) {
  std::lock_guard lock(mutex_);
  std::uint32_t error = reg::kSuccess;
  Node* node = BaseNode(base, &error);
  if (node == nullptr) return error;
  std::vector<std::string_view> names;
  if (!SplitKeyPath(subKey, &names)) return reg::kBadPathname;
  for (std::string_view name : names) {
    Node* child = node->Child(name);
    if (child == nullptr) {
      if (node->refusal.denyWrite) return reg::kAccessDenied;
      child = node->AddChild(name);
    }
    node = child;
  }
  *result = NewHandle(node, access);
  return reg::kSuccess;
}

// Unknown handles and root handles are simply ignored.
void MemoryRegistry::CloseKey(KeyHandle key) {
  std::lock_guard lock(mutex_);
  handles_.erase(key);
}

// The maxima are recomputed from every name on each call; nothing is cached.
std::uint32_t MemoryRegistry::QueryKeyInfo(KeyHandle key, KeyInfo* info) {
  std::lock_guard lock(mutex_);
  std::uint32_t error = reg::kSuccess;
  Node* node = BaseNode(key, &error);
  if (node == nullptr) return error;
  *info = KeyInfo{};
  info->subkeyCount = static_cast<std::uint32_t>(node->subkeys.size());
  info->valueCount = static_cast<std::uint32_t>(node->values.size());
  for (const auto& child : node->subkeys)
    info->maxSubkeyNameLength = std::max(info->maxSubkeyNameLength, Utf16Length(child->name));
  for (const Value& value : node->values)
    info->maxValueNameLength = std::max(info->maxValueNameLength, Utf16Length(value.name));
  return reg::kSuccess;
}

// The index follows the sorted subkey order, so creating or deleting subkeys between calls shifts
// the later indices.
std::uint32_t MemoryRegistry::EnumKey(KeyHandle key, std::uint32_t index, std::string* name) {
  std::lock_guard lock(mutex_);
  std::uint32_t error = reg::kSuccess;
  Node* node = BaseNode(key, &error);
  if (node == nullptr) return error;
  if (index >= node->subkeys.size()) return reg::kNoMoreItems;
  *name = node->subkeys[index]->name;
  return reg::kSuccess;
}

std::uint32_t MemoryRegistry::EnumValue(KeyHandle key, std::uint32_t index, std::string* name) {
  std::lock_guard lock(mutex_);
  std::uint32_t error = reg::kSuccess;
  Node* node = BaseNode(key, &error);
  if (node == nullptr) return error;
  if (index >= node->values.size()) return reg::kNoMoreItems;
  *name = node->values[index].name;
  return reg::kSuccess;
}

// data may be null when only the type and the byte size are wanted.
std::uint32_t MemoryRegistry::QueryValue(KeyHandle key, std::string_view name,
                                         std::uint32_t* type, std::vector<std::uint8_t>* data,
                                         std::uint32_t* size) {
  std::lock_guard lock(mutex_);
  std::uint32_t error = reg::kSuccess;
  Node* node = BaseNode(key, &error);
  if (node == nullptr) return error;
  const Value* value = node->FindValue(name);
  if (value == nullptr) return reg::kFileNotFound;
  *type = value->type;
  *size = static_cast<std::uint32_t>(value->data.size());
  if (data != nullptr) *data = value->data;
  return reg::kSuccess;
}

std::uint32_t MemoryRegistry::SetValue(KeyHandle key, std::string_view name, std::uint32_t type,
                                       std::span<const std::uint8_t> data) {
  std::lock_guard lock(mutex_);
  std::uint32_t error = reg::kSuccess;
  Node* node = BaseNode(key, &error);
  if (node == nullptr) return error;
  // A root handle is not in handles_, so for it only the key's denyWrite applies and access is not
  // checked.
  const Handle* handle = FindHandle(key);
  if ((handle != nullptr && !MayWrite(handle->access)) || node->refusal.denyWrite)
    return reg::kAccessDenied;
  Value* value = node->FindValue(name);
  // A new value is appended in last place; an existing one keeps its place and takes the new type.
  if (value == nullptr) {
    node->values.push_back(Value{std::string(name), type, {}});
    value = &node->values.back();
  }
  value->type = type;
  value->data.assign(data.begin(), data.end());
  return reg::kSuccess;
}

// The access argument is ignored. Only a leaf key can be deleted; roots and keys marked denyDelete
// are refused with kAccessDenied.
std::uint32_t MemoryRegistry::DeleteKey(KeyHandle base, std::string_view subKey,
                                        std::uint32_t /*access*/) {
  std::lock_guard lock(mutex_);
  std::uint32_t error = reg::kSuccess;
  Node* node = BaseNode(base, &error);
  if (node != nullptr) node = Find(node, subKey, &error);
  if (node == nullptr) return error;
  if (node->parent == nullptr || node->refusal.denyDelete || !node->subkeys.empty())
    return reg::kAccessDenied;
  // Handles still open on the key see it as deleted, as on Windows.
  for (auto& entry : handles_)
    if (entry.second.node == node) entry.second.node = nullptr;
  // The handles are cleared first, because erasing the child below frees the node they point at.
  Node* parent = node->parent;
  const auto it = std::find_if(parent->subkeys.begin(), parent->subkeys.end(),
                               [node](const std::unique_ptr<Node>& child) {
                                 return child.get() == node;
                               });
  parent->subkeys.erase(it);
  return reg::kSuccess;
}

std::uint32_t MemoryRegistry::DeleteValue(KeyHandle key, std::string_view name) {
  std::lock_guard lock(mutex_);
  std::uint32_t error = reg::kSuccess;
  Node* node = BaseNode(key, &error);
  if (node == nullptr) return error;
  const Handle* handle = FindHandle(key);
  if ((handle != nullptr && !MayWrite(handle->access)) || node->refusal.denyWrite)
    return reg::kAccessDenied;
  const auto it = std::find_if(node->values.begin(), node->values.end(),
                               [name](const Value& v) { return SameRegistryName(v.name, name); });
  // The write check runs before the lookup, so a refused handle gets kAccessDenied even for a
  // missing value.
  if (it == node->values.end()) return reg::kFileNotFound;
  node->values.erase(it);
  return reg::kSuccess;
}

// A key that does not exist is silently ignored. When ownership is refused, an existing key throws
// before anything is recorded.
void MemoryRegistry::TakeOwnership(RootKey root, std::string_view path) {
  std::lock_guard lock(mutex_);
  // As the Windows implementation: the path is taken from the root.
  if (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  std::uint32_t error = reg::kSuccess;
  Node* node = RootNode(RootHandle(root));
  if (node != nullptr) node = Find(node, path, &error);
  if (node == nullptr) return;
  if (ownershipRefused_) throw SecurityError("Access is denied");
  // The recorded path has its leading backslash removed, and refusals are cleared only on keys
  // marked liftedByOwnership.
  ownershipTaken_.emplace_back(path);
  if (node->refusal.liftedByOwnership) node->refusal = KeyRefusal{};
}

// A missing key does nothing. Unlike TakeOwnership, a leading backslash is not stripped here, so
// such a path fails in Find and nothing is set.
void MemoryRegistry::SetRefusal(RootKey root, std::string_view path, KeyRefusal refusal) {
  std::lock_guard lock(mutex_);
  std::uint32_t error = reg::kSuccess;
  Node* node = RootNode(RootHandle(root));
  if (node != nullptr) node = Find(node, path, &error);
  if (node != nullptr) node->refusal = refusal;
}

std::vector<std::string> MemoryRegistry::OwnershipTaken() const {
  std::lock_guard lock(mutex_);
  return ownershipTaken_;
}

std::size_t MemoryRegistry::OpenHandleCount() const {
  std::lock_guard lock(mutex_);
  return handles_.size();
}

}  // namespace qv
