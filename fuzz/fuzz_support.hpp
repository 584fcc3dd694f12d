#pragma once
// Helpers shared by the fuzz targets: the readers under test take file paths, so each input is
// written to one scratch file per process; questions on standard input always read "n".

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz_support {

// The scratch file of this process, with `extension`; created on first use in the system's
// temporary folder.
inline const std::filesystem::path& scratch_path(const std::string& extension) {
  static const std::filesystem::path path = [&] {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pellix-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder / ("input" + extension);
  }();
  return path;
}

// Writes the fuzz input to the scratch file and returns its path.
inline const std::filesystem::path& write_input(const std::uint8_t* data, std::size_t size,
                                                const std::string& extension) {
  const std::filesystem::path& path = scratch_path(extension);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

// Standard input at its end, so every yes/no question is answered "n". (fuzz/run.sh passes
// -close_fd_mask=3 to keep the program's messages out of the log.)
inline void quiet_process() {
  if (std::freopen("/dev/null", "r", stdin) == nullptr) std::perror("stdin");
}

}  // namespace fuzz_support
