#pragma once
// The header record of one input DAT file.

#include <iosfwd>
#include <string>
#include <vector>

// One input DAT's header. The DAT loader creates it empty, get_dat_header fills it, the loader
// sets `numbered` and the writer sets `output_filename` and `author`. Fields that the header
// does not name keep "Unknown"; the Logiqx-only fields stay "Unknown" for a CLRMamePro DAT.
struct Dat {
  std::string name = "Unknown";              // the header's name, cleaned
  std::vector<std::string> original_header;  // Logiqx: the lines inside <header>, as in the file
  std::string output_filename;               // path of the DAT last written for this input
  std::string description = "Unknown";
  std::string version = "Unknown";  // cleaned like the name
  std::string author = "Unknown";
  std::string homepage = "Unknown";                 // Logiqx only
  std::string url = "Unknown";                      // Logiqx only
  std::string comment = "Unknown";                  // Logiqx only
  std::vector<std::string> dat_manager_directives;  // Logiqx: clrmamepro/romcenter/romvault, as HTML
  std::string datafile_tag;                         // the opening datafile tag line, or "<datafile>"
  bool numbered = false;                            // every title name carries a No-Intro number prefix
  bool is_clrmamepro = false;
  std::string clrmamepro_category;  // CLRMamePro: the header's category
  std::string search_name;          // the system search name (format_system_name)
  std::string pellix;               // text of the creator marker element, when present
  bool end = false;                 // the DAT cannot be used; the loader skips it
};

// Development aid: prints the fields as a table on standard error, then expands fields by name,
// reading commands from `in` until "q" (or its end); returns the empty text. Nothing in the
// pipeline uses it.
std::string debug_view(const Dat& dat, std::istream& in);
