#include "modules/title_selection/filter_languages.hpp"

TitleGroups filter_languages(TitleGroups processed_titles, Config&, Removes&) { return processed_titles; }
