#pragma once
// Removes titles supporting none of the wanted languages.

#include <string>
#include <vector>

#include "modules/config/config.hpp"
#include "modules/dat/removes.hpp"

// The language code patterns the language filter keeps: the user's language order, or the
// system's order (markers left out) when it carries the override marker "true"; a system order
// that names no language of its own is then extended by the user's entries and by every code
// of the program data that it lacks, in that order.
std::vector<std::string> effective_language_order(const Config& config);

// Removes the titles that have languages but none that a pattern of the effective language
// order finds; each goes to language_removes with the reason "Language remove", and groups
// left empty are deleted. Returns the groups.
TitleGroups filter_languages(TitleGroups processed_titles, Config& config, Removes& removed_titles);
