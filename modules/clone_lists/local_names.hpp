#pragma once
// Sets a title's local name from the localNames object of a clone list entry or filter result.

#include <string>
#include <vector>

#include "modules/clone_lists/clone_list.hpp"
#include "modules/config/config.hpp"
#include "modules/dat/dat_node.hpp"

// The lower-cased language names that local names are looked up by, in the effective
// localization order: the system localization order (without its marker, and only when it
// carries the override marker "true") when it is not empty, else the user's. Codes that name no
// language of the program data are dropped.
std::vector<std::string> local_name_languages(const Config& config);

// Gives `new_title` the local name of the first language of local_name_languages() that
// `variant_title`'s localNames object names, followed by the tags of its full name (from the
// first " (" on). Without such a language, or without localNames, the local name stays. With
// `report_on_match`, prints the trace of the change.
void clone_list_local_names(const CloneListJson& variant_title, DatNode& new_title, const Config& config,
                            bool report_on_match);
