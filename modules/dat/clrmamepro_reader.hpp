#pragma once
// A CLRMamePro DAT file read as the tokens it is made of: the one reading of the format, which its
// detection, its header, its titles and the pieces of its body all go through.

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

class DatSource;

// The format is made of tokens: a bare word, a quoted text, "(" and ")". White space, line ends
// among it, only separates them, and a parenthesis that has no partner within its word stands for
// itself ("game(" is "game" and "("; "Tycoon_(Germany)" is one word). A quoted text runs from a
// '"' to the next '"' that white space or the line's end follows, or to the line's end; where
// words of its line that end in '"' follow it before the next quoted text or parenthesis, it runs
// on to the last of them. A block is a word, "(", entries and ")"; an entry is a word and a
// value, or a word, "(", entries and ")". So the same tokens read the same however they are laid
// out in lines. Two forms keep the reading that lines gave them: the value of a name, description
// or header field that is a bare word runs on over the bare words after it in its line (a name of
// several bare words), and a value written against a ")" that follows it ("1234)") is no value.
// A title block ("game" or "set") that begins inside another block ends that block, and a file
// ("rom" or "disk") that begins inside a file ends that file.

// True when the first tokens of `source` are the word "clrmamepro" and "(". A first line too long
// to read opens no such header. Raises DatFileError when the file cannot be read.
bool opens_clrmamepro_header(const DatSource& source);

// Reads the header of the CLRMamePro DAT of `source` into the fields of `dat` (name,
// description, version, author and clrmamepro_category); what it holds besides is not read. It
// ends at its ")", or where a title block begins in it; one that the file's end leaves open gives
// what it holds (the reading of the titles refuses such a file). Returns true when the cleaning of
// text that XML cannot hold (Text::clean_xml) changed the header. Raises DatFileError, and
// DatReadError for a line longer than MAX_TEXT_BYTES.
bool read_clrmamepro_header(const DatSource& source, Dat& dat);

// The titles of a CLRMamePro DAT, in file order; each gets input_dat.clrmamepro_category as its
// category when that is not empty. Files without a name are dropped; title blocks without a name
// or a file are dropped too, and a warning counts them and names the first by line. Text that XML
// cannot hold is cleaned (Text::clean_xml) and a warning lists the titles it was in. Raises
// DatFileError, and DatReadError when the file ends before its header or a block is closed, or a
// line or a title name is longer than MAX_TEXT_BYTES.
std::vector<TitleData> get_clrmamepro_titles(const std::filesystem::path& dat_file, const Dat& input_dat);

// Hands the titles of the CLRMamePro DAT of `source` to `sink` as each one is read, in file order,
// with the rules and warnings of get_clrmamepro_titles. An exception from `sink` stops the reading
// and passes on.
void read_clrmamepro_titles(const DatSource& source, const Dat& input_dat, const TitleSink& sink);
// The same for the file at `dat_file`.
void read_clrmamepro_titles(const std::filesystem::path& dat_file, const Dat& input_dat, const TitleSink& sink);

// Where the body of a CLRMamePro DAT begins: the byte offset just after its header and the line
// that holds it.
struct ClrMameProBody {
  std::uintmax_t offset = 0;
  long line = 1;
};

// The body of the DAT of `source`; nothing when the file holds no titles, its header never closes
// (the reading above tells which), or the line that ends the header was cleaned and goes on after
// it. Raises DatFileError.
std::optional<ClrMameProBody> clrmamepro_body(const DatSource& source);

// The first place at or after `from` in `body` (bytes that start a line of the body) where a
// piece may end: the start of the line after a line that is ")" with blanks at most around it.
// npos when there is none, or when the text ends too soon to tell.
std::size_t clrmamepro_piece_end(std::string_view body, std::size_t from);

// Reads the titles of one piece of the body (the bytes from one place where a piece may end to
// the next, or to the file's end), whose first line is line `first_line` of the file, as
// read_clrmamepro_titles reads them, handing each to `sink` and noting in `notes`. Returns false,
// whatever it delivered, when a block does not close within the piece: the file is then to be
// read whole, which tells where.
bool read_clrmamepro_piece(std::string piece, long first_line, const Dat& input_dat, const TitleSink& sink,
                           ReadNotes& notes);
