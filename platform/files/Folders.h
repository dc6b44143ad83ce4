#pragma once
// Folder helpers over the platform's file system.
#include <string>
#include <string_view>

namespace qv {

// Creates the folder and every missing folder above it. True when the folder
// exists afterwards.
bool ForceDirectories(std::string_view path);

// The text with a backslash appended when it is non-empty and lacks one.
std::string WithTrailingBackslash(std::string_view path);

}  // namespace qv
