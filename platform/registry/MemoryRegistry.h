#pragma once
// The registry in memory, for Linux and for tests. It keeps the behaviour of
// the Windows API that callers can see: names compare without regard to case
// and keep their case, subkeys enumerate in sorted order and values in the
// order first written, text values are stored as UTF-16LE with terminator,
// errors are Win32 codes. HKEY_CLASSES_ROOT is HKLM\SOFTWARE\Classes; there is
// no 32/64-bit redirection. A link may name a key below "\REGISTRY\MACHINE"
// (HKLM) or "\REGISTRY\USER" (HKU); HKCU has no native path here. Safe to use from several threads: reads share
// the tree (a scan on one thread beside an export on another), a change
// has it to itself.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/HandleTable.h"
#include "platform/registry/RegistryBackend.h"

namespace qv {

// A refusal a test puts on one key, so the error and ownership paths run.
struct KeyRefusal {
  bool denyDelete = false;
  bool denyWrite = false;  // values and new subkeys
  bool liftedByOwnership = false;  // cleared when the user is granted full access
  // An open (or a create of the existing key) that asks for any of these
  // rights fails with access denied, however the key is named, as under an
  // access list that does not grant them. The view flags are no rights; the
  // key's owner is never refused READ_CONTROL and WRITE_DAC, and the
  // take-ownership open never WRITE_OWNER.
  std::uint32_t deniedAccess = 0;

  // Every open refused: an access list that grants nothing.
  static KeyRefusal Unreadable();
  // Opens that ask for more than KEY_READ refused, and deletion: a machine
  // key as a user without administrator rights sees it.
  static KeyRefusal ReadOnly();
};

class MemoryRegistry : public RegistryBackend {
 public:
  MemoryRegistry();
  ~MemoryRegistry() override;

  std::uint32_t OpenKey(KeyHandle base, std::string_view subKey, std::uint32_t access,
                        KeyHandle* result) override;
  std::uint32_t CreateKey(KeyHandle base, std::string_view subKey, std::uint32_t access,
                          KeyHandle* result) override;
  std::uint32_t OpenLinkKey(KeyHandle base, std::string_view subKey, std::uint32_t access,
                            KeyHandle* result) override;
  std::uint32_t CreateLinkKey(KeyHandle base, std::string_view subKey,
                              std::string_view target) override;
  void CloseKey(KeyHandle key) override;
  std::uint32_t QueryKeyInfo(KeyHandle key, KeyInfo* info) override;
  std::uint32_t EnumKey(KeyHandle key, std::uint32_t index, std::string* name) override;
  std::uint32_t EnumValue(KeyHandle key, std::uint32_t index, std::string* name) override;
  std::uint32_t QueryValue(KeyHandle key, std::string_view name, std::uint32_t* type,
                           std::vector<std::uint8_t>* data, std::uint32_t* size) override;
  // Visits the values in place, with the tree held for reading throughout.
  std::uint32_t ForEachValue(KeyHandle key,
                             const std::function<void(const ValueView&)>& visit) override;
  // Lists the subkeys in place; the opens that follow, in order, need no search.
  std::uint32_t ForEachSubkey(KeyHandle key,
                              const std::function<void(std::string_view)>& visit) override;
  std::uint32_t SetValue(KeyHandle key, std::string_view name, std::uint32_t type,
                         std::span<const std::uint8_t> data) override;
  std::uint32_t DeleteKey(KeyHandle base, std::string_view subKey, std::uint32_t access) override;
  std::uint32_t DeleteValue(KeyHandle key, std::string_view name) override;
  std::uint32_t OpenKeyToTakeOwnership(KeyHandle base, std::string_view subKey,
                                       KeyHandle* result) override;
  std::uint32_t SetOwnerToCurrentUser(KeyHandle key) override;
  std::uint32_t GrantCurrentUserFullAccess(KeyHandle key) override;

  // Test controls. Paths are taken from the root, with or without a leading
  // backslash; a link at the end is the link itself. false when the key does
  // not exist (nothing is refused then).
  bool SetRefusal(RootKey root, std::string_view path, KeyRefusal refusal);
  void SetOwnershipRefused(bool refused) { ownershipRefused_ = refused; }
  // The keys the current user became the owner of, in order: their paths
  // from the top of their tree (HKEY_CLASSES_ROOT's below SOFTWARE\Classes).
  std::vector<std::string> OwnershipTaken() const;
  std::size_t OpenHandleCount() const;

  struct Node;

 private:
  Node* RootNode(KeyHandle handle);
  std::uint32_t Open(KeyHandle base, std::string_view subKey, std::uint32_t access,
                     bool byPrivilege, bool openLink, KeyHandle* result);
  // Resolves base to a node; null with *error set when it cannot. With
  // access, also the handle's access rights (kAllAccess for a root).
  Node* BaseNode(KeyHandle base, std::uint32_t* error, std::uint32_t* access = nullptr);
  // The key at path below from; links on the way are followed, and so is
  // the last one unless openLink.
  Node* Find(Node* from, std::string_view path, std::uint32_t* error, bool openLink = false,
             int depth = 0);
  // The key a link names (node itself when it is none); null, with *error
  // set, when it names nothing or links lead on too far.
  Node* Followed(Node* node, std::uint32_t* error, int depth);

  // The last position enumerated on this thread. Callers enumerate and then
  // open or query that very name, which then needs no search. Only a guess:
  // checked against the node before use, so it may be stale.
  struct EnumHint {
    const Node* node = nullptr;
    std::size_t index = 0;
  };
  static thread_local EnumHint valueHint_;
  // The subkeys enumerated or opened last on this thread, in the keys used
  // last (most recent first): a walk lists a key, then opens its subkeys in
  // order, each with a few keys below it. The next open there tries that
  // subkey and the one after it before it searches. Guesses as valueHint_ is.
  static constexpr std::size_t kSubkeyHints = 8;
  static thread_local std::array<EnumHint, kSubkeyHints> subkeyHints_;
  static Node* HintedSubkey(const Node* parent, std::string_view name);
  static void RememberSubkey(const Node* parent, std::size_t index);

  // The tree: shared by readers, held alone by a change.
  mutable std::shared_mutex treeMutex_;
  std::unique_ptr<Node> currentUser_, localMachine_, users_, currentConfig_;
  Node* classesRoot_ = nullptr;
  // The open handles; a handle's node changes only under the tree held alone.
  HandleTable<Node> handles_;
  bool ownershipRefused_ = false;
  std::vector<std::string> ownershipTaken_;
};

}  // namespace qv
