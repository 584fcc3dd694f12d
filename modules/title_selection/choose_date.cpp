#include "modules/title_selection/choose_date.hpp"

TitleSet& choose_date(TitleSet& title_set, const Config&, bool) { return title_set; }
