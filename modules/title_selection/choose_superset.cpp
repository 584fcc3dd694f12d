#include "modules/title_selection/choose_superset.hpp"

TitleSet& choose_superset(TitleSet& title_set, const Config&, bool) { return title_set; }
