#include "modules/title_selection/choose_string.hpp"

TitleSet& choose_string(const Pattern&, TitleSet& title_set, bool, bool) { return title_set; }

TitleSet& choose_string(const PatternPtr&, TitleSet& title_set, bool, bool) { return title_set; }

TitleSet& choose_string(std::string_view, TitleSet& title_set, bool, bool) { return title_set; }
