#include "modules/title_selection/choose_highest_string.hpp"

TitleSet& choose_highest_string(TitleSet& title_set, bool) { return title_set; }
