#pragma once
// A file system for tests that refuses writes to chosen files with a chosen
// error code (a locked file, a full disk, a read-only folder), passing
// everything else on.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/ForwardingFileSystem.h"
#include "platform/text/TextEncoding.h"

namespace qv::test {

class RefusingFileSystem : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;

  // Writes to path (its letter case aside) fail with code from now on.
  void RefuseWrites(std::string path, std::uint32_t code) {
    refused_.emplace_back(std::move(path), code);
  }

  std::uint32_t WriteFileStatus(std::string_view path, std::string_view bytes) override {
    for (const auto& [refusedPath, code] : refused_)
      if (SameRegistryName(refusedPath, path)) return code;
    return ForwardingFileSystem::WriteFileStatus(path, bytes);
  }

 private:
  std::vector<std::pair<std::string, std::uint32_t>> refused_;
};

}  // namespace qv::test
