#pragma once
// Output too large to hold whole, made and written in chunks.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace qv {

// Bytes handed to a sink in chunks: a large output never needs a buffer of
// its whole size. Writers reserve room for a whole line, write it
// through the returned pointer and commit its end. A sink may keep the chunk's
// buffer by swapping another in.
class ChunkedOutput {
 public:
  using Sink = std::function<void(std::string& buffer, std::size_t size)>;

  explicit ChunkedOutput(Sink sink) : sink_(std::move(sink)) {}

  char* Reserve(std::size_t bytes) {
    if (size_ + bytes > buffer_.size()) {
      if (size_ > 0) Flush();
      buffer_.resize(std::max(bytes, kChunk));
    }
    return buffer_.data() + size_;
  }
  void Commit(char* end) { size_ = static_cast<std::size_t>(end - buffer_.data()); }
  void Flush() {
    if (size_ > 0) sink_(buffer_, size_);
    size_ = 0;
  }

 private:
  static constexpr std::size_t kChunk = std::size_t{1} << 18;

  Sink sink_;
  std::string buffer_;
  std::size_t size_ = 0;
};

// Writes a new host file from the chunks produce hands to its sink, on a
// thread of its own where one can be had, so that the next chunk is made
// while the last is written. False, with no file left behind, when produce
// returns false or the file cannot be written whole: a cut-off file could
// pass for a smaller whole one.
bool WriteChunkedFile(const std::string& hostPath,
                      const std::function<bool(const ChunkedOutput::Sink& sink)>& produce);

}  // namespace qv
