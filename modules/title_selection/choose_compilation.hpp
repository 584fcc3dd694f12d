#pragma once
// Compilation selection: whether each game comes from a compilation or an individual title.

#include "modules/config/config.hpp"
#include "modules/dat/dat_node.hpp"

// Decides the compilations set aside by the 1G1R stage (`compilations`, records in no group)
// against the individual titles of `all_titles`, and returns the title groups with the
// winners and discards added under the keys "pellix_compilations_winners" (copies made for the
// comparison; a winning individual title leaves its group) and "pellix_compilations_discards"
// (the records themselves, each given the name of a winner that covers it as cloneof, and their
// clones handed over to that winner). Parent names are numbered names when `is_numbered`. With
// no compilations the groups come back unchanged.
TitleGroups choose_compilation(const TitleSet& compilations, TitleGroups all_titles, Config& config, bool is_numbered);
