#pragma once
// The run statistics of one input DAT.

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

#include <map>
#include <set>
#include <string>

struct Config;
struct Dat;
struct Removes;
#include "modules/dat/dat_node.hpp"

// The report pair: each parent's name to its clones' names, and the titles that are neither
// parents nor clones. Empty when no report was asked for.
struct ReportData {
  std::map<std::string, std::set<std::string>> title_names_with_clones;
  std::set<std::string> titles_without_clones;
};

// A snapshot of the parent and clone relations of the final title groups; changes nothing.
ReportData get_report_data(const TitleGroups& processed_titles, const Config& config, const Dat& input_dat);

// Settles the removal counters from `removed_titles`: each full name stays only in the first
// set, in field order, that holds it; every removal counter becomes the size of its set. Then
// prints the statistics block and, in development mode, the self-check.
void report_stats(Removes& removed_titles, Config& config);

// The removal counters from the sets of `removed_titles`, after taking every repeated full name
// out of all but the first set (in field order) that holds it. Changes `removed_titles`.
void settle_removal_counts(Removes& removed_titles, Stats& stats);

// A byte count as text with two decimals and a unit chosen by powers of 1000 with binary unit
// names: 512 gives "512.00 B", 1,234,567 gives "1.23 MiB", 10^18 gives "1,000.00 PiB".
std::string friendly_size(std::int64_t size_bytes);

// A whole number with "," between groups of three digits ("1,234,567").
std::string thousands_text(std::int64_t value);
