#pragma once
// Whole-file writes on the host, for the mapped file system: the new content
// goes into a temporary file beside the target, reaches the disk, and only
// then takes the target's place, so a crash or a full disk half-way leaves
// the old file as it was. Answers are errno values, 0 when done.
#include <filesystem>
#include <string_view>

namespace qv {

// Opens an existing file for writing, as writing over it in place would,
// and closes it unchanged: whether the host lets it be written.
int ProbeHostFileWritable(const std::filesystem::path& file);

// A new file in folder holding bytes, flushed to the disk; its path goes to
// written. Nothing is left behind when it fails.
int WriteHostTemporary(const std::filesystem::path& folder, std::string_view bytes,
                       std::filesystem::path& written);

// Renames from to to in one step, replacing to; from is removed when it fails.
int ReplaceHostFile(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace qv
