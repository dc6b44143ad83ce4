#pragma once
// The reading half of `.reg` files: file bytes to a list of operations, with
// nothing applied yet, so a malformed file is refused before it changes a key.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/regfile/RegFile.h"
#include "platform/registry/RegistryTypes.h"

namespace qv {

enum class RegOpKind : std::uint8_t {
  OpenKey,      // [HKEY_...\path]: create the key, later values go to it
  DeleteKey,    // [-HKEY_...\path]: delete the key with everything below it
  SetValue,     // "name"=data or @=data
  DeleteValue,  // "name"=-
};

// One operation, viewing into its RegOperations.
struct RegOperation {
  RegOpKind kind = RegOpKind::OpenKey;
  std::uint32_t line = 0;
  RootKey root = RootKey::CurrentUser;  // OpenKey, DeleteKey
  std::string_view text;  // UTF-8: key path below the root, or value name ("" = default)
  std::uint32_t type = 0;                // SetValue
  std::span<const std::uint8_t> data;    // SetValue, raw as the registry stores it
};

// Operations in file order, packed into growing buffers (one per part of a
// file parsed on its own): a file with millions of values costs a few
// allocations, not millions.
class RegOperations {
 public:
  void AddKey(RegOpKind kind, std::uint32_t line, RootKey root, std::string_view path);
  void AddValue(std::uint32_t line, std::string_view name, std::uint32_t type,
                std::span<const std::uint8_t> data);
  void AddValueDeletion(std::uint32_t line, std::string_view name);
  // Moves the operations of `later` behind these.
  void Append(RegOperations&& later);

  void Reserve(std::size_t bytes) { Last().reserve(bytes); }
  std::size_t Count() const { return count_; }

  struct Cursor {
    std::size_t part = 0;
    std::size_t offset = 0;
  };
  // for (RegOperation op; ops.Next(&cursor, &op);) with a default cursor.
  bool Next(Cursor* cursor, RegOperation* op) const;

 private:
  std::string& Last();
  void Put(RegOpKind kind, std::uint32_t line, std::uint32_t word, std::string_view text,
           const std::span<const std::uint8_t>* data);

  std::vector<std::string> parts_;
  std::size_t count_ = 0;
};

struct ParsedRegFile {
  RegFileFormat format = RegFileFormat::Version5;
  RegOperations operations;
  std::vector<RegFileError> skipped;  // the lines RegBadLines::Skip passed over
};

// Raises RegFileError naming fileName and the line for a bad header, a bad
// escape, bad hex or dword data, an unterminated string or key name, an
// unknown root, a value outside a key or an odd UTF-16 length. With
// RegBadLines::Skip, the errors of lines are kept in `skipped` instead.
ParsedRegFile ParseRegText(std::string_view fileBytes, const std::string& fileName,
                           RegBadLines badLines = RegBadLines::Refuse);
// As ParseRegText for the text of a UTF-16 file after its BOM. A text of at
// least twoPartUnits units is parsed in two parts at once (same result).
inline constexpr std::size_t kTwoPartUnits = std::size_t{1} << 22;
ParsedRegFile ParseRegUtf16(std::u16string_view text, const std::string& fileName,
                            std::size_t twoPartUnits = kTwoPartUnits,
                            RegBadLines badLines = RegBadLines::Refuse);

}  // namespace qv
