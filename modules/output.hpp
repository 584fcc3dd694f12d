#pragma once
// Writing the output files of one input DAT: the main DAT (or one per region), the removed
// titles' DAT, the names list and the report.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "modules/config/config.hpp"
#include "modules/dat/dat.hpp"
#include "modules/dat/removes.hpp"
#include "modules/quick_lookup.hpp"
#include "modules/stats.hpp"

// What one output DAT held: the counters the writer keeps per file.
struct OutputCounts {
  std::int64_t final_count = 0;    // titles written: parents, and clones in legacy mode
  std::int64_t clones_count = 0;   // clones met
  std::int64_t file_count = 0;     // titles written (the count in the file name)
  std::int64_t original_size = 0;  // ROM sizes of every title handed to the writer
  std::int64_t final_size = 0;     // ROM sizes of the titles written
};

class WriteFiles {
 public:
  // Writes every output file of one input DAT: the main DAT or one DAT per region of the
  // effective region order, the removed titles' DAT(s) with --removesdat, a names list beside
  // each with --listnames, and the report with --report. Sets input_dat.output_filename to the
  // last DAT written. Afterwards Stats describes the DATs of kept titles (the main DAT, or the
  // region DATs together), never the removed titles' DAT: their counts, and their sizes added to
  // those it held before, as write_dat leaves it for one DAT. Returns true when every DAT went to
  // a file (none to standard output), which is when replacing the input is safe. File errors
  // are printed and raised.
  static bool output(TitleGroups& processed_titles, const QuickLookup& quick_lookup, const ReportData& report,
                     Config& config, Dat& input_dat, Removes& removed_titles, const std::filesystem::path& dat_file);

  // Writes one output DAT of the titles of `processed_titles` (one per full name) and, with
  // --listnames, its names list first. `output_file_removes` is "" or " (Removed titles)",
  // `output_file_region` "" or " (<region>)"; `main_dat_file` marks the main DAT of a run
  // without the region split, which --replace writes over `dat_file`. Sets the per-file
  // counters of Stats, adds to its sizes, and returns the file's counts. Renames repeated local
  // names with " (Dupe <n>)" (clearing their cloneof) in the records. Raises file errors.
  static OutputCounts write_dat(const TitleGroups& processed_titles, const QuickLookup& quick_lookup, Config& config,
                                Dat& input_dat, const std::string& timestamp,
                                const std::string& output_file_removes = "", const std::string& output_file_region = "",
                                const std::filesystem::path& dat_file = {}, bool main_dat_file = false);

  // Writes the report file of one input DAT from the report pair and the removed titles, beside
  // the output DATs (the folder is made when missing). Prints and raises file errors.
  static void write_report(const ReportData& report, Removes& removed_titles, Config& config, const Dat& input_dat,
                           const std::string& timestamp);

  // `text` with "&", "<" and ">" escaped for XML element text.
  static std::string escape_text(std::string_view text);
  // `text` with "&", "<", ">" and '"' escaped for a double-quoted XML attribute value.
  static std::string escape_attribute(std::string_view text);
  // One line of a names list: prefix + name + suffix, the name percent-encoded (RFC 3986,
  // upper-case digits, unreserved characters and "/" kept) when the prefix begins with
  // "http://", "https://" or "ftp://", else with each line break in it as one space
  // (Text::single_line).
  static std::string list_name_line(std::string_view prefix, std::string_view suffix, std::string_view name);
};
