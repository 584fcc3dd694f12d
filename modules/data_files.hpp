#pragma once
// The data files of a DAT's system (clone list, metadata, MIA and RetroAchievements files):
// where each is found, how it is loaded, and the check of a data file's minimum version.

#include <nlohmann/json.hpp>
#include <string>

#include "modules/clone_lists/clone_list.hpp"
#include "modules/dat/dat.hpp"
#include "modules/dat/dat_node.hpp"
#include "modules/input.hpp"

struct Config;

// Compares a data file's minimum program version with the program's version; when the file
// needs a newer program, asks whether to go on and ends the run on "n".
void minimum_version(const std::string& min_version, const std::string& file_name, const UserInput* gui_input);

// Finds and loads the clone list of the DAT's system, checks its minimum version and, when the
// options call for them, the MIA and RetroAchievements files.
CloneList import_clone_list_mia_ra(const Dat& input_dat, const UserInput* gui_input, Config& config);

// Finds and loads the metadata file of the DAT's system; empty when there is none.
MetadataMap import_metadata(const Dat& input_dat, Config& config);

// Reads one JSON data file and returns its top-level object, or an empty object. `file_type` is
// the kind's words in messages ("clone list", "metadata file", ...).
nlohmann::ordered_json load_data(const std::string& data_file, const std::string& file_type, Config& config);
