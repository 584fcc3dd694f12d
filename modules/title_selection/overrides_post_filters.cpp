#include "modules/title_selection/overrides_post_filters.hpp"

TitleGroups post_filters(TitleGroups processed_titles, Config&, Removes&) { return processed_titles; }
