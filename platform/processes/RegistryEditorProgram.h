#pragma once
// The registry editor (regedit.exe) served in-process where there is no
// Windows: it reads its command line as the program's export and import
// steps write them and works on the given registry and file system.
//
//   /e "FILE" ["KEY"]   export KEY (every root when left out) to FILE,
//                       version 5 (UTF-16LE); with /a as well, REGEDIT4
//   [/s] [/i] "FILE"... import each FILE
//
// Switches may be written with "-" and in any case. Text glued to a closing
// quote ("FILE".reg) is not part of the name; when the quoted name cannot be
// read, the name with that text is tried. Without /s Windows' regedit would
// ask before importing; with nobody to ask, this one imports. As Windows'
// regedit, an import passes over a line it cannot read and applies the rest.
// Exit code 0 when everything was done, 1 when anything failed or a line was
// passed over; failures show nothing, as with a hidden regedit.
#include "platform/processes/ProgramTable.h"

namespace qv {

class RegistryBackend;
class FileSystem;

Program RegistryEditorProgram(RegistryBackend& registry, FileSystem& files);

}  // namespace qv
