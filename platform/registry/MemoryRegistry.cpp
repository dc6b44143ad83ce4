/*
 * Keeps a whole registry in memory as trees of Nodes behind five root keys: four are separate
 * trees, and the classes root is the SOFTWARE\Classes node of the local machine tree. Opens,
 * enumerations and queries take treeMutex_ shared, while creates, writes and deletes take it
 * exclusively. Open handles live in a HandleTable mapping each handle to its Node and the access
 * it was opened with. Paths are walked name by name with case-insensitive registry comparison,
 * following link keys into \REGISTRY\MACHINE or \REGISTRY\USER. Per-thread hints let
 * enumerate-then-open and enumerate-then-query loops skip searches. KeyRefusal settings simulate
 * denied access.
 */
#include "platform/registry/MemoryRegistry.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <unordered_map>

#include "platform/text/TextEncoding.h"

namespace qv {

namespace {
// One value in one allocation: [type u32][data size u32][name size u32]
// [name][data]. A registry holds millions of values; one block each keeps
// them small and their bytes together.
class StoredValue {
 public:
  // The name and data are copied into the value's own block, so the caller's views need not
  // outlive the call.
  StoredValue(std::string_view name, std::uint32_t type, std::span<const std::uint8_t> data) {
    Allocate(name, type, data);
  }

  // The name starts right after the 12-byte header and is Word(2) bytes long; the view stays valid
  // until Replace reallocates the block or the value is destroyed.
  std::string_view Name() const {
    return {reinterpret_cast<const char*>(block_.get()) + kHeader, Word(2)};
  }
  std::uint32_t Type() const { return Word(0); }
  // Data follows the name: for the name "Path" with 6 data bytes the block is 22 bytes, with the
  // name at 12 to 15 and the data at 16 to 21.
  std::span<const std::uint8_t> Data() const {
    return {reinterpret_cast<const std::uint8_t*>(block_.get()) + kHeader + Word(2), Word(1)};
  }

  // Replaces type and data, keeping the name. Data of another size needs a
  // new block, which moves the name (and invalidates views of it).
  void Replace(std::uint32_t type, std::span<const std::uint8_t> data) {
    // The name is copied out first because Allocate replaces the very block the current name view
    // points into.
    if (data.size() != Word(1)) {
      const std::string name(Name());
      Allocate(name, type, data);
      return;
    }
    // Same size: type and bytes are overwritten in place, so views of the name stay valid, which
    // Node::SetValue relies on for its index.
    SetWord(0, type);
    if (!data.empty())
      std::memcpy(block_.get() + kHeader + Word(2), data.data(), data.size());
  }

 private:
  // Three 32-bit words (type, data size, name size), read and written with memcpy so the block
  // needs no alignment.
  static constexpr std::size_t kHeader = 12;

  void Allocate(std::string_view name, std::uint32_t type, std::span<const std::uint8_t> data) {
    // The bytes start uninitialised; the header, name and data written below cover every byte of
    // the block.
    block_ = std::make_unique_for_overwrite<std::byte[]>(kHeader + name.size() + data.size());
    SetWord(0, type);
    SetWord(1, static_cast<std::uint32_t>(data.size()));
    SetWord(2, static_cast<std::uint32_t>(name.size()));
    std::memcpy(block_.get() + kHeader, name.data(), name.size());
    if (!data.empty()) std::memcpy(block_.get() + kHeader + name.size(), data.data(), data.size());
  }
  std::uint32_t Word(int index) const {
    std::uint32_t word;
    std::memcpy(&word, block_.get() + 4 * index, 4);
    return word;
  }
  void SetWord(int index, std::uint32_t word) { std::memcpy(block_.get() + 4 * index, &word, 4); }

  // The block is reached through a pointer, so moving a StoredValue, as vector growth does, leaves
  // the name bytes where they are and keeps ValueIndex views into them valid.
  std::unique_ptr<std::byte[]> block_;
};

// CompareRegistryNames with the ASCII part inline: subkey lookups compare
// names a few times per key on every open.
int CompareNames(std::string_view a, std::string_view b) {
  // Example: "abc" against "ABD" compares upper-cased bytes and stops at 'C' < 'D', giving -1; the
  // first byte of 0x80 or above on either side hands both remainders over whole.
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if ((x | y) >= 0x80) return CompareRegistryNames(a.substr(i), b.substr(i));
    const int ux = x >= 'a' && x <= 'z' ? x - 32 : x;
    const int uy = y >= 'a' && y <= 'z' ? y - 32 : y;
    if (ux != uy) return ux < uy ? -1 : 1;
  }
  // Once the common prefix is equal, length decides, so "AB" sorts before "abc".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Names as the registry compares them: an exact match is the common case.
bool SameName(std::string_view a, std::string_view b) {
  // The byte-equal check skips case folding when names match exactly; otherwise "Run" and "RUN"
  // still count as the same name through CompareNames.
  if (a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0) return true;
  return CompareNames(a, b) == 0;
}

// A hash that agrees with SameRegistryName: over the upper-cased UTF-16 units.
struct FoldedNameHash {
  std::size_t operator()(std::string_view name) const {
    // FNV-1a over upper-cased UTF-16 units, so names that differ only in case hash alike, as the
    // equality predicate requires.
    std::uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](char16_t unit) {
      hash = (hash ^ RegistryUpcase(unit)) * 1099511628211ull;
    };
    // An ASCII byte has the same number as its UTF-16 unit, so the fast path and the converted
    // path give the same hash for the same name.
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
      for (char c : name) mix(static_cast<char16_t>(c));
    } else {
      for (char16_t unit : Utf8ToUtf16(name)) mix(unit);
    }
    return static_cast<std::size_t>(hash);
  }
};
struct SameNameEqual {
  bool operator()(std::string_view a, std::string_view b) const { return SameName(a, b); }
};
// Name to position, for keys with many values (a scan reads every value of
// such a key, which a linear lookup would make quadratic).
using ValueIndex = std::unordered_map<std::string_view, std::size_t, FoldedNameHash, SameNameEqual>;
// The index is built when the 17th value is added and then kept, even as values are erased.
constexpr std::size_t kIndexedValueCount = 16;
}  // namespace

// One key, owned by its parent's subkeys vector (a root by the registry); handles refer to it only
// through the HandleTable, which DeleteKey clears before the node is freed.
struct MemoryRegistry::Node {
  std::string name;
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> subkeys;  // sorted as Windows enumerates them
  std::vector<StoredValue> values;             // in the order first written
  std::unique_ptr<ValueIndex> valueIndex;      // only for keys with many values
  // What this key simulates as denied; Refuses, CreateKey, SetValue, DeleteValue and DeleteKey
  // consult it.
  KeyRefusal refusal;
  // Set by SetOwnerToCurrentUser; from then on Refuses ignores the owner rights for this key.
  bool ownedByUser = false;
  bool isLink = false;  // stands for the key its link target value names

  // Index of the first subkey not sorting before name.
  std::size_t LowerBound(std::string_view key) const {
    const auto it = std::lower_bound(
        subkeys.begin(), subkeys.end(), key,
        [](const std::unique_ptr<Node>& node, std::string_view k) {
          return CompareNames(node->name, k) < 0;
        });
    return static_cast<std::size_t>(it - subkeys.begin());
  }
  // Binary search over the sorted subkeys, then a case-insensitive match, so Child("software")
  // finds "SOFTWARE".
  Node* Child(std::string_view key) const {
    const std::size_t at = LowerBound(key);
    if (at < subkeys.size() && SameName(subkeys[at]->name, key)) return subkeys[at].get();
    return nullptr;
  }
  Node* AddChild(std::string_view key) {
    // Keys usually arrive in sorted order (regedit exports), so try the end first.
    std::size_t at = subkeys.size();
    // With subkeys A and C, adding D appends without a search, while adding B sorts before C and
    // is placed at index 1 by LowerBound.
    if (!subkeys.empty() && CompareNames(subkeys.back()->name, key) >= 0)
      at = LowerBound(key);
    auto node = std::make_unique<Node>();
    node->name = std::string(key);
    node->parent = this;
    Node* raw = node.get();
    subkeys.insert(subkeys.begin() + static_cast<std::ptrdiff_t>(at), std::move(node));
    return raw;
  }
  void RemoveChild(Node* child) {
    // Located by name, then checked by address, so only this exact node is erased; erasing its
    // unique_ptr destroys it together with its subtree.
    const std::size_t at = LowerBound(child->name);
    if (at < subkeys.size() && subkeys[at].get() == child)
      subkeys.erase(subkeys.begin() + static_cast<std::ptrdiff_t>(at));
  }

  // Position of the value, or values.size() when there is none. Reads only:
  // readers share the tree.
  std::size_t FindValue(std::string_view valueName) const {
    // With the index a lookup is one hash probe; without it a linear scan, which only keys of at
    // most 16 values use.
    if (valueIndex != nullptr) {
      const auto it = valueIndex->find(valueName);
      return it == valueIndex->end() ? values.size() : it->second;
    }
    for (std::size_t i = 0; i < values.size(); ++i)
      if (SameName(values[i].Name(), valueName)) return i;
    return values.size();
  }
  void SetValue(std::string_view valueName, std::uint32_t type,
                std::span<const std::uint8_t> data) {
    const std::size_t at = FindValue(valueName);
    if (at == values.size()) {
      // Most keys hold a few values; three pointers fill malloc's smallest chunk.
      if (values.empty()) values.reserve(3);
      // emplace_back may reallocate the vector, but each name lives in its value's own block, so
      // earlier index entries stay valid.
      values.emplace_back(valueName, type, data);
      if (valueIndex != nullptr) {
        // at is the new value's position, since it was values.size() before the append.
        valueIndex->emplace(values.back().Name(), at);
      } else if (values.size() > kIndexedValueCount) {
        valueIndex = std::make_unique<ValueIndex>();
        for (std::size_t i = 0; i < values.size(); ++i) valueIndex->emplace(values[i].Name(), i);
      }
      return;
    }
    // The index views the name, which moves with new data of another size.
    const bool moves = valueIndex != nullptr && values[at].Data().size() != data.size();
    // Erased before Replace because afterwards the stored view would point into a freed block.
    if (moves) valueIndex->erase(values[at].Name());
    values[at].Replace(type, data);
    if (moves) valueIndex->emplace(values[at].Name(), at);
  }
  void EraseValue(std::size_t at) {
    if (valueIndex != nullptr) {
      // The name is erased while it is still valid, before the value and its block go away.
      valueIndex->erase(values[at].Name());
      // Later positions shift down by one: erasing position 2 of 20 turns entries 3 to 19 into 2
      // to 18.
      for (auto& entry : *valueIndex)
        if (entry.second > at) --entry.second;
    }
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(at));
  }
};

namespace {
std::unique_ptr<MemoryRegistry::Node> NewRoot() { return std::make_unique<MemoryRegistry::Node>(); }

// Length in UTF-16 units, as Windows counts name lengths; pure ASCII needs no conversion since
// each byte is one unit.
std::uint32_t Utf16Length(std::string_view text) {
  if (std::all_of(text.begin(), text.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return static_cast<std::uint32_t>(text.size());
  return static_cast<std::uint32_t>(Utf8ToUtf16(text).size());
}

// Whether a relative key path can name a key. As the Windows API: a path may
// not start with a backslash, but repeated backslashes inside it and at its
// end separate nothing.
bool IsValidKeyPath(std::string_view path) { return path.empty() || path.front() != '\\'; }

// Calls visit(name) for each name of a valid key path, in order; empty names
// between repeated backslashes are skipped.
template <typename Visit>
bool ForEachKeyName(std::string_view path, Visit visit) {
  // For A, two backslashes, B, and a trailing backslash, visit sees A then B. Returns false as
  // soon as visit does, and true for an empty path.
  std::size_t start = 0;
  while (start < path.size()) {
    const std::size_t end = std::min(path.find('\\', start), path.size());
    if (end > start && !visit(path.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

// The longest value name the Windows API accepts, in UTF-16 units.
constexpr std::uint32_t kMaxValueNameLength = 16383;

// Only the set-value right permits writes; SetValue and DeleteValue both check it.
bool MayWrite(std::uint32_t access) { return (access & reg::kSetValue) != 0; }

// The 32- and 64-bit view flags are stripped before any refusal check, so they are never refused.
constexpr std::uint32_t kViewFlags = reg::kWow64_64Key | reg::kWow64_32Key;
// The access checked against a key's refusal before DeleteKey removes it.
constexpr std::uint32_t kDelete = 0x10000;

// What the owner of a key may always do, whatever its access list says.
constexpr std::uint32_t kOwnerRights = reg::kReadControl | reg::kWriteDac;

// Example: under the ReadOnly refusal, read access alone passes, while read plus set-value
// overlaps the denied bits and is refused.
bool Refuses(const MemoryRegistry::Node& node, std::uint32_t access) {
  access &= ~kViewFlags;
  if (node.ownedByUser) access &= ~kOwnerRights;
  return (access & node.refusal.deniedAccess) != 0;
}

// A new handle's result: the table is full when there is none.
std::uint32_t Opened(KeyHandle handle, KeyHandle* result) {
  // HandleTable::Add returns 0 once no slot is left, and no real handle is 0.
  if (handle == 0) return reg::kNoSystemResources;
  *result = handle;
  return reg::kSuccess;
}

// The key's path from the top of its tree.
std::string PathOf(const MemoryRegistry::Node* node) {
  // Walks up to the top, prepending each name: C under B under A yields A\B\C, and a root yields
  // an empty path. A key below the classes root reports its path from the local machine root, such
  // as SOFTWARE\Classes\x.
  std::string path;
  for (; node->parent != nullptr; node = node->parent)
    path = path.empty() ? node->name : node->name + "\\" + path;
  return path;
}
}  // namespace

// Denies every right except the view flags, so Open refuses any request carrying a right, and
// DeleteKey refuses through kDelete.
KeyRefusal KeyRefusal::Unreadable() { return KeyRefusal{.deniedAccess = ~kViewFlags}; }

// Allows only read rights: opens for reading succeed, while new subkeys, value writes and deletion
// are refused.
KeyRefusal KeyRefusal::ReadOnly() {
  return KeyRefusal{.denyDelete = true, .denyWrite = true, .deniedAccess = ~(reg::kRead | kViewFlags)};
}

// Hints are per thread, so readers holding the tree lock shared can update them without racing one
// another.
thread_local MemoryRegistry::EnumHint MemoryRegistry::valueHint_;
thread_local std::array<MemoryRegistry::EnumHint, MemoryRegistry::kSubkeyHints>
    MemoryRegistry::subkeyHints_;

// Checks the remembered position and the one after it, so opening the name just enumerated, or the
// next in order, costs no search. Only an exact byte match of a single name can hit, since node
// names hold no backslash. Links are skipped so that they go through Followed.
MemoryRegistry::Node* MemoryRegistry::HintedSubkey(const Node* parent, std::string_view name) {
  for (const EnumHint& hint : subkeyHints_) {
    if (hint.node != parent) continue;
    for (std::size_t at = hint.index; at < parent->subkeys.size() && at <= hint.index + 1; ++at) {
      Node* hinted = parent->subkeys[at].get();
      if (hinted->name == name && !hinted->isLink) {
        RememberSubkey(parent, at);
        return hinted;
      }
    }
  }
  return nullptr;
}

void MemoryRegistry::RememberSubkey(const Node* parent, std::size_t index) {
  // Most recent first: with three hints [P, Q, R], remembering R gives [R, P, Q], and a new parent
  // S gives [S, P, Q] with R dropped.
  const auto used = std::find_if(subkeyHints_.begin(), subkeyHints_.end(),
                                 [parent](const EnumHint& hint) { return hint.node == parent; });
  // The key goes first, the others move down; the one used longest ago drops out.
  const auto last = used == subkeyHints_.end() ? used - 1 : used;
  std::move_backward(subkeyHints_.begin(), last, last + 1);
  subkeyHints_.front() = EnumHint{parent, index};
}

MemoryRegistry::MemoryRegistry()
    : currentUser_(NewRoot()), localMachine_(NewRoot()), users_(NewRoot()),
      currentConfig_(NewRoot()) {
  // The classes root is a real node in the local machine tree, so writes through either root reach
  // the same key.
  Node* software = localMachine_->AddChild("SOFTWARE");
  classesRoot_ = software->AddChild("Classes");
  // Windows never lets these go; HKEY_CLASSES_ROOT depends on them.
  software->refusal.denyDelete = true;
  classesRoot_->refusal.denyDelete = true;
}

MemoryRegistry::~MemoryRegistry() = default;

MemoryRegistry::Node* MemoryRegistry::RootNode(KeyHandle handle) {
  // Root handles are recognised by value before the handle table is consulted.
  switch (static_cast<RootKey>(handle)) {
    case RootKey::ClassesRoot: return classesRoot_;
    case RootKey::CurrentUser: return currentUser_.get();
    case RootKey::LocalMachine: return localMachine_.get();
    case RootKey::Users: return users_.get();
    case RootKey::CurrentConfig: return currentConfig_.get();
    default: return nullptr;
  }
}

MemoryRegistry::Node* MemoryRegistry::BaseNode(KeyHandle base, std::uint32_t* error,
                                               std::uint32_t* access) {
  // Root handles carry every right, so an operation is never refused for lack of access on a root
  // base.
  if (Node* root = RootNode(base)) {
    if (access != nullptr) *access = ~0u;
    return root;
  }
  HandleTable<Node>::Entry handle;
  if (!handles_.Find(base, &handle)) {
    *error = reg::kInvalidHandle;
    return nullptr;
  }
  // A handle whose key was deleted is still found but has a null target, so the caller gets
  // kKeyDeleted with a null node.
  if (handle.target == nullptr) *error = reg::kKeyDeleted;
  if (access != nullptr) *access = handle.access;
  return handle.target;
}

MemoryRegistry::Node* MemoryRegistry::Find(Node* from, std::string_view path,
                                           std::uint32_t* error, bool openLink, int depth) {
  // The hint is tried before the path is validated; a path starting with a backslash can never
  // match a node name, so it still reaches the check below.
  if (Node* hinted = HintedSubkey(from, path)) return hinted;
  if (!IsValidKeyPath(path)) {
    *error = reg::kBadPathname;
    return nullptr;
  }
  *error = reg::kFileNotFound;
  const bool found = ForEachKeyName(path, [&](std::string_view name) {
    // A link met on the way is followed before its subkeys are searched, so a path can pass
    // through links.
    from = Followed(from, error, depth);
    if (from == nullptr) return false;
    const std::size_t at = from->LowerBound(name);
    if (at == from->subkeys.size() || !SameName(from->subkeys[at]->name, name)) return false;
    RememberSubkey(from, at);
    from = from->subkeys[at].get();
    return true;
  });
  if (!found) return nullptr;
  // The last key is followed too unless the caller wants the link itself, as OpenLinkKey,
  // OpenKeyToTakeOwnership, DeleteKey and SetRefusal do.
  return openLink ? from : Followed(from, error, depth);
}

MemoryRegistry::Node* MemoryRegistry::Followed(Node* node, std::uint32_t* error, int depth) {
  if (!node->isLink) return node;
  // Windows gives up on a chain of links as long as this.
  constexpr int kMostLinksFollowed = 16;
  // The link target value must exist and have the link type; depth counts the links already
  // followed in this lookup.
  const std::size_t at = node->FindValue(reg::kLinkTargetValue);
  if (depth >= kMostLinksFollowed || at == node->values.size() ||
      node->values[at].Type() != reg::kLink) {
    *error = reg::kFileNotFound;
    return nullptr;
  }
  const std::span<const std::uint8_t> data = node->values[at].Data();
  // Halving the byte count drops an odd trailing byte.
  std::u16string units(data.size() / 2, u'\0');
  std::memcpy(units.data(), data.data(), units.size() * 2);
  const std::string target = Utf16ToUtf8(units);
  struct NativeRoot {
    std::string_view prefix;
    Node* node;
  } const roots[] = {{"\\REGISTRY\\MACHINE", localMachine_.get()},
                     {"\\REGISTRY\\USER", users_.get()}};
  for (const NativeRoot& root : roots) {
    const std::string_view prefix = root.prefix;
    // Prefixes match case-insensitively, and the rest must be empty or start with a backslash, so
    // \REGISTRY\MACHINEX matches neither root.
    if (target.size() < prefix.size() || !SameName(std::string_view(target).substr(0, prefix.size()), prefix))
      continue;
    std::string_view rest = std::string_view(target).substr(prefix.size());
    if (!rest.empty() && rest.front() != '\\') continue;
    while (!rest.empty() && rest.front() == '\\') rest.remove_prefix(1);
    *error = reg::kFileNotFound;
    // Example: \REGISTRY\MACHINE\SOFTWARE\Classes becomes a lookup of SOFTWARE\Classes from the
    // local machine root, one link deeper; an empty rest yields the root itself.
    return Find(root.node, rest, error, false, depth + 1);
  }
  *error = reg::kFileNotFound;
  return nullptr;
}

std::uint32_t MemoryRegistry::OpenKey(KeyHandle base, std::string_view subKey,
                                      std::uint32_t access, KeyHandle* result) {
  return Open(base, subKey, access, false, false, result);
}

std::uint32_t MemoryRegistry::OpenLinkKey(KeyHandle base, std::string_view subKey,
                                          std::uint32_t access, KeyHandle* result) {
  return Open(base, subKey, access, false, true, result);
}

std::uint32_t MemoryRegistry::OpenKeyToTakeOwnership(KeyHandle base, std::string_view subKey,
                                                     KeyHandle* result) {
  // Opens with the owner-write right and by privilege, which skips the refusal check, and opens a
  // link itself rather than its target.
  return Open(base, subKey, reg::kWriteOwner | reg::kWow64_64Key, true, true, result);
}

std::uint32_t MemoryRegistry::Open(KeyHandle base, std::string_view subKey, std::uint32_t access,
                                   bool byPrivilege, bool openLink, KeyHandle* result) {
  // Shared: opening only reads the tree, the hints Find updates are per thread, and the handle
  // table locks itself.
  std::shared_lock lock(treeMutex_);
  // RegOpenKeyEx lets a path below HKEY_CLASSES_ROOT start with a backslash.
  if (base == RootHandle(RootKey::ClassesRoot) && !subKey.empty() && subKey.front() == '\\')
    subKey.remove_prefix(1);
  std::uint32_t error = reg::kSuccess;
  Node* node = BaseNode(base, &error);
  if (node != nullptr) node = Find(node, subKey, &error, openLink);
  if (node == nullptr) return error;
  // The refusal is checked on the key finally reached, after links are followed, against the
  // access asked for.
  if (!byPrivilege && Refuses(*node, access)) return reg::kAccessDenied;
  // The handle records the access asked for, which later calls check: EnumKey needs the enumerate
  // right, SetValue the set-value right.
  return Opened(handles_.Add(node, access), result);
}

std::uint32_t MemoryRegistry::CreateKey(KeyHandle base, std::string_view subKey,
                                        std::uint32_t access, KeyHandle* result) {
  // Exclusive, since missing keys along the path are added.
  std::unique_lock lock(treeMutex_);
  std::uint32_t error = reg::kSuccess;
  Node* node = BaseNode(base, &error);
  if (node == nullptr) return error;
  if (!IsValidKeyPath(subKey)) return reg::kBadPathname;
  // Existing keys are walked even under a write refusal; only adding a missing child needs the
  // parent to allow writes. Each key reached is followed if it is a link, so creating through a
  // link creates below its target.
  const bool created = ForEachKeyName(subKey, [&](std::string_view name) {
    Node* child = node->Child(name);
    if (child == nullptr) {
      if (node->refusal.denyWrite) return false;
      child = node->AddChild(name);
    }
    node = Followed(child, &error, 0);
    return node != nullptr;
  });
  if (node == nullptr) return error;
  // A refused creation ends the walk with node still set, and it reaches this line as access
  // denied.
  if (!created || Refuses(*node, access)) return reg::kAccessDenied;
  return Opened(handles_.Add(node, access), result);
}

std::uint32_t MemoryRegistry::CreateLinkKey(KeyHandle base, std::string_view subKey,
                                            std::string_view target) {
  std::unique_lock lock(treeMutex_);
  std::uint32_t error = reg::kSuccess;
  Node* parent = BaseNode(base, &error);
  if (parent == nullptr) return error;
  if (!IsValidKeyPath(subKey)) return reg::kBadPathname;
  std::string_view path = subKey;
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  const std::size_t cut = path.rfind('\\');
  const std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  if (name.empty()) return reg::kBadPathname;
  // The parent path follows links as any key path does; only the last name becomes the link.
  if (cut != std::string_view::npos) parent = Find(parent, path.substr(0, cut), &error);
  if (parent == nullptr) return error;
  if (parent->Child(name) != nullptr) return reg::kAlreadyExists;
  if (parent->refusal.denyWrite) return reg::kAccessDenied;
  Node* link = parent->AddChild(name);
  link->isLink = true;
  // Stored as UTF-16 bytes under the link target value with the link type, the form Followed reads
  // back.
  const std::u16string units = Utf8ToUtf16(target);
  link->SetValue(reg::kLinkTargetValue, reg::kLink,
                 {reinterpret_cast<const std::uint8_t*>(units.data()), units.size() * 2});
  return reg::kSuccess;
}

// Closing a handle that is not open does nothing.
void MemoryRegistry::CloseKey(KeyHandle key) { handles_.Remove(key); }

std::uint32_t MemoryRegistry::QueryKeyInfo(KeyHandle key, KeyInfo* info) {
  std::shared_lock lock(treeMutex_);
  std::uint32_t error = reg::kSuccess;
  Node* node = BaseNode(key, &error);
  if (node == nullptr) return error;
  *info = KeyInfo{};
  info->subkeyCount = static_cast<std::uint32_t>(node->subkeys.size());
  info->valueCount = static_cast<std::uint32_t>(node->values.size());
  // Longest names are counted in UTF-16 units, as Windows reports them.
  for (const auto& child : node->subkeys)
    info->maxSubkeyNameLength = std::max(info->maxSubkeyNameLength, Utf16Length(child->name));
  for (const StoredValue& value : node->values)
    info->maxValueNameLength = std::max(info->maxValueNameLength, Utf16Length(value.Name()));
  return reg::kSuccess;
}

std::uint32_t MemoryRegistry::EnumKey(KeyHandle key, std::uint32_t index, std::string* name) {
  std::shared_lock lock(treeMutex_);
  std::uint32_t error = reg::kSuccess, access = 0;
  Node* node = BaseNode(key, &error, &access);
  if (node == nullptr) return error;
  if ((access & reg::kEnumerateSubKeys) == 0) return reg::kAccessDenied;
  // Indexes follow the sorted subkey order, so enumeration runs in registry name order.
  if (index >= node->subkeys.size()) return reg::kNoMoreItems;
  *name = node->subkeys[index]->name;
  // Remembering the index lets an open of this name, or of the next one, hit HintedSubkey.
  RememberSubkey(node, index);
  return reg::kSuccess;
}

std::uint32_t MemoryRegistry::EnumValue(KeyHandle key, std::uint32_t index, std::string* name) {
  std::shared_lock lock(treeMutex_);
  std::uint32_t error = reg::kSuccess, access = 0;
  Node* node = BaseNode(key, &error, &access);
  if (node == nullptr) return error;
  if ((access & reg::kQueryValue) == 0) return reg::kAccessDenied;
  if (index >= node->values.size()) return reg::kNoMoreItems;
  *name = node->values[index].Name();
  // Lets a QueryValue of this name right after skip the lookup.
  valueHint_ = EnumHint{node, index};
  return reg::kSuccess;
}

std::uint32_t MemoryRegistry::QueryValue(KeyHandle key, std::string_view name,
                                         std::uint32_t* type, std::vector<std::uint8_t>* data,
                                         std::uint32_t* size) {
  std::shared_lock lock(treeMutex_);
  std::uint32_t error = reg::kSuccess, access = 0;
  Node* node = BaseNode(key, &error, &access);
  if (node == nullptr) return error;
  if ((access & reg::kQueryValue) == 0) return reg::kAccessDenied;
  // The hint is used only when the name at the hinted position matches byte for byte; anything
  // else falls back to FindValue.
  std::size_t at = valueHint_.index;
  if (node != valueHint_.node || at >= node->values.size() || node->values[at].Name() != name)
    at = node->FindValue(name);
  if (at == node->values.size()) return reg::kFileNotFound;
  const StoredValue& value = node->values[at];
  *type = value.Type();
  *size = static_cast<std::uint32_t>(value.Data().size());
  if (data != nullptr) data->assign(value.Data().begin(), value.Data().end());
  return reg::kSuccess;
}

std::uint32_t MemoryRegistry::ForEachValue(KeyHandle key,
                                           const std::function<void(const ValueView&)>& visit) {
  std::shared_lock lock(treeMutex_);
  std::uint32_t error = reg::kSuccess, access = 0;
  const Node* node = BaseNode(key, &error, &access);
  if (node == nullptr) return error;
  if ((access & reg::kQueryValue) == 0) return reg::kAccessDenied;
  // Values are visited in the order first written, with the tree lock held shared throughout.
  for (const StoredValue& value : node->values)
    visit(ValueView{value.Name(), value.Type(), value.Data()});
  return reg::kSuccess;
}

std::uint32_t MemoryRegistry::ForEachSubkey(KeyHandle key,
                                            const std::function<void(std::string_view)>& visit) {
  std::shared_lock lock(treeMutex_);
  std::uint32_t error = reg::kSuccess, access = 0;
  const Node* node = BaseNode(key, &error, &access);
  if (node == nullptr) return error;
  if ((access & reg::kEnumerateSubKeys) == 0) return reg::kAccessDenied;
  for (const auto& subkey : node->subkeys) visit(subkey->name);
  // Remembers position 0, so opening the first or second subkey visited hits the hint.
  if (!node->subkeys.empty()) RememberSubkey(node, 0);
  return reg::kSuccess;
}

std::uint32_t MemoryRegistry::SetValue(KeyHandle key, std::string_view name, std::uint32_t type,
                                       std::span<const std::uint8_t> data) {
  std::unique_lock lock(treeMutex_);
  std::uint32_t error = reg::kSuccess, access = 0;
  Node* node = BaseNode(key, &error, &access);
  if (node == nullptr) return error;
  // Writes need the set-value right on the handle and no write refusal on the key.
  if (!MayWrite(access) || node->refusal.denyWrite)
    return reg::kAccessDenied;
  // Over-long names are refused before anything is stored.
  if (Utf16Length(name) > kMaxValueNameLength) return reg::kInvalidParameter;
  node->SetValue(name, type, data);
  return reg::kSuccess;
}

std::uint32_t MemoryRegistry::DeleteKey(KeyHandle base, std::string_view subKey,
                                        std::uint32_t /*access*/) {
  std::unique_lock lock(treeMutex_);
  std::uint32_t error = reg::kSuccess;
  Node* node = BaseNode(base, &error);
  // Finds the link itself rather than its target, so deleting a link removes only the link.
  if (node != nullptr) node = Find(node, subKey, &error, true);
  if (node == nullptr) return error;
  // Roots, keys with subkeys and keys refusing deletion all report access denied; the access
  // argument plays no part.
  if (node->parent == nullptr || node->refusal.denyDelete || Refuses(*node, kDelete) ||
      !node->subkeys.empty())
    return reg::kAccessDenied;
  // Handles still open on the key see it as deleted, as on Windows.
  handles_.Forget(node);
  // Forget has already run because RemoveChild destroys the node, and the table matches handles by
  // the node's address.
  node->parent->RemoveChild(node);
  return reg::kSuccess;
}

std::uint32_t MemoryRegistry::DeleteValue(KeyHandle key, std::string_view name) {
  std::unique_lock lock(treeMutex_);
  std::uint32_t error = reg::kSuccess, access = 0;
  Node* node = BaseNode(key, &error, &access);
  if (node == nullptr) return error;
  if (!MayWrite(access) || node->refusal.denyWrite)
    return reg::kAccessDenied;
  const std::size_t at = node->FindValue(name);
  if (at == node->values.size()) return reg::kFileNotFound;
  node->EraseValue(at);
  return reg::kSuccess;
}

std::uint32_t MemoryRegistry::SetOwnerToCurrentUser(KeyHandle key) {
  std::unique_lock lock(treeMutex_);
  std::uint32_t error = reg::kSuccess, access = 0;
  Node* node = BaseNode(key, &error, &access);
  if (node == nullptr) return error;
  // The handle must carry the owner-write right, and ownershipRefused_ refuses every request.
  if ((access & reg::kWriteOwner) == 0 || ownershipRefused_) return reg::kAccessDenied;
  // The path is recorded for OwnershipTaken, then the key is marked owned, which makes Refuses
  // ignore the owner rights from then on.
  ownershipTaken_.push_back(PathOf(node));
  node->ownedByUser = true;
  return reg::kSuccess;
}

std::uint32_t MemoryRegistry::GrantCurrentUserFullAccess(KeyHandle key) {
  std::unique_lock lock(treeMutex_);
  std::uint32_t error = reg::kSuccess, access = 0;
  Node* node = BaseNode(key, &error, &access);
  if (node == nullptr) return error;
  // Needs both owner rights on the handle; for a key whose refusal denies them, such a handle can
  // only be opened after SetOwnerToCurrentUser.
  if ((access & kOwnerRights) != kOwnerRights) return reg::kAccessDenied;
  // Only a refusal marked as lifted by ownership is cleared; any other stays.
  if (node->refusal.liftedByOwnership) node->refusal = KeyRefusal{};
  return reg::kSuccess;
}

bool MemoryRegistry::SetRefusal(RootKey root, std::string_view path, KeyRefusal refusal) {
  std::unique_lock lock(treeMutex_);
  // A leading backslash is allowed and dropped.
  if (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  std::uint32_t error = reg::kSuccess;
  Node* node = RootNode(RootHandle(root));
  // The refusal goes on the link itself when the path ends at one.
  if (node != nullptr) node = Find(node, path, &error, true);
  if (node == nullptr) return false;
  node->refusal = refusal;
  return true;
}

std::vector<std::string> MemoryRegistry::OwnershipTaken() const {
  std::shared_lock lock(treeMutex_);
  // Returns a copy, so the caller keeps it after the lock is released.
  return ownershipTaken_;
}

// Needs no tree lock, since the handle table has its own.
std::size_t MemoryRegistry::OpenHandleCount() const { return handles_.OpenCount(); }

}  // namespace qv
