#include "modules/clone_lists/retroachievements.hpp"

void retroachievements(const QuickLookup&, Config&, const CloneList&) {}
