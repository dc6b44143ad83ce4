// Applying a parsed `.reg` file to a registry backend, and reading host files.
#include <bit>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/regfile/RegFile.h"
#include "platform/regfile/RegFileParser.h"
#include "platform/registry/RegistryBackend.h"
#include "platform/registry/ScopedKey.h"
#include "platform/text/TextEncoding.h"

namespace qv {

namespace {
// Deletes base\path with everything below it. A missing key is no failure:
// regedit's [-key] of a key that is not there does nothing.
std::uint32_t DeleteTree(RegistryBackend& backend, KeyHandle base, std::string_view path) {
  {
    ScopedKey key(backend);
    const std::uint32_t opened = key.Open(base, path, reg::kAllAccess);
    if (opened == reg::kFileNotFound) return reg::kSuccess;
    if (opened != reg::kSuccess) return opened;
    KeyInfo info;
    if (backend.QueryKeyInfo(key.Get(), &info) == reg::kSuccess) {
      std::string name;
      for (std::uint32_t i = info.subkeyCount; i-- > 0;)
        if (backend.EnumKey(key.Get(), i, &name) == reg::kSuccess)
          DeleteTree(backend, key.Get(), name);
    }
  }  // closed before its deletion
  return backend.DeleteKey(base, path, reg::kAllAccess);
}

// The keys opened so far that are ancestors of the current one, each with
// its handle. regedit files list a key's subkeys right after it, so most
// keys are created below the previous one in one step instead of from the
// root.
class OpenKeyChain {
 public:
  explicit OpenKeyChain(RegistryBackend& backend) : backend_(backend) {}
  ~OpenKeyChain() { Clear(); }
  OpenKeyChain(const OpenKeyChain&) = delete;
  OpenKeyChain& operator=(const OpenKeyChain&) = delete;

  // Creates root\path; 0 with *error set when the registry refuses.
  KeyHandle Create(RootKey root, std::string_view path, std::uint32_t* error) {
    while (!chain_.empty() && !IsBelow(chain_.back(), root, path)) Pop();
    KeyHandle base = RootHandle(root);
    std::string_view rest = path;
    if (!chain_.empty()) {
      base = chain_.back().key.Get();
      rest = path.substr(chain_.back().path.size() + 1);
    }
    if (path.empty()) {  // the root itself needs no handle
      *error = reg::kSuccess;
      return RootHandle(root);
    }
    ScopedKey key(backend_);
    *error = key.Create(base, rest, reg::kAllAccess);
    if (*error != reg::kSuccess) return 0;
    chain_.push_back(Link{root, std::string(path), std::move(key)});
    return chain_.back().key.Get();
  }

  void Clear() {
    while (!chain_.empty()) Pop();
  }

 private:
  struct Link {
    RootKey root;
    std::string path;
    ScopedKey key;
  };

  static bool IsBelow(const Link& link, RootKey root, std::string_view path) {
    if (link.root != root || path.size() <= link.path.size() || path[link.path.size()] != '\\')
      return false;
    const std::string_view prefix = path.substr(0, link.path.size());
    return prefix == link.path || SameRegistryName(prefix, link.path);
  }
  void Pop() { chain_.pop_back(); }

  RegistryBackend& backend_;
  std::vector<Link> chain_;
};

class RegApplier {
 public:
  RegApplier(RegistryBackend& backend, const std::string& fileName)
      : backend_(backend), fileName_(fileName), chain_(backend) {}

  void Apply(const RegOperations& operations) {
    RegOperations::Cursor cursor;
    for (RegOperation op; operations.Next(&cursor, &op);) Apply(op);
    chain_.Clear();
    if (failedLine_ != 0) throw RegFileError(fileName_, failedLine_, failure_);
  }

 private:
  void Apply(const RegOperation& op) {
    std::uint32_t error = reg::kSuccess;
    switch (op.kind) {
      case RegOpKind::OpenKey:
        current_ = chain_.Create(op.root, op.text, &error);
        if (error != reg::kSuccess) Fail(op.line, "cannot create the key", error);
        break;
      case RegOpKind::DeleteKey:
        // Handles below the deleted tree would see deleted keys.
        chain_.Clear();
        current_ = 0;
        error = DeleteTree(backend_, RootHandle(op.root), op.text);
        if (error != reg::kSuccess) Fail(op.line, "cannot delete the key", error);
        break;
      case RegOpKind::SetValue:
        if (current_ == 0) return;  // its key failed and was reported
        error = backend_.SetValue(current_, op.text, op.type, op.data);
        if (error != reg::kSuccess) Fail(op.line, "cannot set the value", error);
        break;
      case RegOpKind::DeleteValue:
        if (current_ == 0) return;
        error = backend_.DeleteValue(current_, op.text);
        if (error != reg::kSuccess && error != reg::kFileNotFound)
          Fail(op.line, "cannot delete the value", error);
        break;
    }
  }

  void Fail(std::uint32_t line, const char* what, std::uint32_t error) {
    if (failedLine_ != 0) return;
    failedLine_ = line;
    failure_ = std::string(what) + " (error " + std::to_string(error) + ")";
  }

  RegistryBackend& backend_;
  const std::string& fileName_;
  OpenKeyChain chain_;
  KeyHandle current_ = 0;
  std::uint32_t failedLine_ = 0;
  std::string failure_;
};

// A host file's content: the text of a well-formed UTF-16LE file read
// straight into units (saving a copy of a large file), any other file as bytes.
struct HostFile {
  std::string bytes;
  std::unique_ptr<char16_t[]> units;  // not zero-filled first: a file can be large
  std::size_t unitCount = 0;
  bool isUtf16 = false;
};

bool ReadHostFile(const std::string& path, HostFile* content) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
  if (!file) return false;
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
  const long length = std::ftell(file.get());
  if (length < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return false;
  const auto size = static_cast<std::size_t>(length);
  unsigned char bom[2] = {0, 0};
  if constexpr (std::endian::native == std::endian::little) {
    if (size >= 2 && size % 2 == 0 && std::fread(bom, 1, 2, file.get()) == 2 && bom[0] == 0xFF &&
        bom[1] == 0xFE) {
      content->isUtf16 = true;
      content->unitCount = size / 2 - 1;
      content->units = std::make_unique_for_overwrite<char16_t[]>(content->unitCount);
      return std::fread(content->units.get(), 2, content->unitCount, file.get()) ==
             content->unitCount;
    }
    if (std::fseek(file.get(), 0, SEEK_SET) != 0) return false;
  }
  content->bytes.resize(size);
  return std::fread(content->bytes.data(), 1, size, file.get()) == size;
}
}  // namespace

std::vector<RegFileError> ImportRegText(RegistryBackend& backend, std::string_view fileBytes,
                                        const std::string& fileName, RegBadLines badLines) {
  ParsedRegFile parsed = ParseRegText(fileBytes, fileName, badLines);
  RegApplier(backend, fileName).Apply(parsed.operations);
  return std::move(parsed.skipped);
}

void ImportRegFile(RegistryBackend& backend, const std::string& hostPath) {
  HostFile content;
  if (!ReadHostFile(hostPath, &content)) throw RegFileError(hostPath, "the file cannot be read");
  if (!content.isUtf16) {
    ImportRegText(backend, content.bytes, hostPath);
    return;
  }
  const ParsedRegFile parsed =
      ParseRegUtf16(std::u16string_view(content.units.get(), content.unitCount), hostPath);
  RegApplier(backend, hostPath).Apply(parsed.operations);
}

bool HasRegFileHeader(std::string_view fileStart) {
  constexpr std::string_view kVersion5 = "Windows Registry Editor Version 5.00";
  constexpr std::string_view kRegedit4 = "REGEDIT4";
  const auto startsWithWide = [](std::string_view bytes, std::string_view ascii) {
    if (bytes.size() < 2 * ascii.size()) return false;
    for (std::size_t i = 0; i < ascii.size(); ++i)
      if (bytes[2 * i] != ascii[i] || bytes[2 * i + 1] != '\0') return false;
    return true;
  };
  if (fileStart.starts_with("\xFF\xFE")) {
    fileStart.remove_prefix(2);
    return startsWithWide(fileStart, kVersion5) || startsWithWide(fileStart, kRegedit4);
  }
  if (fileStart.starts_with("\xEF\xBB\xBF")) fileStart.remove_prefix(3);
  return fileStart.starts_with(kVersion5) || fileStart.starts_with(kRegedit4);
}

}  // namespace qv
