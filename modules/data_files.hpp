#pragma once
// The data files of a DAT's system (clone list, metadata, MIA and RetroAchievements files):
// where each is found, how it is loaded, and the check of a data file's minimum version.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "modules/clone_lists/clone_list.hpp"
#include "modules/constants.hpp"
#include "modules/dat/dat.hpp"
#include "modules/dat/dat_node.hpp"
#include "modules/user_input.hpp"

struct Config;

// The four kinds of system data file.
enum class DataFileKind { clone_list, metadata, mia, retroachievements };

// Where one kind of data file of a system is: `path` (empty when no file can be named) and, for
// RetroAchievements files in the default or window folder only, the CHD companion `chd_path`.
struct DataFileLocation {
  std::string path;
  std::string chd_path;
};

// The words that messages use for a kind: "clone list", "metadata file", "MIA file",
// "RetroAchievements file".
std::string_view data_file_words(DataFileKind kind);
// The folder of a kind under the download location: "clonelists", "metadata", "mias",
// "retroachievements".
std::string_view data_file_download_folder(DataFileKind kind);

// The file name (without ".json") of a kind for a system search name: clone lists and metadata
// files with every " (MAME Redump)" replaced by " (Redump)"; MIA files the name unchanged;
// RetroAchievements files without "Non-Redump - ", " (No-Intro)", " (Redump)" and
// " (MAME Redump)".
std::string data_file_name(DataFileKind kind, const std::string& search_name);

// Finds the file of one kind for a system, by the first rule that applies: the system settings
// path when the paths section overrides; the run's custom file (when it is not the working
// folder); in test mode "tests/<kind folder>/<name>.json"; else the window folder or the
// program's folder for the kind, "/<name>.json". A search name that is not one path component
// names no file by the last two rules.
DataFileLocation find_data_file(DataFileKind kind, const std::string& search_name, const Config& config);

// True when a data file's minimum program version `min_version` (two or three numbers joined
// by "."; a missing patch counts as 0) is above `program_version`, comparing the parts as
// numbers, so "2.4.10" is above "2.4.9". A part that is not a number counts as 0.
bool version_out_of_date(const std::string& min_version, const std::string& program_version = PROGRAM_VERSION);

// Compares a data file's minimum program version with the program's version; when the file
// needs a newer program, asks whether to go on (end of input counts as "n") and ends the run on
// "n" with status 1 (ExitPellix when `gui_input` is given).
void minimum_version(const std::string& min_version, const std::string& file_name, const UserInput* gui_input);

// Why `data` does not have the shape of a data file of `kind`, or the empty text: every kind is
// a JSON object; where present, a clone list's "description" is an object and its "variants" a
// list, a MIA file's "mias" and a RetroAchievements file's "retroachievements" a list; every
// entry of a metadata file is an object.
std::string data_file_shape_error(DataFileKind kind, const nlohmann::ordered_json& data);

// Why `bytes` may not replace a data file of `kind` (they are not valid JSON, or not of its
// shape), or the empty text.
std::string data_file_error(DataFileKind kind, const std::string& bytes);

// The largest data file a download accepts: the real ones are kilobytes, the largest a few
// hundred.
inline constexpr std::uint64_t DATA_FILE_DOWNLOAD_LIMIT = 16ull << 20;

// Finds and loads the clone list of the DAT's system, checks its minimum version and, when the
// options call for them (label_mia, label_retro), the MIA and RetroAchievements files; a
// RetroAchievements CHD companion that exists is appended.
CloneList import_clone_list_mia_ra(const Dat& input_dat, const UserInput* gui_input, Config& config);

// Finds and loads the metadata file of the DAT's system; empty when there is none.
MetadataMap import_metadata(const Dat& input_dat, Config& config);

// The files that the user named for the run: the run options' custom files and, under the system
// settings' paths override, the system's own files. No download writes over one of them.
std::vector<std::filesystem::path> user_named_files(const Config& config);

// True when `path` is, by identity (the same file on the disk, links followed, whatever the
// spelling), one of `files`; a path that names no existing file is none of them.
bool is_one_of_files(const std::filesystem::path& path, const std::vector<std::filesystem::path>& files);

// Reads one JSON data file and returns its top-level object, or an empty object when the path
// is no regular file, the top level is no object, or the file holds invalid JSON and no
// published copy takes its place. Invalid JSON is asked about once per file and run: "y" fetches
// the published copy (download_published_file: from the download location's folder for the
// kind, checked against its hash.json) to `published_file`, where the program keeps the
// system's own file (when empty, the file of `data_file`'s name in the program's folder for the
// kind), and reads it: the local file itself when it is that file, else the published copy,
// saying so. A file that the user named (user_named_files) is never written over: when the
// published copy's place is one, nothing is downloaded and the run says so. A download that
// fails, like "n", leaves the run without the file, with a warning after a failure; a later
// call for the same file in the run asks nothing and reads what the first answer gave
// (`config.data_file_stand_ins`). Reading takes time linear in the file's length. `file_type`
// is the kind's words in messages ("clone list", "metadata file", "MIA file",
// "RetroAchievements file", "RetroAchievements CHD file"); other words raise
// std::invalid_argument. A file that cannot be read is reported ("• Error: ...") and
// std::system_error thrown.
nlohmann::ordered_json load_data(const std::string& data_file, const std::string& file_type, Config& config,
                                 const std::string& published_file = "");
