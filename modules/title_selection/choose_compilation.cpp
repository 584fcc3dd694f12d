#include "modules/title_selection/choose_compilation.hpp"

// Placeholder until compilation selection lands: the title groups pass through unchanged.
TitleGroups choose_compilation(const TitleSet&, TitleGroups all_titles, Config&, bool) { return all_titles; }
