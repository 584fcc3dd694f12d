/*
 * Builds the lookup tables in one pass over the grouped titles, with the same title record entered
 * under each of its keys.
 */
#include "modules/quick_lookup.hpp"

QuickLookup build_quick_lookup(const TitleGroups& processed_titles, QuickLookupParts parts) {
  QuickLookup lookup;
  if (!parts.names && !parts.digests) return lookup;
  std::size_t count = 0;
  // The number of titles is the most distinct keys a name index can get, so the reserved tables
  // need no rehash while they fill.
  for (const auto& [group_name, titles] : processed_titles) count += titles.size();
  if (parts.names) {
    lookup.short_name_index.reserve(count);
    lookup.full_name_index.reserve(count);
    lookup.region_free_name_index.reserve(count);
  }
  for (const auto& [group_name, titles] : processed_titles) {
    for (const DatNodePtr& title : titles) {
      if (parts.names) {
        lookup.short_name_index[title->short_name].insert(title);
        lookup.full_name_index[title->full_name].insert(title);
        lookup.region_free_name_index[title->region_free_name].insert(title);
      }
      if (!parts.digests) continue;
      for (const FileDetails& rom : title->roms) {
        // Titles that share a digest gather in one set under it.
        lookup.crc_index[std::string(rom.crc())].insert(title);
        lookup.md5_index[std::string(rom.md5())].insert(title);
        lookup.sha1_index[std::string(rom.sha1())].insert(title);
        lookup.sha256_index[std::string(rom.sha256())].insert(title);
      }
    }
  }
  return lookup;
}
