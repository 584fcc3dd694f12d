#include "modules/title_selection/choose_priority.hpp"

TitleSet& choose_priority(TitleSet& title_set, const Config&, bool) { return title_set; }
