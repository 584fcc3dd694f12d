#pragma once
// The Stats record of the stats unit (stats.hpp, which settles and prints it), in a header of its
// own so that the settings object, which carries it, needs nothing of the title records.

#include <cstdint>

// The counters of one input DAT; a new record has every counter at 0. Sizes are byte counts of
// many files added together, so every counter is 64-bit. Aggregate initialisation takes start
// values in field order.
struct Stats {
  std::int64_t original_count = 0;
  std::int64_t final_count = 0;
  std::int64_t original_size = 0;
  std::int64_t final_size = 0;
  std::int64_t file_count = 0;
  std::int64_t applications_count = 0;
  std::int64_t audio_count = 0;
  std::int64_t bad_dumps_count = 0;
  std::int64_t bios_count = 0;
  std::int64_t coverdiscs_count = 0;
  std::int64_t demos_count = 0;
  std::int64_t addons_count = 0;
  std::int64_t educational_count = 0;
  std::int64_t aftermarket_count = 0;
  std::int64_t games_count = 0;
  std::int64_t mia_count = 0;
  std::int64_t manuals_count = 0;
  std::int64_t multimedia_count = 0;
  std::int64_t bonus_discs_count = 0;
  std::int64_t pirate_count = 0;
  std::int64_t preproduction_count = 0;
  std::int64_t promotional_count = 0;
  std::int64_t unlicensed_count = 0;
  std::int64_t video_count = 0;
  std::int64_t ignores_count = 0;
  std::int64_t clones_count = 0;
  std::int64_t languages_count = 0;
  std::int64_t regions_count = 0;
  std::int64_t duplicate_titles_count = 0;
  std::int64_t global_include_count = 0;
  std::int64_t global_exclude_count = 0;
  std::int64_t system_include_count = 0;
  std::int64_t system_exclude_count = 0;
  std::int64_t global_filter_count = 0;
  std::int64_t system_filter_count = 0;
};
