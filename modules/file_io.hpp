#pragma once

// Writing files so that no failure or crash leaves a half-written one behind.

#include <filesystem>
#include <string>

// Writes `contents` to a fresh file beside `path` and renames it over `path`, so neither a
// failure nor a crash leaves a half-written file, and an old file stays whole until the new one
// is complete. Keeps the mode of a file it replaces. Raises std::system_error, whose text is the
// system's message and the quoted path.
void write_file_atomically(const std::filesystem::path& path, const std::string& contents);
