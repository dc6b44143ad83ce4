// The parsed operations of a `.reg` file, packed into a few growing buffers.
#include <cstring>
#include <string>

#include "platform/regfile/RegFileParser.h"

namespace qv {

// RegOperations: [kind u8][line u32][root or type u32][text size u32][text]
// and, for SetValue, [data size u32][data].

std::string& RegOperations::Last() {
  // Creates the first part on demand, so Reserve and the Add methods also work on a new object;
  // every operation is written to the last part.
  if (parts_.empty()) parts_.emplace_back();
  return parts_.back();
}

// Parts keep their order, so Next yields the operations of later after these ones; later is left
// with no parts and a count of zero.
void RegOperations::Append(RegOperations&& later) {
  for (std::string& part : later.parts_) parts_.push_back(std::move(part));
  count_ += later.count_;
  later.parts_.clear();
  later.count_ = 0;
}

// Put writes a 13-byte header, then the text, then the data block for SetValue only. For example,
// SetValue named "ab" with 4 data bytes takes 13 + 2 + 4 + 4 = 23 bytes.
void RegOperations::Put(RegOpKind kind, std::uint32_t line, std::uint32_t word,
                        std::string_view text, const std::span<const std::uint8_t>* data) {
  // The fixed fields in one piece: [kind][line][root or type][text size].
  char header[13];
  header[0] = static_cast<char>(kind);
  const auto textSize = static_cast<std::uint32_t>(text.size());
  std::memcpy(header + 1, &line, 4);
  std::memcpy(header + 5, &word, 4);
  std::memcpy(header + 9, &textSize, 4);
  std::string& part = Last();
  part.append(header, sizeof header);
  part.append(text);
  if (data != nullptr) {
    const auto dataSize = static_cast<std::uint32_t>(data->size());
    part.append(reinterpret_cast<const char*>(&dataSize), 4);
    part.append(reinterpret_cast<const char*>(data->data()), data->size());
  }
  ++count_;
}

void RegOperations::AddKey(RegOpKind kind, std::uint32_t line, RootKey root,
                           std::string_view path) {
  Put(kind, line, static_cast<std::uint32_t>(root), path, nullptr);
}

void RegOperations::AddValue(std::uint32_t line, std::string_view name, std::uint32_t type,
                             std::span<const std::uint8_t> data) {
  Put(RegOpKind::SetValue, line, type, name, &data);
}

void RegOperations::AddValueDeletion(std::uint32_t line, std::string_view name) {
  Put(RegOpKind::DeleteValue, line, 0, name, nullptr);
}

bool RegOperations::Next(Cursor* cursor, RegOperation* op) const {
  // Skips parts that are used up or empty, such as an empty part moved in by Append, before
  // reading.
  while (cursor->part < parts_.size() && cursor->offset >= parts_[cursor->part].size()) {
    ++cursor->part;
    cursor->offset = 0;
  }
  if (cursor->part >= parts_.size()) return false;
  const std::string& part = parts_[cursor->part];
  const char* at = part.data() + cursor->offset;
  // Reads the fields back in the order Put wrote them. The text and data views point into the
  // part's buffer, so they go stale once that buffer grows or moves.
  const auto word = [&at] {
    std::uint32_t value = 0;
    std::memcpy(&value, at, 4);
    at += 4;
    return value;
  };
  op->kind = static_cast<RegOpKind>(static_cast<std::uint8_t>(*at++));
  op->line = word();
  const std::uint32_t rootOrType = word();
  const std::uint32_t textSize = word();
  op->text = std::string_view(at, textSize);
  at += textSize;
  // Cleared so that a reused op keeps no data or type from an earlier SetValue; root is left
  // unchanged for value operations.
  op->data = {};
  op->type = 0;
  // Only SetValue records a data size; the word written for DeleteValue is zero and is not read
  // back.
  if (op->kind == RegOpKind::SetValue) {
    op->type = rootOrType;
    const std::uint32_t dataSize = word();
    op->data = std::span(reinterpret_cast<const std::uint8_t*>(at), dataSize);
    at += dataSize;
  } else if (op->kind == RegOpKind::OpenKey || op->kind == RegOpKind::DeleteKey) {
    op->root = static_cast<RootKey>(rootOrType);
  }
  cursor->offset = static_cast<std::size_t>(at - part.data());
  return true;
}
}  // namespace qv
