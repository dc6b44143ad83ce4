/*
 * Default FileSystem members built on the pure virtual ones. ReadFileStart reads the whole file
 * and trims it. CreateFileWriter empties the file first, then returns a writer that buffers every
 * byte and stores them with one WriteFile at Close or at destruction.
 */
#include "platform/Services.h"

namespace qv {

namespace {

class CollectingFileWriter : public FileWriter {
 public:
  CollectingFileWriter(FileSystem& files, std::string_view path) : files_(files), path_(path) {}
  ~CollectingFileWriter() override {
    // The WriteFile result is lost here; only Close reports it.
    if (!closed_) Close();
  }
  bool Write(std::string_view bytes) override {
    bytes_.append(bytes);
    return true;
  }
  bool Close() override {
    // Set first, so the destructor never writes a second time, even after a failed write.
    closed_ = true;
    return files_.WriteFile(path_, bytes_);
  }

 private:
  FileSystem& files_;
  std::string path_;
  std::string bytes_;
  bool closed_ = false;
};

}  // namespace

EntryKind FileSystem::KindOf(std::string_view path) {
  if (DirectoryExists(path)) return EntryKind::Folder;
  return FileExists(path) ? EntryKind::File : EntryKind::None;
}

std::optional<std::string> FileSystem::ReadFileStart(std::string_view path,
                                                     std::size_t maxBytes) {
  std::optional<std::string> bytes = ReadFile(path);
  if (bytes && bytes->size() > maxBytes) bytes->resize(maxBytes);
  return bytes;
}

std::unique_ptr<FileWriter> FileSystem::CreateFileWriter(std::string_view path) {
  if (!WriteFile(path, "")) return nullptr;
  return std::make_unique<CollectingFileWriter>(*this, path);
}

}  // namespace qv
