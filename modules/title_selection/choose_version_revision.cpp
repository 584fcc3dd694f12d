#include "modules/title_selection/choose_version_revision.hpp"

TitleSet& choose_version_revision(TitleSet& title_set, std::string_view, const Config&, bool) { return title_set; }

int compare_version_texts(std::string_view first, std::string_view second) { return first.compare(second); }
