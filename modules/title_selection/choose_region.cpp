#include "modules/title_selection/choose_region.hpp"

TitleSet& choose_region(TitleSet& title_set, const std::vector<std::string>&, bool, bool) { return title_set; }
