#include "modules/title_selection/choose_video_standard.hpp"

TitleSet& choose_video_standard(std::string_view, TitleSet& title_set, const Config&, bool) { return title_set; }
