#include "modules/title_selection/filter_regions.hpp"

TitleGroups filter_regions(TitleGroups processed_titles, Config&, Removes&) { return processed_titles; }
