#include "modules/title_selection/choose_language.hpp"

TitleSet& choose_language(TitleSet& title_set, const Config&, bool, bool) { return title_set; }

TitleSet& choose_language_top(TitleSet& title_set, const ShortNameTopLanguages&, bool) { return title_set; }
