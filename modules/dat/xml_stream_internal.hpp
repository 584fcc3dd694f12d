#pragma once
// What the DAT readers of this folder share and nothing else uses: DAT files read in chunks and
// in lines, helpers over libxml2's tree, prefixes bound to nothing, and the push parser that
// streams a file, with its budget of entity expansion and the reasons it gives for stopping.
// Internal to modules/dat/; callers include parse_dat.hpp.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "modules/base/text.hpp"
#include "modules/dat/xml_stream.hpp"

// ---------------------------------------------------------------------------------------------
// Files

// How much of a file the readers take at a time: below the size from which the C library maps
// each allocation anew, so the memory of one read is the next one's.
constexpr std::size_t CHUNK_SIZE = 64 * 1024;

// A buffer of CHUNK_SIZE bytes to read into, left as it is: a read fills what is used, and a
// small file's read touches only the pages it fills.
inline std::unique_ptr<char[]> read_buffer() { return std::make_unique_for_overwrite<char[]>(CHUNK_SIZE); }

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

// Opens `path` to read its bytes. Raises DatFileError with the system's message and the path,
// and without opening it for a folder or another special file.
File open_file(const std::filesystem::path& path);

// Reads up to `size` bytes; raises DatFileError on a read error. Returns 0 at the end.
std::size_t read_chunk(std::FILE* file, char* buffer, std::size_t size, const std::filesystem::path& path);

// The reason given for a line longer than MAX_TEXT_BYTES.
extern const char* const LONG_LINE_REASON;

class DatSource;

// The lines of a text file without their line ends; "\n", "\r\n" and a lone "\r" all end a line.
// A line may be up to MAX_TEXT_BYTES long, so what it holds of the file stays within that and a
// chunk. Raises DatFileError as DatSource::read.
class TextLines {
 public:
  // The lines of `source` from byte `offset` on, the first of them numbered `first_line`.
  explicit TextLines(const DatSource& source, std::uintmax_t offset = 0, long first_line = 1)
      : source_(&source), dropped_(offset), next_read_(offset), line_number_(first_line - 1) {}
  // The lines of `text`, a piece of a file held in memory, the first of them numbered `first_line`.
  explicit TextLines(std::string text, long first_line = 1)
      : buffer_(std::move(text)), eof_(true), line_number_(first_line - 1) {}

  // The next line in `line`; false at the end of the file. Raises DatReadError (LONG_LINE_REASON,
  // with the line's number) for a line longer than MAX_TEXT_BYTES, before reading beyond it.
  bool next(std::string& line);

  // The number of the line `next` gave last; one less than the first line's before the first.
  long line_number() const { return line_number_; }

  // Where the line after the one `next` gave last begins: its byte offset in the file (or in the
  // text, for one held in memory).
  std::uintmax_t offset() const { return dropped_ + position_; }

 private:
  void fill();

  const DatSource* source_ = nullptr;
  std::string buffer_;
  std::uintmax_t dropped_ = 0;    // bytes of the file before the buffer's start
  std::uintmax_t next_read_ = 0;  // where the next chunk is read from
  std::size_t position_ = 0;      // where the next line starts
  std::size_t scanned_ = 0;       // where the search for its end goes on
  bool eof_ = false;
  long line_number_ = 0;
};

// Where the tag that begins at `at` in `text` ends: just after its first '>' outside quotes, or
// npos when it has none. With `bracket`, a '[' outside quotes before that ends the search: it
// sets *bracket and gives npos (a document type with an internal subset).
std::size_t markup_tag_end(std::string_view text, std::size_t at, bool* bracket = nullptr);

// ---------------------------------------------------------------------------------------------
// Title names

// The reason given for a title name longer than MAX_TEXT_BYTES.
extern const char* const LONG_NAME_REASON;

// The one rule of both readers for a title's name: raises DatReadError (without a line, which
// the reader gives it) when `name` is longer than MAX_TEXT_BYTES. No real name comes near it,
// and the name analysis of a longer one would take seconds and many copies of it.
void check_title_name(std::string_view name);

// A name as a warning about what is no title shows it (a block's word, an element's name): cut to
// 40 characters.
std::string shown_word(std::string_view word);

// ---------------------------------------------------------------------------------------------
// libxml2's tree

// Initialises libxml2 once per process; safe on any thread.
void init_libxml();

// An error handler that prints nothing.
void silent_error(void* context, xmlErrorPtr error);

inline const char* as_chars(const xmlChar* text) { return reinterpret_cast<const char*>(text); }
inline const xmlChar* as_xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// True for an element in no namespace, or in the default namespace that the start tag of its
// document's root binds when that root is a datafile element without a prefix: the elements of
// such a DAT are read as those of one in no namespace.
bool in_no_namespace(const xmlNode* element);

// True for an element in no namespace (in_no_namespace) named `name`.
bool name_is(const xmlNode* node, std::string_view name);

// The element's text before its first child element (text and CDATA), or empty text.
std::string element_text(const xmlNode* element);

// True when the element's first child is text that is not empty.
bool has_text(const xmlNode* element);

// The attribute's value, with references to declared entities expanded within the budget of
// its document (the streaming reader gives each document one; other documents get the bare
// allowance for each value). Raises DatReadError when the budget runs out.
std::string attribute_value(const xmlAttr* attribute);

// The attribute's name with its namespace prefix, as "prefix:name".
std::string qualified_name(const xmlAttr* attribute);

// Serialises `node` (without what follows it) in ASCII: non-ASCII characters become numeric
// character references. `html` chooses the HTML serialiser, else the XML one.
std::string serialise(xmlDoc* doc, xmlNode* node, bool html);

// ---------------------------------------------------------------------------------------------
// Prefixes bound to nothing
//
// A prefix that the input bound to nothing (libxml2 then keeps the name whole, "p:id", in no
// namespace) can be declared by no output, so what carries one is not kept.

// True for an element or attribute name whose prefix is bound to no namespace.
bool unbound_prefix(const xmlChar* name, const xmlNs* ns);

// Prefixes that the text around an element binds although its own document does not.
using OuterPrefixes = std::set<std::string, std::less<>>;

// Removes the attributes and elements whose prefix is bound to no namespace, in the element's
// document or by `outer`, from the subtree of `element`.
void drop_unbound_prefixes(xmlNode* element, const OuterPrefixes& outer = {});

// Removes from the subtree of `element` each attribute that lies in the namespace and has the
// local name of an earlier attribute of its element: two prefixes bound to one namespace make
// two such names, which a namespace-aware reader refuses.
void drop_repeated_attributes(xmlNode* element);

// ---------------------------------------------------------------------------------------------
// Elements named like titles that are none

// How the warning names `element` when it is named like a title (its name without a prefix is
// in `tag_names`) but lies in a namespace or carries a prefix, so that it is no title: its name
// as written, its name attribute and its namespace; nothing for any other element.
std::optional<std::string> foreign_title(const xmlNode* element, const std::vector<std::string>& tag_names);

// Prints the warning that the elements named in `elements` (as foreign_title names them) were
// not read as titles; nothing when it is empty.
void warn_foreign_titles(const std::vector<std::string>& elements);

// ---------------------------------------------------------------------------------------------
// Text that XML cannot hold

// Prints the warning that the header of the input DAT had to be cleaned (Text::clean_xml).
void warn_cleaned_header();

// ---------------------------------------------------------------------------------------------
// The push parser

// Why the parser stopped, as a clause for the message, and the line it stopped at.
struct ReadStop {
  std::string reason;
  long line = 0;
};

// What references to declared entities may still add to the attribute values of one document:
// each byte they bring in and each reference followed counts one. Without a limit a small file
// of nested or repeated entities would make texts many times its size.
struct ExpansionBudget {
  std::size_t left = 0;
};

// The reason given when a text grows beyond libxml2's limit.
extern const char* const HUGE_TEXT_REASON;

// What a streaming read keeps while the parser runs; the parser's callbacks find it through
// LibxmlInternals::reader_state.
struct StreamState {
  xmlParserCtxtPtr parser = nullptr;  // the document's parser (an entity's text has one of its own)
  const std::vector<std::string>* tag_names = nullptr;
  const std::function<void(xmlNode*)>* func = nullptr;
  std::exception_ptr error;
  ExpansionBudget budget;
  int depth = 0;                       // elements open
  bool root_closed = false;            // the root element has ended
  std::optional<ReadStop> limit;       // the first limit of the parser that was reached
  std::optional<ReadStop> last_error;  // the parser's last message
  bool entities_refused = false;       // libxml2 found entity references that expand too far
                                       // (the reading stops at once)
  XmlStreamCleaner cleaner;
  bool* element_cleaned = nullptr;
  bool handed_over = false;  // the plain title reader left the file to the tree reader
  // When set, gets each element outside the titles that foreign_title names.
  std::vector<std::string>* passed_over = nullptr;
  // When set, gets what the parser read past that XML does not allow (XmlStreamContext::read_past).
  LinedNotes* read_past = nullptr;
  // When set, gets the line of each reported element before `func` is called; the lines at which
  // the start tags of the open elements end are kept for it.
  long* element_line = nullptr;
  std::vector<long> start_lines;
  // When set, gets each child of the root element that is no title, no header and no element
  // foreign_title names, and holds no title, by the line at which its start tag ends.
  LinedNotes* set_aside = nullptr;
  long child_line = 0;             // where the start tag of the root's open child ends
  bool child_holds_title = false;  // a title ended inside that child
};

// True for a child of the document's root element, such as the header.
bool is_top_level(const xmlNode* node);

// Keeps, at the start of an element that `parser` read and `state` counted in `depth`, what
// note_outside needs when it is a child of the root: the line at which its start tag ends, which
// `line_shift` makes the file's own.
void note_start_outside(StreamState& state, xmlParserCtxtPtr parser, long line_shift);

// Notes `node`, an element outside every title whose end tag was read, where the warnings want
// it: in `passed_over` when foreign_title names it, else in `set_aside` when it is a child of the
// root that is no header and held no title.
void note_outside(StreamState& state, const xmlNode* node);

// Clears the reported element and frees everything before it and before each ancestor. The DTD
// stays: entity declarations that later text refers to live there.
void release_before(xmlNode* element);

// Calls `hand` (which hands an element or a title on to the reader's caller) at an end tag of
// `parser`; true when it returns. An exception from it stops the parser and is kept in `state`,
// for push_file to raise; a DatReadError without a line gets the line of that end tag.
bool hand_on(StreamState& state, xmlParserCtxtPtr parser, const std::function<void()>& hand);

struct PushParserFree {
  void operator()(xmlParserCtxt* parser) const;
};
using PushParser = std::unique_ptr<xmlParserCtxt, PushParserFree>;

// libxml2's SAX2 handlers, to which a reader gives its own callbacks.
xmlSAXHandler sax2_handler();

// A push parser for the file of `source` with the options of fast_xml_iter, calling `sax` with
// `state`; its start of document, error and comment handlers are set here.
PushParser make_push_parser(const DatSource& source, xmlSAXHandler& sax, StreamState& state);
// The same for input of `size` bytes named `name` (which the parser only keeps), given from memory.
PushParser make_push_parser(const char* name, std::uintmax_t size, xmlSAXHandler& sax, StreamState& state);

// Feeds the file of `source`, as UTF-8, through the cleaner of `state` to `parser`, then raises
// as fast_xml_iter says. Returns early, raising nothing, when the plain title reader hands the
// file over.
void push_file(const DatSource& source, xmlParserCtxtPtr parser, StreamState& state);
