#include "platform/regfile/ChunkedOutput.h"

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace qv {

namespace {
// Writes chunks to a file on a thread of its own, so that formatting the
// next chunk overlaps writing the last. Buffers are handed over by swapping.
class BackgroundFileWriter {
 public:
  explicit BackgroundFileWriter(std::FILE* file) : file_(file), thread_([this] { Run(); }) {}
  ~BackgroundFileWriter() { Finish(); }
  BackgroundFileWriter(const BackgroundFileWriter&) = delete;
  BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

  // Takes the first `size` bytes of buffer; buffer comes back as a spare.
  void Write(std::string& buffer, std::size_t size) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !hasPending_; });
    pending_.swap(buffer);
    pendingSize_ = size;
    hasPending_ = true;
    changed_.notify_all();
  }

  // Waits for every chunk; true when all were written.
  bool Finish() {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !hasPending_; });
      done_ = true;
      changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    return written_;
  }

 private:
  void Run() {
    std::string chunk;
    for (;;) {
      std::size_t size = 0;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return hasPending_ || done_; });
        if (!hasPending_) return;
        chunk.swap(pending_);  // pending_ now holds the spare written last
        size = pendingSize_;
        hasPending_ = false;
        changed_.notify_all();
      }
      if (written_ && std::fwrite(chunk.data(), 1, size, file_) != size) written_ = false;
    }
  }

  std::FILE* file_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string pending_;
  std::size_t pendingSize_ = 0;
  bool hasPending_ = false;
  bool done_ = false;
  bool written_ = true;  // only the writer thread changes it before Finish
  std::thread thread_;   // last: starts once the rest is ready
};
}  // namespace

bool WriteChunkedFile(const std::string& hostPath,
                      const std::function<bool(const ChunkedOutput::Sink& sink)>& produce) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(hostPath.c_str(), "wb"),
                                                       &std::fclose);
  if (!file) return false;
  std::unique_ptr<BackgroundFileWriter> writer;
  try {
    writer = std::make_unique<BackgroundFileWriter>(file.get());
  } catch (const std::system_error&) {
    // No thread to be had: write on this one.
  }
  bool written = true;
  const bool produced = produce([&](std::string& buffer, std::size_t size) {
    if (writer) {
      writer->Write(buffer, size);
    } else {
      written = written && std::fwrite(buffer.data(), 1, size, file.get()) == size;
    }
  });
  if (writer) written = writer->Finish() && written;
  // Closed before a removal, which Windows refuses for an open file.
  if (std::fclose(file.release()) == 0 && written && produced) return true;
  std::remove(hostPath.c_str());
  return false;
}

}  // namespace qv
