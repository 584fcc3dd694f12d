#pragma once
// Loading one DAT: header, system settings, data files, title records and their groups.

#include <filesystem>
#include <string>

#include "modules/clone_lists/clone_list.hpp"
#include "modules/config/config.hpp"
#include "modules/dat/dat.hpp"
#include "modules/dat/dat_node.hpp"

// What loading one DAT gives: its header, its system's clone list data and the title groups.
// `dat.end` set means the DAT is to be skipped.
struct DatLoadResult {
  Dat dat;
  CloneList clone_list;
  TitleGroups processed_titles;
};

// Loads `dat_file` ("file", "folder" or "wildcard" in `input_type`) into title groups. An
// unusable DAT ends the run for a single file and is skipped otherwise; `gui_input`, when not
// null, makes every stop raise ExitPellix.
DatLoadResult process_dat(const std::filesystem::path& dat_file, const std::string& input_type,
                          const UserInput* gui_input, Config& config);
