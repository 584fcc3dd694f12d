#pragma once
// Tie-break: prefer the higher version of one kind (the lower with the oldest preference).

#include <string_view>

#include "modules/config/config.hpp"
#include "modules/dat/dat_node.hpp"

// Of each equivalent pair, removes after the pass by normalized_version[version_string]: when
// only one has the kind, a preproduction holder loses, else the holder wins (loses with
// user_input.oldest); when both have it, the lower version loses (the higher with oldest).
TitleSet& choose_version_revision(TitleSet& title_set, std::string_view version_string, const Config& config,
                                  bool report_on_match);

// Compares two version texts: negative when `first` is the lower, 0 when equal, positive when
// higher. Dotted texts compare component by component (digit and letter runs, leading-zero
// alignment, missing components as 0); digit runs of any length compare without overflow.
int compare_version_texts(std::string_view first, std::string_view second);
