#pragma once
// What every DAT reader shares and callers see: the errors of reading a DAT file, the refusal of
// special files, the warning about text that XML cannot hold, and libxml2's parsers as the
// readers set them up (a lenient one for single elements, a strict well-formedness check, and the
// push parser that streams a whole file). Callers include parse_dat.hpp; what only the readers
// share is in xml_stream_internal.hpp.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/tree.h>

// Raised when a DAT file cannot be opened or read; what() is the system's message and the path.
class DatFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The longest text the readers take whole: a title name, a line of a CLRMamePro DAT or of a
// header, as libxml2 takes a text node or an attribute value. A longer one refuses the DAT.
constexpr std::size_t MAX_TEXT_BYTES = 10'000'000;

// Raised when the titles of a DAT file cannot be read to its end: a limit of the readers was
// reached (a text, attribute value, title name or line longer than MAX_TEXT_BYTES, elements
// nested more than 256 deep, entity references that expand too far), the reader stopped at an
// error, or the file ends before its root element (Logiqx) or its header or last block
// (CLRMamePro) closes, or a Logiqx file goes on after its root element or declares an encoding
// that can't be read. `reason` names the cause as a clause ("elements are nested more than 256
// levels deep"), `line` the line of the file where reading stopped (0 when unknown).
class DatReadError : public std::runtime_error {
 public:
  DatReadError(const std::string& reason, long line);
  std::string reason;
  long line = 0;
};

// True when `path` names something that exists but is no regular file: a folder, a device, a
// pipe or a socket. The readers never read one: it may never end (/dev/zero) or never answer.
bool is_special_file(const std::filesystem::path& path);

// Prints the warning that the readers' or the writer's cleaning of text that XML cannot hold
// (Text::clean_xml) changed the titles named in `titles` (nothing when it is empty); `where` ends
// its first sentence ("in the input DAT", "in the output DAT").
void warn_cleaned_titles(const std::vector<std::string>& titles, std::string_view where);

// What a reading notes by line for a warning after it: how many, and the first few, each with the
// line it stands in.
class LinedNotes {
 public:
  // How many the warning names.
  static constexpr std::size_t LISTED = 10;

  // Notes `what` at `line`.
  void add(long line, const std::string& what);
  // Notes what `later`, a reading of a later part of the same file, noted.
  void add(const LinedNotes& later);
  std::size_t count() const { return count_; }
  // Prints `heading` as a warning, then those listed and how many more; nothing when none was noted.
  void warn(const std::string& heading) const;

 private:
  std::vector<std::string> listed_;
  std::size_t count_ = 0;
};

// What a reading of titles notes for the warnings after it: the elements named like titles that
// it passed over (foreign_title names them), the names of the titles whose text was cleaned, the
// titles left out because they lack a name or a file (where each begins), what the XML reader
// read past that XML does not allow (a second XML declaration, a reference to an external
// entity), and what a DAT holds between its titles that is no title (in a CLRMamePro DAT a block
// of another kind, words outside any block; in a Logiqx DAT an element of another name).
struct ReadNotes {
  std::vector<std::string> passed_over;
  std::vector<std::string> cleaned;
  LinedNotes dropped;
  LinedNotes read_past;
  LinedNotes set_aside;
  bool digest_needed = false;  // a file needs a digest too, as in a Logiqx DAT
  // The names of the elements a Logiqx reading takes as titles; none for a CLRMamePro reading,
  // whose titles are "game" and "set" blocks.
  std::vector<std::string> title_tags;

  // Adds the notes of a reading of a later part of the same file.
  void add(ReadNotes&& later);
  // Prints the warnings, each only when there is something to say.
  void warn() const;
};

// How a dropped title is named in the warning: "a <kind> <form> without a name", or its name
// (cut to 100 characters) and "which has no file with a name" and `file_rule` (" and a digest",
// say). The warning shows the control characters of what it lists.
std::string dropped_title_text(const std::string& name, std::string_view kind, std::string_view form,
                               std::string_view file_rule);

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

class DatSource;

// A streaming read of one XML file that reports the end of every element (in no namespace)
// whose name is in `tag_names`, at any depth.
struct XmlStreamContext {
  std::filesystem::path file;  // read when `source` is null
  std::vector<std::string> tag_names;
  // When set, tells `func` before each call whether the element's bytes had to be cleaned.
  bool* element_cleaned = nullptr;
  // When set, gets a description of each element outside the reported ones that is named like
  // one but lies in a namespace or carries a prefix (so it is not reported).
  std::vector<std::string>* passed_over = nullptr;
  // The file opened once, read in place of `file`.
  const DatSource* source = nullptr;
  // When set, gets what the parser read past that XML does not allow, by line: an XML declaration
  // after the file's start, a reference to an external entity in a value.
  LinedNotes* read_past = nullptr;
  // When set, tells `func` before each call the line at which the element's start tag ends.
  long* element_line = nullptr;
  // When set, gets each child of the root element that is neither a reported element nor the
  // header, holds none and is not named in `passed_over`, by the line at which its start tag ends.
  LinedNotes* set_aside = nullptr;
};

// Parses the file of `context` in chunks with libxml2's push parser (recovering from errors,
// no network, no entity substitution, no DTD or external entity loading, no default
// attributes; the bytes are converted to UTF-8 from the encoding the XML declaration names and
// pass through Text::clean_xml, so no title is lost to a character XML cannot hold) and calls
// `func` with each reported element as soon as its end tag is read. Afterwards the element is
// cleared and everything the document holds before it and before each of its ancestors is
// freed, so memory stays bounded by one element and the path above it. Raises DatFileError;
// raises DatReadError when the parser stops before the document's root element has ended, when
// entity references expand beyond libxml2's limits or beyond the budget of attribute values
// (1,000,000 bytes plus five times the file's size over the whole file), when the file ends
// before the root element has ended or goes on after it, and when the declared encoding cannot
// be read. An exception from `func` stops the parse and passes on.
void fast_xml_iter(const XmlStreamContext& context, const std::function<void(xmlNode*)>& func);
