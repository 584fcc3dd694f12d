#include "modules/title_selection/choose_retroachievements.hpp"

TitleSet& choose_retroachievements(TitleSet& title_set, bool) { return title_set; }
