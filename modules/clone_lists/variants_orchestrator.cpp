#include "modules/clone_lists/variants_orchestrator.hpp"

TitleGroups clone_list_variants_orchestrator(TitleGroups processed_titles, const QuickLookup&, Config&,
                                             CloneList&, Removes&, bool) {
  return processed_titles;
}
