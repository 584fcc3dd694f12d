#pragma once
// Writing the output files of one input DAT: the main DAT (or one per region), the removed
// titles' DAT, the names list and the report.

#include <filesystem>

#include "modules/config/config.hpp"
#include "modules/dat/dat.hpp"
#include "modules/dat/removes.hpp"
#include "modules/quick_lookup.hpp"
#include "modules/stats.hpp"

class WriteFiles {
 public:
  // Writes every output file of one input DAT; sets input_dat.output_filename and
  // Stats.final_count. Returns true when every DAT went to a file (none to standard output and
  // none failed), which is when replacing the input is safe.
  static bool output(TitleGroups& processed_titles, const QuickLookup& quick_lookup, const ReportData& report,
                     Config& config, Dat& input_dat, Removes& removed_titles,
                     const std::filesystem::path& dat_file);
};
