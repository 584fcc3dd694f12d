#pragma once
// One title per group: the selection driver.

#include "modules/config/config.hpp"
#include "modules/quick_lookup.hpp"

// The 1G1R stage: sets aside the groups holding supersets (as deep copies) and the compilations,
// chooses the parents of every other group (in place with single_cpu, else on cpu_count threads
// over deep copies), then of the superset groups with one shared candidate table, re-points
// every clone whose parent is a clone of a superset group to the end of that chain (a cycle
// ends at its lowest name, which becomes a parent), and hands the compilations to compilation
// selection.
// Returns the new title groups: ordinary groups first, then superset groups, in input order.
// The result is the same whatever the thread count; quick_lookup is not read.
TitleGroups choose_1g1r_orchestrator(TitleGroups processed_titles, const QuickLookup& quick_lookup, Config& config,
                                     bool is_numbered);
