#include "modules/title_selection/choose_good.hpp"

TitleSet& choose_good(TitleSet& title_set, const Config&) { return title_set; }
