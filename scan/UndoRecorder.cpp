/*
 * Wraps a registry backend so that repairs can be undone. Every open or create passes to the inner
 * backend and, on success, maps the new handle to its root and path. DeleteKey and DeleteValue
 * first copy what is about to go into an in-memory registry, note the key's full name, and rewrite
 * the whole .reg file from that record before passing the deletion on. Handles whose place is
 * unknown are passed on with nothing recorded. Once a write has failed, every later deletion
 * raises UndoFileError.
 */
#include "scan/UndoRecorder.h"

#include "platform/Platform.h"
#include "platform/regfile/RegFile.h"
#include "platform/Services.h"
#include "platform/text/TextEncoding.h"
#include "platform/registry/ScopedKey.h"
#include "platform/registry/uRegistry.h"

namespace qv {

namespace {
// Strips every leading and trailing backslash, so "\\Software\\X\\" becomes "Software\\X".
std::string Trimmed(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return std::string(path);
}

std::string Joined(const std::string& base, std::string_view sub) {
  const std::string tail = Trimmed(sub);
  // A root's own place has an empty path, so a subkey joined to it stands alone without a leading
  // backslash.
  if (base.empty()) return tail;
  if (tail.empty()) return base;
  return base + "\\" + tail;
}

// Whether inner lies below (or is) outer, names compared as the registry does.
bool Contains(const std::string& outer, const std::string& inner) {
  if (inner.size() < outer.size()) return false;
  if (!SameRegistryName(outer, std::string_view(inner).substr(0, outer.size()))) return false;
  // The next character must be a separator: "R\\A" contains "R\\A\\B" but not "R\\AB".
  return inner.size() == outer.size() || inner[outer.size()] == '\\';
}
}  // namespace

UndoFileError::UndoFileError(const std::string& file, std::uint32_t code)
    : std::runtime_error("The undo file \"" + file + "\" cannot be written. " +
                         Platform::SystemMessageLine(code)),
      file_(file),
      code_(code) {}

UndoRecorder::UndoRecorder(RegistryBackend& inner, std::string undoFile)
    : ForwardingRegistry(inner), inner_(inner), undoFile_(std::move(undoFile)) {}

bool UndoRecorder::PlaceOf(KeyHandle key, KeyPlace* place) const {
  // Root handles are matched first and give an empty path; every other handle must have been
  // opened through this recorder.
  for (const RootKeyInfo& info : kRootKeys) {
    if (key == RootHandle(info.root)) {
      *place = KeyPlace{info.root, ""};
      return true;
    }
  }
  const auto it = places_.find(key);
  if (it == places_.end()) return false;
  *place = it->second;
  return true;
}

void UndoRecorder::Remember(KeyHandle base, std::string_view subKey, KeyHandle opened) {
  KeyPlace place;
  // A handle opened below an unknown base stays unknown, so deletions made through it are not
  // recorded.
  if (PlaceOf(base, &place)) places_[opened] = KeyPlace{place.root, Joined(place.path, subKey)};
}

std::uint32_t UndoRecorder::OpenKey(KeyHandle base, std::string_view subKey, std::uint32_t access,
                                    KeyHandle* result) {
  const std::uint32_t rc = inner_.OpenKey(base, subKey, access, result);
  if (rc == reg::kSuccess) Remember(base, subKey, *result);
  return rc;
}

std::uint32_t UndoRecorder::OpenLinkKey(KeyHandle base, std::string_view subKey,
                                        std::uint32_t access, KeyHandle* result) {
  const std::uint32_t rc = inner_.OpenLinkKey(base, subKey, access, result);
  if (rc == reg::kSuccess) Remember(base, subKey, *result);
  return rc;
}

std::uint32_t UndoRecorder::CreateKey(KeyHandle base, std::string_view subKey,
                                      std::uint32_t access, KeyHandle* result) {
  const std::uint32_t rc = inner_.CreateKey(base, subKey, access, result);
  if (rc == reg::kSuccess) Remember(base, subKey, *result);
  return rc;
}

void UndoRecorder::CloseKey(KeyHandle key) {
  // The mapping is dropped before the close, so a closed handle no longer resolves to a place.
  places_.erase(key);
  inner_.CloseKey(key);
}

void UndoRecorder::MarkRecorded(const KeyPlace& place) {
  const std::string fullName =
      RootKeyLongName(place.root) + (place.path.empty() ? "" : "\\" + place.path);
  // Names compare as the registry compares them, so each key is listed once, in the order it was
  // first recorded.
  for (const std::string& known : recordedKeys_)
    if (SameRegistryName(known, fullName)) return;
  recordedKeys_.push_back(fullName);
}

void UndoRecorder::RecordValue(const KeyPlace& place, KeyHandle liveKey, const std::string& name) {
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  std::vector<std::uint8_t> data;
  // A value that cannot be read is left out and not counted.
  if (inner_.QueryValue(liveKey, name, &type, &data, &size) != reg::kSuccess) return;
  ScopedKey recordKey(record_);
  // The key's path is created in the record, so the value is stored in the same place it came
  // from.
  if (recordKey.Create(RootHandle(place.root), place.path, reg::kAllAccess) != reg::kSuccess)
    return;
  record_.SetValue(recordKey.Get(), name, type, data);
  ++recorded_;
}

std::vector<std::string> UndoRecorder::TopKeys() const {
  std::vector<std::string> tops;
  for (const std::string& key : recordedKeys_) {
    bool contained = false;
    for (const std::string& other : recordedKeys_)
      if (&other != &key && other.size() < key.size() && Contains(other, key)) contained = true;
    if (!contained) tops.push_back(key);
  }
  return tops;
}

bool UndoRecorder::WriteUndoFile() {
  std::string bytes;
  try {
    // The whole file is rebuilt from the record every time, so it always holds everything deleted
    // so far.
    bytes = ExportRegText(record_, TopKeys());
  } catch (const std::exception&) {
    // A failed export is reported the same way as a failed write, so WriteOrRefuse treats both
    // alike.
    writeError_ = file_error::kWriteFault;
    return false;
  }
  writeError_ = Platform::Files().WriteFileStatus(undoFile_, bytes);
  return writeError_ == 0;
}

void UndoRecorder::WriteOrRefuse() {
  if (WriteUndoFile()) return;
  failed_ = true;
  throw UndoFileError(undoFile_, writeError_);
}

std::uint32_t UndoRecorder::DeleteKey(KeyHandle base, std::string_view subKey,
                                      std::uint32_t access) {
  if (failed_) throw UndoFileError(undoFile_, writeError_);
  KeyPlace basePlace;
  ScopedKey live(inner_);
  // A base this recorder cannot place is passed on, so that deletion cannot be undone.
  if (!PlaceOf(base, &basePlace)) return inner_.DeleteKey(base, subKey, access);
  // What goes is the key itself: a link's own value, not the key it names.
  const std::uint32_t opened = live.OpenLink(base, Trimmed(subKey), reg::kRead);
  // A key whose values cannot be read cannot be recorded: its deletion is
  // refused as the platform refused the read (taking ownership lifts that).
  if (opened != reg::kSuccess && opened != reg::kFileNotFound) return opened;
  // A key that does not exist has nothing to record; the deletion still goes through, so the
  // backend reports the missing key.
  if (opened == reg::kSuccess) {
    const KeyPlace place{basePlace.root, Joined(basePlace.path, subKey)};
    // The key is created in the record even when it has no values, so an empty key comes back too.
    ScopedKey(record_).Create(RootHandle(place.root), place.path, reg::kAllAccess);
    KeyInfo info;
    std::string name;
    // When the key's information cannot be read, the key is recorded without its values.
    if (inner_.QueryKeyInfo(live.Get(), &info) == reg::kSuccess)
      for (std::uint32_t i = 0; i < info.valueCount; ++i)
        if (inner_.EnumValue(live.Get(), i, &name) == reg::kSuccess)
          RecordValue(place, live.Get(), name);
    live.Close();  // before its deletion
    MarkRecorded(place);
    ++recorded_;
    // The file is written before the deletion; if the write fails, this call raises and the key
    // stays.
    WriteOrRefuse();
  }
  return inner_.DeleteKey(base, subKey, access);
}

std::uint32_t UndoRecorder::DeleteValue(KeyHandle key, std::string_view name) {
  if (failed_) throw UndoFileError(undoFile_, writeError_);
  KeyPlace place;
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  // The value is queried without its data only to learn whether it exists; a missing value is
  // passed on unrecorded.
  if (PlaceOf(key, &place) && inner_.QueryValue(key, name, &type, nullptr, &size) == reg::kSuccess) {
    RecordValue(place, key, std::string(name));
    MarkRecorded(place);
    WriteOrRefuse();
  }
  return inner_.DeleteValue(key, name);
}

}  // namespace qv
