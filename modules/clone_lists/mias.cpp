#include "modules/clone_lists/mias.hpp"

void mias(const QuickLookup&, Config&, const CloneList&) {}
