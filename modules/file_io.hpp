#pragma once

// Writing files so that no failure or crash leaves a half-written one behind.

#include <filesystem>
#include <string>

// Writes `contents` to a fresh file beside `path` and renames it over `path`, so neither a
// failure nor a crash leaves a half-written file, and an old file stays whole until the new one
// is complete. Keeps the mode of a file it replaces. When `path` is a symbolic link (or a chain
// of them), the file at the end of the chain is the one written, beside itself, and the links
// stay as they were; a dangling link gets its target created. Raises std::system_error, whose
// text is the system's message and the quoted path.
void write_file_atomically(const std::filesystem::path& path, const std::string& contents);

// The file that a write to `path` replaces: `path` itself, or the end of the chain of symbolic
// links that starts at it (relative links taken from the folder of the link). Raises
// std::system_error when the chain loops or runs longer than the system allows.
std::filesystem::path write_target(const std::filesystem::path& path);
