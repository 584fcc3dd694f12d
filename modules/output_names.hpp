#pragma once
// The names and paths of output files, which the DAT writer and the report share: whether the
// DATs go to standard output, the folder they go to otherwise, the texts their names carry, a
// name made of outside texts that fits the file system as one component, the longest name a
// folder takes, and a counter for a path already written in this run.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct Config;
struct Dat;
struct UserInput;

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
  // Puts a finished file in place under a name no file had: `take` tries one name and returns
  // nothing once the file has it, or the path of what was in the way (the name, or a file that
  // goes with it) when something had it, which stays as it is. Tries path_for(""),
  // path_for(" (2)") ... in turn, passing over those this run has written, and returns the name
  // taken, noted in Config::output_paths; a name other than the first comes with a warning that
  // says why. Whatever `take` raises passes on.
  using Take = std::function<std::optional<std::filesystem::path>(const std::filesystem::path& path)>;
  static std::filesystem::path take_unused_path(Config& config, const PathFor& path_for, const Take& take);
  // The names list's path for an output DAT: the DAT's stem + " names.txt" in the same folder.
  static std::filesystem::path names_list_path(const std::filesystem::path& dat_path);
  // The names list's path for the output DAT `dat_path` with `counter` ("" or " (2)", ...) after
  // the DAT's stem, for a DAT whose own path is fixed (the input, under --replace).
  static std::filesystem::path names_list_path(const std::filesystem::path& dat_path, const std::string& counter);

  // True when the output DATs go to standard output in place of a file: it is not a terminal,
  // and neither an output folder nor --replace names where they belong.
  static bool to_standard_output(const Config& config);
  // The folder the output files of a run go to: in test mode the output folder's test folder
  // (test_folder); else the system's output folder when the system's path settings override the
  // user's and name one; else the output folder.
  static std::filesystem::path output_folder(const Config& config);
  // The folder below `output_folder` that test mode writes into: "tests/comparison".
  static std::filesystem::path test_folder(const std::filesystem::path& output_folder);
  // The options that output file names and DAT descriptions carry: the user's options text,
  // then " [-" + the excluded title kinds' letters + "]" when any kind is excluded.
  static std::string options_text(const UserInput& options);

  // The path of one output DAT of `dat` in output_folder(config), not yet written in this run
  // (unused_path, which notes it). In test mode the name is the DAT's name + `marks` (its
  // region and removed-titles marks) + options_text; else the DAT's name, its version,
  // " (Pellix " + `timestamp` + ")", `marks`, " (" + `count` + ")" and options_text. Then ".dat".
  // With --listnames the name leaves room for its names list's longer ending.
  static std::filesystem::path dat_path(Config& config, const Dat& dat, const std::string& timestamp,
                                        std::string_view marks, std::string_view count);
  // The paths dat_path chooses from, by counter.
  static PathFor dat_paths(const Config& config, const Dat& dat, const std::string& timestamp, std::string_view marks,
                           std::string_view count);
  // The path of the report of `dat`, as dat_path gives a DAT's without marks and count, and with
  // " report.txt" for ".dat": a second report of the same name in one run gets " (2)" before
  // " report.txt", as a second DAT gets it before ".dat".
  static std::filesystem::path report_path(Config& config, const Dat& dat, const std::string& timestamp);
  // The paths report_path chooses from, by counter.
  static PathFor report_paths(const Config& config, const Dat& dat, const std::string& timestamp);
};
