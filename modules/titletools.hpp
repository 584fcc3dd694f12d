#pragma once
// Title-name analysis under one name: the group, short and region-free names by which titles
// are grouped and compared, region and language tags, file-name-safe characters, title
// equivalence for the tie-breaks, virtual titles of compilations, and version and date
// normalisation.
//
// Each operation is declared once, in the unit of its concern, and TitleTools takes them all
// over: title_lists (the compiled program-data lists), title_tags (tag matches, held tags, tag
// removal), title_regions (region and language tags), title_names (group and short names,
// characters, discs, equivalence, virtual titles) and title_versions (versions and dates).
// An operation that works from the compiled lists has two forms that give the same result: one
// takes the Config, the other the Config's compiled lists (TitleTools::compiled_lists), for a
// caller that analyses many names and fetches them once.
//
// Every operation is free of state and only reads the Config (its pattern table, which must be
// set, and program-data lists), so it may run on any number of threads at once. Expressions that
// depend on the program data are compiled once per list contents and kept in
// Config::title_pattern_cache. Each thread remembers what the tag rules find in every tag it has
// met; those memos only save work.

#include "modules/title_lists.hpp"
#include "modules/title_names.hpp"
#include "modules/title_regions.hpp"
#include "modules/title_tags.hpp"
#include "modules/title_versions.hpp"

class TitleTools : public TitleLists, public TitleTags, public TitleRegions, public TitleNames, public TitleVersions {};
