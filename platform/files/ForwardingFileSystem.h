/*
 * Holds a reference to the wrapped file system and does no work of its own. Each override is a
 * one-line call into that file system with the same arguments and returns its answer unchanged. A
 * subclass therefore behaves exactly like the wrapped file system except in the methods it
 * overrides.
 */
#pragma once
// A file system that passes every call on to another one. Wrappers that
// change one or two operations (a test file system that refuses writes)
// derive from it and override only those.
#include "platform/Services.h"

namespace qv {

class ForwardingFileSystem : public FileSystem {
 public:
  // The inner file system is borrowed, not owned, so it must outlive this wrapper. Every forwarded
  // call reaches it on the caller's thread, and no locking is added here.
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  bool FileExists(std::string_view path) override { return inner_.FileExists(path); }
  bool DirectoryExists(std::string_view path) override { return inner_.DirectoryExists(path); }
  EntryKind KindOf(std::string_view path) override { return inner_.KindOf(path); }
  bool WindowsFolderExists(std::string_view path) override { return inner_.WindowsFolderExists(path); }
  bool MakeDirectory(std::string_view path) override { return inner_.MakeDirectory(path); }
  std::vector<DirectoryEntry> ListDirectory(std::string_view path) override {
    return inner_.ListDirectory(path);
  }
  bool RemoveFile(std::string_view path) override { return inner_.RemoveFile(path); }
  bool RemoveEmptyDirectory(std::string_view path) override {
    return inner_.RemoveEmptyDirectory(path);
  }
  std::optional<std::string> ReadFile(std::string_view path) override {
    return inner_.ReadFile(path);
  }
  std::optional<std::string> ReadFileStart(std::string_view path, std::size_t maxBytes) override {
    return inner_.ReadFileStart(path, maxBytes);
  }
  std::uint32_t WriteFileStatus(std::string_view path, std::string_view bytes) override {
    return inner_.WriteFileStatus(path, bytes);
  }
  std::unique_ptr<FileWriter> CreateFileWriter(std::string_view path) override {
    return inner_.CreateFileWriter(path);
  }
  std::string ExpandEnvironment(std::string_view text) override {
    return inner_.ExpandEnvironment(text);
  }
  std::string SystemFolder() override { return inner_.SystemFolder(); }
  std::optional<VersionRecord> QueryVersion() override { return inner_.QueryVersion(); }
  Wow64Answer QueryWow64() override { return inner_.QueryWow64(); }
  std::string CurrentDirectory() override { return inner_.CurrentDirectory(); }
  std::string ProgramPath() override { return inner_.ProgramPath(); }

 protected:
  // Lets a subclass reach the wrapped file system directly, for example to call the plain
  // operation before or after changing its answer.
  FileSystem& Inner() { return inner_; }

 private:
  FileSystem& inner_;
};

}  // namespace qv
