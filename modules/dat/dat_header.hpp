#pragma once
// The headers of input DAT files: which format a file is in, the Logiqx and the CLRMamePro
// header, and the system search name, for the loader and for the window application's DAT list.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "modules/dat/dat.hpp"
#include "modules/dat/xml_stream.hpp"

class DatSource;
struct Config;
struct UserInput;

// What the reading of a DAT's header gives: the DAT, and when it sets `end`, why, as a clause for
// the message ("it has no header"; empty for a file in neither format).
struct DatHeaderReading {
  Dat dat;
  std::string refusal;
};

// Detects the format of the DAT of `source` and reads its header into `input_dat`, as
// get_dat_header does, and says why it sets `end`.
DatHeaderReading read_dat_header(const DatSource& source, Dat input_dat, const Config& config,
                                 const UserInput* gui_input = nullptr);

// Detects the DAT's format and reads its header into `input_dat`, which it returns. Sets `end`
// when the file is neither a CLRMamePro nor a usable Logiqx DAT. Text that XML cannot hold is
// cleaned (Text::clean_xml), with a warning; a Logiqx header is read in the encoding its XML
// declaration names. `gui_input` (the window application's options, or null) only silences the
// format message. Raises DatFileError, also for a special file; DatReadError for a header line
// longer than MAX_TEXT_BYTES, a Logiqx header longer than that, or a declared encoding that
// can't be read.
Dat get_dat_header(const std::filesystem::path& dat_file, Dat input_dat, const Config& config,
                   const UserInput* gui_input = nullptr);
// The same for the DAT of `source`.
Dat get_dat_header(const DatSource& source, Dat input_dat, const Config& config, const UserInput* gui_input = nullptr);

// The lines inside a Logiqx DAT's <header> element, each with its indentation and one line feed
// (the last without), read in the declared encoding and cleaned by Text::clean_xml; empty when
// the file is not a Logiqx DAT or has no header. Raises DatFileError, and DatReadError as
// get_dat_header.
std::vector<std::string> get_logiqx_header(const std::filesystem::path& dat_file);
// The same for the DAT of `source`.
std::vector<std::string> get_logiqx_header(const DatSource& source);

// The system search name for a DAT name and its header's URL, homepage, comment and author:
// the name without DAT-file tags, with a release-group suffix, or a fixed name for converted
// disc images. Reads only config.dat_file_tags; safe on any thread.
std::string format_system_name(std::string_view original_name, const Config& config, std::string_view url = "",
                               std::string_view homepage = "", std::string_view comment = "",
                               std::string_view author = "");

// The system search name of a DAT file read from its header alone, as the window application's
// DAT list shows it, through one DatSource as the loader reads it. The empty text when the first
// line holds neither "<?xml version", "<!DOCTYPE datafile" nor "clrmamepro" and the first tokens
// are not "clrmamepro" and "(" (so also for a file that get_dat_header takes only for a first
// line holding <datafile>" ). For every other file get_dat_header reads, the search_name
// it gives; beyond those, a file whose first line holds "clrmamepro" is read as a CLRMamePro
// header that ends at its first line that is ")" alone, or at the end of the file. Prints no
// format message. Raises DatFileError when the file cannot be opened or read, is a special file,
// its header is not valid UTF-8 (nor in an encoding its XML declaration names), or get_dat_header
// would raise DatReadError.
std::string header_system_name(const std::filesystem::path& dat_file, const Config& config);

// Removes one pair of surrounding double quotes: a text that begins and ends with '"' gives what
// lies between them; any other text is returned unchanged.
std::string replace_quotes(std::string_view text);
