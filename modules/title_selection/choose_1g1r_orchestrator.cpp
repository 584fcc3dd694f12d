#include "modules/title_selection/choose_1g1r_orchestrator.hpp"

TitleGroups choose_1g1r_orchestrator(TitleGroups processed_titles, const QuickLookup&, Config&, bool) {
  return processed_titles;
}
