#pragma once
// The names and paths of output files, which the DAT writer and the report share: a name made
// of outside texts that fits the file system as one component, the longest name a folder takes,
// and a counter for a path already written in this run.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct Config;

class OutputNames {
 public:
  // The name of one output file of a DAT: `name`, then " (" + `version` + ")" unless `version`
  // is absent, then `tail`, with path separators and control characters (C0, DEL and C1)
  // replaced by "-". The name loses its leading dots, so that no output file is hidden
  // ("Unknown" when nothing is left). When the whole is longer than `limit` bytes, the name and,
  // when that is not enough, the version are cut at a character boundary until it fits; the tail
  // (time stamp, counts, options, extension) stays whole, so only a tail longer than `limit`
  // gives a name that does not fit.
  static std::string output_file_name(std::string_view name, std::optional<std::string_view> version,
                                      std::string_view tail, std::size_t limit);
  // The longest file name, in bytes, that the file system of `folder` accepts (255 when it
  // cannot be asked).
  static std::size_t name_limit(const std::filesystem::path& folder);
  // path_for("") when this run has written no file at that path yet, else path_for(" (2)"),
  // path_for(" (3)") ... the first one not yet written, with a warning. Notes the path as written
  // in Config::output_paths.
  using PathFor = std::function<std::filesystem::path(const std::string& counter)>;
  static std::filesystem::path unused_path(Config& config, const PathFor& path_for);
  // The names list's path for an output DAT: the DAT's stem + " names.txt" in the same folder.
  static std::filesystem::path names_list_path(const std::filesystem::path& dat_path);
};
