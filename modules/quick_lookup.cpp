#include "modules/quick_lookup.hpp"

QuickLookup build_quick_lookup(const TitleGroups& processed_titles) {
  QuickLookup lookup;
  for (const auto& [group_name, titles] : processed_titles) {
    for (const DatNodePtr& title : titles) {
      lookup.short_name_index[title->short_name].insert(title);
      lookup.full_name_index[title->full_name].insert(title);
      lookup.region_free_name_index[title->region_free_name].insert(title);
      for (const FileDetails& rom : title->roms) {
        lookup.crc_index[rom.crc].insert(title);
        lookup.md5_index[rom.md5].insert(title);
        lookup.sha1_index[rom.sha1].insert(title);
        lookup.sha256_index[rom.sha256].insert(title);
      }
    }
  }
  return lookup;
}
