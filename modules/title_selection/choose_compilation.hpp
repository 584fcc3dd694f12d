#pragma once
// Compilation selection: whether each game comes from a compilation or an individual title.

#include "modules/config/config.hpp"
#include "modules/dat/dat_node.hpp"

// Decides the compilations set aside by the 1G1R stage (`compilations`, records in no group)
// against the individual titles of `all_titles`, and returns the title groups with the
// winners and discards added under keys of their own. Parent names are numbered names when
// `is_numbered`.
TitleGroups choose_compilation(const TitleSet& compilations, TitleGroups all_titles, Config& config, bool is_numbered);
