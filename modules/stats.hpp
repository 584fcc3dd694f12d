#pragma once
// The run statistics of one input DAT: the Stats record (stats_record.hpp), settling and printing
// it, and the report pair's snapshot.

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "modules/dat/dat_node.hpp"
#include "modules/stats_record.hpp"

struct Config;
struct Dat;
struct Removes;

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
