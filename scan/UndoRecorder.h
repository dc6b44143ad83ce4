#pragma once
// The undo file of a repair. Installed as the registry while the repair runs,
// it passes every call on, and before each key or value deletion it records
// what is about to go and rewrites the undo file (a version 5 .reg file) so
// that it brings back everything deleted so far. A deletion whose undo cannot
// be written does not happen: DeleteKey and DeleteValue raise UndoFileError
// instead, so that no caller mistakes it for a refused deletion (and takes
// ownership of the key to force it); every later deletion raises it too.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/ForwardingRegistry.h"

namespace qv {

// The undo file cannot be written: "The undo file "<path>" cannot be
// written. <the system's message>".
class UndoFileError : public std::runtime_error {
 public:
  UndoFileError(const std::string& file, std::uint32_t code);
  const std::string& File() const { return file_; }
  std::uint32_t Code() const { return code_; }

 private:
  std::string file_;
  std::uint32_t code_;
};

class UndoRecorder : public ForwardingRegistry {
 public:
  // undoFile: Windows path of the .reg file, written through Platform::Files().
  UndoRecorder(RegistryBackend& inner, std::string undoFile);

  // Writes the file as it stands (the header alone before any deletion);
  // false when it cannot, with the platform's code in WriteError().
  bool WriteUndoFile();
  std::uint32_t WriteError() const { return writeError_; }
  // A deletion was stopped because its undo could not be written.
  bool Failed() const { return failed_; }
  const std::string& UndoFile() const { return undoFile_; }
  // Keys and values recorded so far.
  int RecordedCount() const { return recorded_; }

  std::uint32_t OpenKey(KeyHandle base, std::string_view subKey, std::uint32_t access,
                        KeyHandle* result) override;
  std::uint32_t OpenLinkKey(KeyHandle base, std::string_view subKey, std::uint32_t access,
                            KeyHandle* result) override;
  std::uint32_t CreateKey(KeyHandle base, std::string_view subKey, std::uint32_t access,
                          KeyHandle* result) override;
  void CloseKey(KeyHandle key) override;
  std::uint32_t DeleteKey(KeyHandle base, std::string_view subKey, std::uint32_t access) override;
  std::uint32_t DeleteValue(KeyHandle key, std::string_view name) override;

 private:
  struct KeyPlace {
    RootKey root;
    std::string path;  // from the root, no leading or trailing backslash
  };
  // Where a handle (a root or one opened through here) points; false for an
  // unknown handle.
  bool PlaceOf(KeyHandle key, KeyPlace* place) const;
  void Remember(KeyHandle base, std::string_view subKey, KeyHandle opened);
  // Copies one value of the live registry into the record.
  void RecordValue(const KeyPlace& place, KeyHandle liveKey, const std::string& name);
  void MarkRecorded(const KeyPlace& place);
  // The recorded keys that no other recorded key contains.
  std::vector<std::string> TopKeys() const;
  // Writes the file with the new record; raises UndoFileError when it cannot.
  void WriteOrRefuse();

  RegistryBackend& inner_;
  std::string undoFile_;
  MemoryRegistry record_;
  std::map<KeyHandle, KeyPlace> places_;
  std::vector<std::string> recordedKeys_;  // full names, in the order first recorded
  int recorded_ = 0;
  std::uint32_t writeError_ = 0;
  bool failed_ = false;
};

}  // namespace qv
