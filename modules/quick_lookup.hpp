#pragma once
// The per-DAT indexes from digests and names to the title records that carry them.

#include <string>
#include <unordered_map>

#include "modules/dat/dat_node.hpp"

// Seven indexes, built once per DAT after loading; they hold the same records as the title
// groups and are not rebuilt when a later stage renames, moves or removes titles.
struct QuickLookup {
  using Index = std::unordered_map<std::string, TitleSet>;
  Index crc_index;
  Index md5_index;
  Index sha1_index;
  Index sha256_index;
  Index full_name_index;
  Index short_name_index;
  Index region_free_name_index;
};

// Which indexes to fill: the three name indexes and the four digest indexes. A run leaves out
// the ones no stage of it reads; the ones left out stay empty.
struct QuickLookupParts {
  bool names = true;
  bool digests = true;
};

// Indexes every title of every group under its names and under each ROM's four digests (an
// empty digest is a key like any other), as far as `parts` asks. A title stands once in each set.
QuickLookup build_quick_lookup(const TitleGroups& processed_titles, QuickLookupParts parts = {});
