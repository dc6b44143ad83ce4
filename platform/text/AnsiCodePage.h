#pragma once
// Windows-1252, the ANSI code page of REGEDIT4 files on Western systems.
#include <string>
#include <string_view>

namespace qv {

// Every byte maps to one UTF-16 unit. The five bytes 1252 leaves undefined
// become the C1 control of the same number, as Windows converts them.
char16_t Windows1252ToUtf16(unsigned char byte);
std::u16string Windows1252ToUtf16(std::string_view bytes);

// The byte for a UTF-16 unit; '?' for a character the code page lacks.
unsigned char Utf16ToWindows1252(char16_t unit);

}  // namespace qv
