#pragma once
// The titles of a CLRMamePro DAT file, read line by line and entry by entry.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/dat/dat.hpp"
#include "modules/dat/title_data.hpp"
#include "modules/dat/xml_stream.hpp"

// The titles of a CLRMamePro DAT, in file order; each gets input_dat.clrmamepro_category as its
// category when that is not empty. Blocks are read as tokens make them, also where one line holds
// several entries or an entry's ")" stands on a later line. Files without a name are dropped,
// and so are blocks without a name or a file. Text that XML cannot hold is cleaned
// (Text::clean_xml) and a warning lists the titles it was in. Raises DatFileError, and
// DatReadError when the file ends before its header or a block that opens a title or another
// block is closed, or a line or a title name is longer than MAX_TEXT_BYTES.
std::vector<TitleData> get_clrmamepro_titles(const std::filesystem::path& dat_file, const Dat& input_dat);

// Hands the titles of a CLRMamePro DAT to `sink` as each one is read, in file order, with the
// rules of get_clrmamepro_titles. An exception from `sink` stops the reading and passes on.
void read_clrmamepro_titles(const std::filesystem::path& dat_file, const Dat& input_dat, const TitleSink& sink);

// Where the body of a CLRMamePro DAT begins: the byte offset of the line after its header's
// closing ")". Nothing when the file holds no titles or its header never closes (the reading
// above tells which). Raises DatFileError.
std::optional<std::uintmax_t> clrmamepro_body_offset(const std::filesystem::path& dat_file);

// The first place at or after `from` in `body` (bytes that start a line of the body) where a
// piece may end: the start of the line after a line that is ")" with blanks at most around it.
// After such a line no block is open, so the lines from there read the same on their own. npos
// when there is none, or when the text ends too soon to tell.
std::size_t clrmamepro_piece_end(std::string_view body, std::size_t from);

// Reads the titles of one piece of the body (the bytes from one place where a piece may end to
// the next, or to the file's end) as read_clrmamepro_titles reads them, handing each to `sink`
// and the names of those that held cleaned bytes to `cleaned`. Returns false, whatever it
// delivered, when a block does not close within the piece: the file is then to be read whole,
// which tells where.
bool read_clrmamepro_piece(std::string piece, const Dat& input_dat, const TitleSink& sink,
                           std::vector<std::string>& cleaned);
