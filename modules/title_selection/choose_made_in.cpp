#include "modules/title_selection/choose_made_in.hpp"

TitleSet& choose_made_in(const Pattern&, TitleSet& title_set, bool) { return title_set; }
