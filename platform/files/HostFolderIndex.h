#pragma once
// A case-folded mirror of one host folder tree, for the mapped file system:
// each folder is listed once, when a lookup first needs it, and then kept
// current by the changes the file system makes (Add, Remove, Move), so a
// lookup costs a hash probe per path component instead of a folder listing.
// Changes made on the host behind its back are not seen. Not thread-safe:
// the owner serialises every call.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qv {

class HostFolderIndex {
 public:
  struct Node {
    std::string hostName;  // the entry's own name on the host ("" for the root)
    Node* parent = nullptr;
    bool folder = false;
    bool listed = false;  // children hold the host folder's entries
    // Folded name -> the entries of that name in host byte order.
    std::unordered_map<std::string, std::vector<std::unique_ptr<Node>>> children;
  };

  explicit HostFolderIndex(std::filesystem::path hostRoot);

  // The root folder; nullptr while the host folder does not exist.
  Node* Root();
  // The entry of folder named name without regard to case: the exact spelling
  // when the host has it, else the first in host byte order (so names that
  // differ only in case resolve the same way every time); nullptr when none.
  Node* Child(Node& folder, std::string_view name);
  // The entries of folder, listing it first when needed.
  std::vector<const Node*> Children(Node& folder);
  std::filesystem::path HostPathOf(const Node& node) const;

  // After the file system created an entry on the host.
  Node& Add(Node& folder, std::string_view hostName, bool isFolder);
  // After it deleted one (with everything below it).
  void Remove(Node& node);
  // After it renamed node to newFolder\hostName.
  void Move(Node& node, Node& newFolder, std::string_view hostName);
  // When a host change failed half-way: the folder is listed again when next needed.
  void Forget(Node& folder);
  // After changes made on the host behind the index's back: every folder is
  // listed again when next needed.
  void ForgetAll() { Forget(root_); }

 private:
  bool List(Node& folder);
  static void Insert(Node& folder, std::unique_ptr<Node> child);
  static std::unique_ptr<Node> Detach(Node& node);

  std::filesystem::path hostRoot_;
  Node root_;
};

}  // namespace qv
