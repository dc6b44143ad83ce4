#pragma once
// The `.reg` line parser, for the parsing entry points of RegFileParser.h:
// the text is UTF-16, after its BOM. Raises RegFileError as ParseRegText.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/regfile/RegFileParser.h"

namespace qv {

// A file's text from its header line on.
ParsedRegFile ParseRegTextFromHeader(std::u16string_view text, const std::string& fileName,
                                     RegBadLines badLines);
// A later part of a file in `format`: it starts at a key line, after
// linesBefore lines (for the line numbers of errors).
ParsedRegFile ParseRegTextAfterHeader(std::u16string_view part, const std::string& fileName,
                                      std::uint32_t linesBefore, RegFileFormat format,
                                      RegBadLines badLines);
// The format a file's header line names, for a part that does not hold it;
// a bad header is the first part's error.
RegFileFormat RegHeaderFormat(std::u16string_view text);

// Position of the next line feed at or after `from`, or npos.
std::size_t FindLineFeed(std::u16string_view text, std::size_t from);

}  // namespace qv
