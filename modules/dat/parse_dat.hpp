#pragma once
// Readers of input DAT files: format detection, the Logiqx and CLRMamePro headers, the system
// search name, and the streaming title readers of both formats.

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/tree.h>

#include "modules/dat/dat.hpp"
#include "modules/dat/title_data.hpp"

struct Config;
struct UserInput;

// Raised when a DAT file cannot be opened or read; what() is the system's message and the path.
class DatFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised when the titles of a DAT file cannot be read to its end: a limit of the XML reader was
// reached (a text or attribute value longer than 10,000,000 bytes, elements nested more than
// 256 deep, entity references that expand too far), the reader stopped at an error, or the file
// ends before its root element (Logiqx) or its header or last block (CLRMamePro) closes. `reason`
// names the cause as a clause ("elements are nested more than 256 levels deep"), `line` the
// line of the file where reading stopped (0 when unknown).
class DatReadError : public std::runtime_error {
 public:
  DatReadError(const std::string& reason, long line);
  std::string reason;
  long line = 0;
};

// True when `path` names something that exists but is no regular file: a folder, a device, a
// pipe or a socket. The readers never read one: it may never end (/dev/zero) or never answer.
bool is_special_file(const std::filesystem::path& path);

// Detects the DAT's format and reads its header into `input_dat`, which it returns. Sets `end`
// when the file is neither a CLRMamePro nor a usable Logiqx DAT. Text that XML cannot hold is
// cleaned (Text::clean_xml), with a warning. `gui_input` (the window application's options, or
// null) only silences the format message. Raises DatFileError, also for a special file.
Dat get_dat_header(const std::filesystem::path& dat_file, Dat input_dat, const Config& config,
                   const UserInput* gui_input = nullptr);

// The lines inside a Logiqx DAT's <header> element, each with its indentation and one line feed
// (the last without), cleaned by Text::clean_xml; empty when the file is not a Logiqx DAT or has
// no header. Raises DatFileError.
std::vector<std::string> get_logiqx_header(const std::filesystem::path& dat_file);

// The system search name for a DAT name and its header's URL, homepage, comment and author:
// the name without DAT-file tags, with a release-group suffix, or a fixed name for converted
// disc images. Reads only config.dat_file_tags; safe on any thread.
std::string format_system_name(std::string_view original_name, const Config& config,
                               std::string_view url = "", std::string_view homepage = "",
                               std::string_view comment = "", std::string_view author = "");

// Prints the warning that the readers' or the writer's cleaning of text that XML cannot hold
// (Text::clean_xml) changed the titles named in `titles` (nothing when it is empty); `where` ends
// its first sentence ("in the input DAT", "in the output DAT").
void warn_cleaned_titles(const std::vector<std::string>& titles, std::string_view where);

// Removes one pair of surrounding double quotes: a text that begins and ends with '"' gives what
// lies between them; any other text is returned unchanged.
std::string replace_quotes(std::string_view text);

// Frees a libxml2 document.
struct XmlDocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocument = std::unique_ptr<xmlDoc, XmlDocFree>;

// A lenient XML parser: UTF-8 input, recovery from errors, no network, no entity substitution,
// redundant namespace declarations removed, CDATA merged into text, comments and processing
// instructions dropped, no messages printed.
class XmlParser {
 public:
  explicit XmlParser(int options) : options_(options) {}
  // The libxml2 parser options (xmlParserOption flags).
  int options() const { return options_; }
  // Parses `text` as one document; null when no root element could be made of it.
  XmlDocument parse(std::string_view text) const;

 private:
  int options_;
};

// The lenient parser that reads single header lines and unrecognised title child elements.
XmlParser define_xml_parser();

// Removes every attribute of `element` that lies in a namespace, then every namespace
// declaration that nothing in the element's subtree uses; returns `element`.
xmlNode* clean_namespaces(xmlNode* element);

// True when `text` is a well-formed XML document, namespaces included, as a strict reader takes
// it: no recovery, no network, no document type loaded.
bool is_well_formed_xml(std::string_view text);

// The file record of one Logiqx `rom` or `disk` element, with `type` set to `file_type`.
FileDetails get_logiqx_file_details(const xmlNode* child, std::string_view file_type);

// A streaming read of one XML file that reports the end of every element (in no namespace)
// whose name is in `tag_names`, at any depth.
struct XmlStreamContext {
  std::filesystem::path file;
  std::vector<std::string> tag_names;
  // When set, tells `func` before each call whether the element's bytes had to be cleaned.
  bool* element_cleaned = nullptr;
};

// Parses the file of `context` in chunks with libxml2's push parser (recovering from errors,
// no network, no entity substitution, no DTD or external entity loading, no default
// attributes, UTF-8 whatever the document declares; the bytes pass through Text::clean_xml
// first, so no title is lost to a character XML cannot hold) and calls `func` with each reported
// element as soon as its end tag is read. Afterwards the element is cleared and everything the
// document holds before it and before each of its ancestors is freed, so memory stays bounded by
// one element and the path above it. Raises DatFileError; raises DatReadError when the parser
// stops before the document's root element has ended, or when entity references expand beyond
// libxml2's limits or beyond the budget of attribute values (1,000,000 bytes plus five times
// the file's size over the whole file), and when the file ends before the root element has
// ended. An exception from `func` stops the parse and passes on.
void fast_xml_iter(const XmlStreamContext& context, const std::function<void(xmlNode*)>& func);

// Receives the titles a reader delivers, one at a time, in document order.
using TitleSink = std::function<void(TitleData&&)>;

// Hands the titles of a Logiqx DAT to `sink` as each one is read, in document order, with the
// rules of get_logiqx_titles (the warning about cleaned titles comes after the last one). An
// exception from `sink` stops the reading and passes on.
void read_logiqx_titles(const std::filesystem::path& dat_file, const std::vector<std::string>& tag_names,
                        const TitleSink& sink);

// Hands the titles of a Logiqx DAT to `sink` as read_logiqx_titles does, through a tree node for
// each title element (fast_xml_iter). read_logiqx_titles reads most files straight from the
// parser's events and falls back on this reading for structures real DATs do not have.
void read_logiqx_titles_through_tree(const std::filesystem::path& dat_file, const std::vector<std::string>& tag_names,
                                     const TitleSink& sink);

// The titles of a Logiqx DAT, in document order, read from the elements named in `tag_names`
// (the loader passes "game" and "machine"). Titles without a name or without a file that has a
// name and a digest are dropped. Text that XML cannot hold is cleaned (Text::clean_xml) and a
// warning lists the titles it was in. Raises DatFileError and DatReadError.
std::vector<TitleData> get_logiqx_titles(const std::filesystem::path& dat_file,
                                         const std::vector<std::string>& tag_names);

// The titles of a CLRMamePro DAT, in file order; each gets input_dat.clrmamepro_category as its
// category when that is not empty. Files without a name are dropped, and so are blocks without
// a name or a file. Text that XML cannot hold is cleaned (Text::clean_xml) and a warning lists
// the titles it was in. Raises DatFileError, and DatReadError when the file ends before its
// header or a block that opens a title or another block is closed.
std::vector<TitleData> get_clrmamepro_titles(const std::filesystem::path& dat_file, const Dat& input_dat);

// Hands the titles of a CLRMamePro DAT to `sink` as each one is read, in file order, with the
// rules of get_clrmamepro_titles. An exception from `sink` stops the reading and passes on.
void read_clrmamepro_titles(const std::filesystem::path& dat_file, const Dat& input_dat, const TitleSink& sink);
