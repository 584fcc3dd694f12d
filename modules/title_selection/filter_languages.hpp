#pragma once
// Removes titles supporting none of the wanted languages.

#include "modules/config/config.hpp"
#include "modules/dat/removes.hpp"

// Removes titles supporting none of the wanted languages; each removed title is added to its Removes set and emptied groups are deleted.
TitleGroups filter_languages(TitleGroups processed_titles, Config& config, Removes& removed_titles);
