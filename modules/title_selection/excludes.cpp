#include "modules/title_selection/excludes.hpp"

TitleGroups excludes(TitleGroups processed_titles, Config&, Removes&) { return processed_titles; }
