/*
 * Builds the index lazily. List reads one host folder into Node objects the first time Root, Child
 * or Children needs it. Add, Remove and Move then edit the tree in memory to match host changes
 * already made. Insert files each child under its folded name, in a bucket kept sorted by host
 * bytes. Detach takes a single entry out and hands ownership back to the caller. HostPathOf
 * rebuilds a host path by following parent links up to the root.
 */
#include "platform/files/HostFolderIndex.h"

#include <algorithm>

#include "platform/text/TextEncoding.h"

namespace qv {

namespace fs = std::filesystem;

HostFolderIndex::HostFolderIndex(fs::path hostRoot) : hostRoot_(std::move(hostRoot)) {
  root_.folder = true;
}

HostFolderIndex::Node* HostFolderIndex::Root() {
  if (!root_.listed && !List(root_)) return nullptr;
  return &root_;
}

HostFolderIndex::Node* HostFolderIndex::Child(Node& folder, std::string_view name) {
  if (!folder.folder || (!folder.listed && !List(folder))) return nullptr;
  const auto bucket = folder.children.find(FoldedRegistryName(name));
  if (bucket == folder.children.end()) return nullptr;
  for (const auto& child : bucket->second)
    if (child->hostName == name) return child.get();
  // With no exact spelling, the bucket's first entry wins, which is the lowest in byte order. For
  // example, "readme.txt" finds "README.txt" ahead of "ReadMe.txt".
  return bucket->second.front().get();
}

std::vector<const HostFolderIndex::Node*> HostFolderIndex::Children(Node& folder) {
  std::vector<const Node*> entries;
  if (!folder.folder || (!folder.listed && !List(folder))) return entries;
  for (const auto& [folded, bucket] : folder.children)
    for (const auto& child : bucket) entries.push_back(child.get());
  return entries;
}

fs::path HostFolderIndex::HostPathOf(const Node& node) const {
  std::vector<const std::string*> names;
  // Collects names from the node upward, stopping at the root because its parent is null, then
  // appends them in reverse order. The root itself maps to hostRoot_.
  for (const Node* at = &node; at->parent != nullptr; at = at->parent) names.push_back(&at->hostName);
  fs::path host = hostRoot_;
  for (auto name = names.rbegin(); name != names.rend(); ++name) host /= **name;
  return host;
}

HostFolderIndex::Node& HostFolderIndex::Add(Node& folder, std::string_view hostName, bool isFolder) {
  auto child = std::make_unique<Node>();
  child->hostName = hostName;
  child->folder = isFolder;
  child->listed = isFolder;  // a folder just made is empty
  Node& added = *child;
  Insert(folder, std::move(child));
  return added;
}

// Dropping the detached pointer frees the node and everything under it.
void HostFolderIndex::Remove(Node& node) { Detach(node); }

void HostFolderIndex::Move(Node& node, Node& newFolder, std::string_view hostName) {
  std::unique_ptr<Node> moved = Detach(node);
  moved->hostName = hostName;
  Insert(newFolder, std::move(moved));
}

void HostFolderIndex::Forget(Node& folder) {
  // The children are destroyed, so any Node pointer into this folder's subtree dangles afterwards.
  folder.children.clear();
  folder.listed = false;
}

bool HostFolderIndex::List(Node& folder) {
  std::error_code error;
  fs::directory_iterator it(HostPathOf(folder), error);
  if (error) return false;
  folder.children.clear();
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    // The type the listing read serves; only a link is looked up (followed).
    std::error_code statusError;
    if (!it->exists(statusError)) continue;  // a dangling link names nothing
    auto child = std::make_unique<Node>();
    child->hostName = it->path().filename().string();
    // If the type lookup fails, is_directory answers false and the entry is kept as a file.
    child->folder = it->is_directory(statusError);
    Insert(folder, std::move(child));
  }
  folder.listed = true;
  return true;
}

void HostFolderIndex::Insert(Node& folder, std::unique_ptr<Node> child) {
  child->parent = &folder;
  auto& bucket = folder.children[FoldedRegistryName(child->hostName)];
  const auto at = std::lower_bound(
      bucket.begin(), bucket.end(), child->hostName,
      [](const std::unique_ptr<Node>& entry, const std::string& name) { return entry->hostName < name; });
  bucket.insert(at, std::move(child));
}

std::unique_ptr<HostFolderIndex::Node> HostFolderIndex::Detach(Node& node) {
  Node& folder = *node.parent;
  const auto bucket = folder.children.find(FoldedRegistryName(node.hostName));
  auto& entries = bucket->second;
  const auto at = std::find_if(entries.begin(), entries.end(),
                               [&](const std::unique_ptr<Node>& entry) { return entry.get() == &node; });
  std::unique_ptr<Node> detached = std::move(*at);
  entries.erase(at);
  // Empty buckets are erased, so a later lookup of the folded name finds no bucket at all; Child
  // reads front() of any bucket it finds.
  if (entries.empty()) folder.children.erase(bucket);
  detached->parent = nullptr;
  return detached;
}

}  // namespace qv
