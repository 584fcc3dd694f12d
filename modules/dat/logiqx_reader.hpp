#pragma once
// The titles of a Logiqx DAT file: read straight from the push parser's events, and handed over
// to a reading through a tree node for each title where the markup is one real DATs do not have.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/tree.h>

#include "modules/dat/title_data.hpp"
#include "modules/dat/xml_stream.hpp"

class DatSource;

// The file record of one Logiqx `rom` or `disk` element, with `type` set to `file_type`.
FileDetails get_logiqx_file_details(const xmlNode* child, std::string_view file_type);

// Hands the titles of a Logiqx DAT to `sink` as each one is read, in document order, with the
// rules of get_logiqx_titles (the warning about cleaned titles comes after the last one). An
// exception from `sink` stops the reading and passes on.
void read_logiqx_titles(const std::filesystem::path& dat_file, const std::vector<std::string>& tag_names,
                        const TitleSink& sink);
// The same for the DAT of `source`.
void read_logiqx_titles(const DatSource& source, const std::vector<std::string>& tag_names, const TitleSink& sink);

// Hands the titles of a Logiqx DAT to `sink` as read_logiqx_titles does, through a tree node for
// each title element (fast_xml_iter). read_logiqx_titles reads most files straight from the
// parser's events and falls back on this reading for structures real DATs do not have.
void read_logiqx_titles_through_tree(const std::filesystem::path& dat_file, const std::vector<std::string>& tag_names,
                                     const TitleSink& sink);

// What frames each piece of a Logiqx DAT's body when the body is read piece by piece.
struct LogiqxFrame {
  std::string prefix;  // the file's bytes through the start tag of its root element
  std::string suffix;  // the end tag of the root element
};

// The frame of a Logiqx DAT whose first bytes are `start`, when its body can be read piece by
// piece: a prolog of an XML declaration that names no encoding to convert from, comments,
// processing instructions and a document type without an internal subset (so no entity is
// declared), then the start tag of a root element that is no title and not empty, all within
// `start` and unchanged by the cleaning of text that XML cannot hold. Nothing otherwise.
std::optional<LogiqxFrame> logiqx_frame(std::string_view start, const std::vector<std::string>& tag_names);

// The first place at or after `from` in `body` (bytes of a body after its frame's prefix) where
// a piece may end: the start of an element named in `tag_names` that follows a '>' and white
// space after `from`. npos when there is none, or when the text ends too soon to tell.
std::size_t logiqx_piece_end(std::string_view body, std::size_t from, const std::vector<std::string>& tag_names);

// Reads the titles of one piece of a body framed by `frame` as read_logiqx_titles reads them,
// handing each to `sink` and noting in `notes` the names of those that held cleaned bytes; `last`
// for the piece that runs to the file's end, which holds the root's own end tag; `line_shift`
// is what the lines of the piece read in its frame lie before the file's own. Returns false,
// whatever it delivered, when the piece does not read as a part of the whole file would: the
// parser reported anything, stopped or left the root open, the plain reading would hand over,
// cleaned bytes follow the piece's last title, or an element named like a title lies in a
// namespace. The file is then to be read whole.
bool read_logiqx_piece(const LogiqxFrame& frame, std::string_view piece, bool last, long line_shift,
                       const std::vector<std::string>& tag_names, const TitleSink& sink, ReadNotes& notes);

// The titles of a Logiqx DAT, in document order, read from the elements named in `tag_names`
// (the loader passes "game" and "machine"). Titles without a name or without a file that has a
// name and a digest are dropped, and so are elements named like titles in a namespace (or with
// a prefix), which a warning lists. The bytes are read in the encoding the XML declaration names.
// Text that XML cannot hold is cleaned (Text::clean_xml) and a warning lists the titles it was
// in. Raises DatFileError and DatReadError (also for a title name longer than MAX_TEXT_BYTES,
// and for a file that goes on after its root element).
std::vector<TitleData> get_logiqx_titles(const std::filesystem::path& dat_file,
                                         const std::vector<std::string>& tag_names);
