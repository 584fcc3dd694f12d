#pragma once
// The data files of a DAT's system (clone list, metadata, MIA and RetroAchievements files):
// where each is found, how it is loaded, and the check of a data file's minimum version.

#include <string>

#include "modules/input.hpp"

// Compares a data file's minimum program version with the program's version; when the file
// needs a newer program, asks whether to go on and ends the run on "n".
void minimum_version(const std::string& min_version, const std::string& file_name, const UserInput* gui_input);
