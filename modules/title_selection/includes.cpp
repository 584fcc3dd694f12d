#include "modules/title_selection/includes.hpp"

TitleGroups includes(TitleGroups processed_titles, const QuickLookup&, Config&, Removes&) {
  return processed_titles;
}
