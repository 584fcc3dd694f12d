#include "modules/dat/dat_header.hpp"

#include <algorithm>
#include <optional>

#include <libxml/HTMLparser.h>

#include "modules/base/console.hpp"
#include "modules/base/regex_engine.hpp"
#include "modules/base/text.hpp"
#include "modules/config/config.hpp"
#include "modules/dat/clrmamepro_reader.hpp"
#include "modules/dat/dat_source.hpp"
#include "modules/dat/libxml_internals.hpp"
#include "modules/dat/xml_encoding.hpp"
#include "modules/dat/xml_stream_internal.hpp"
#include "modules/regex_cache.hpp"
#include "modules/titletools.hpp"

namespace fs = std::filesystem;

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// ---------------------------------------------------------------------------------------------
// Scans that keep nothing of the file but what they look for

// Where `needle` ends in `chunk`, a piece of a stream that `window` (the last bytes before it,
// fewer than the needle's) leads into: the offset just past the first occurrence that ends in
// the chunk, or npos. `window` is then the stream's last bytes after the chunk.
std::size_t find_end_across(std::string& window, std::string_view chunk, std::string_view needle) {
  std::size_t found = std::string_view::npos;
  if (!window.empty()) {
    const std::string joined = window + std::string(chunk.substr(0, needle.size() - 1));
    const std::size_t at = joined.find(needle);
    if (at != std::string::npos) found = at + needle.size() - window.size();
  }
  if (found == std::string_view::npos) {
    const std::size_t at = chunk.find(needle);
    if (at != std::string_view::npos) found = at + needle.size();
  }
  window.append(chunk.substr(chunk.size() - std::min(chunk.size(), needle.size() - 1)));
  if (window.size() >= needle.size()) window.erase(0, window.size() - (needle.size() - 1));
  return found;
}

// Counts the lines of a stream as they pass and notes the first that is longer than a line may
// be (TextLines' rule: "\n", "\r\n" and a lone "\r" end a line).
class LineLengths {
 public:
  // Counts the bytes of `text`, the next piece of the stream.
  void pass(std::string_view text) {
    for (char c : text) {
      if (c == '\n' && after_cr_) {
        after_cr_ = false;
        continue;
      }
      after_cr_ = c == '\r';
      if (c == '\n' || c == '\r') {
        ++line_;
        length_ = 0;
      } else if (++length_ > MAX_TEXT_BYTES && !too_long_) {
        too_long_ = line_;
      }
    }
  }
  // The number of the first line that was too long, or 0.
  long too_long() const { return too_long_; }

 private:
  long line_ = 1;
  std::size_t length_ = 0;
  bool after_cr_ = false;
  long too_long_ = 0;
};

// What the scan of a Logiqx file for its header found.
struct HeaderScan {
  // The bytes through the first "</header>" (as UTF-8, cleaned by Text::clean_xml), from the start
  // of the line that holds the first start tag of a header, without the lines that hold only
  // ASCII white space (which the cutting drops anyway, at no other cost to it); the empty text
  // when no start tag comes before the first "</header". Nothing when there is no "</header>".
  std::optional<std::string> text;
  long start_line = 0;       // the line of the first start tag of a header; 0 when there is none
  bool self_closed = false;  // that tag closes itself ("<header/>"): the scan stops there
};

// Where the first start tag of a header ("<header" and white space, ">" or "/") begins in `text`;
// npos when there is none.
std::size_t header_start_tag(std::string_view text) {
  for (std::size_t at = text.find("<header"); at != std::string_view::npos; at = text.find("<header", at + 1)) {
    const std::size_t after = at + 7;
    if (after == text.size()) return at;
    const char c = text[after];
    if (c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r') return at;
  }
  return std::string_view::npos;
}

// Scans a Logiqx file for its header's text. Prints the warning about cleaned text when the bytes
// through "</header>" needed it. Raises DatReadError, when there is a "</header>", for a line on
// the way longer than MAX_TEXT_BYTES, or for a header text longer than that; as Utf8Input.
HeaderScan logiqx_header_text(const DatSource& source) {
  constexpr std::string_view END = "</header>";
  const char* const HUGE_HEADER_REASON = "the header is longer than 10,000,000 bytes";
  Utf8Input input(source);
  XmlStreamCleaner cleaner;
  LineLengths lengths;
  std::string window;
  std::string line;      // the cleaned line being read
  long line_number = 1;  // where it begins
  HeaderScan scan;
  std::string text;
  bool empty = false;
  std::optional<DatReadError> problem;
  const auto take_line = [&](std::string_view piece) {
    if (problem || empty) return;
    if (scan.start_line == 0) {
      const std::size_t start = header_start_tag(piece);
      const std::size_t end = piece.find("</header");
      if (end != std::string_view::npos && (start == std::string_view::npos || end < start)) {
        empty = true;
      } else if (start != std::string_view::npos) {
        scan.start_line = line_number;
        text.assign(piece);
        const std::size_t tag_end = markup_tag_end(piece, start);
        scan.self_closed = tag_end != std::string_view::npos && piece[tag_end - 2] == '/';
      }
      return;
    }
    if (piece.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos) return;
    text.append(piece);
    if (text.size() > MAX_TEXT_BYTES) problem.emplace(HUGE_HEADER_REASON, line_number);
  };
  bool closed = false;
  while (!closed) {
    std::string_view chunk = input.next();
    if (chunk.empty()) break;
    const std::size_t end = find_end_across(window, chunk, END);
    closed = end != std::string_view::npos;
    if (closed) chunk = chunk.substr(0, end);
    lengths.pass(chunk);
    if (!problem && lengths.too_long()) problem.emplace(LONG_LINE_REASON, lengths.too_long());
    // Past a problem, only whether a "</header>" comes is left to know.
    if (problem) continue;
    std::string_view clean = cleaner.feed(chunk, closed);
    for (std::size_t at = clean.find('\n'); !clean.empty(); at = clean.find('\n')) {
      const std::size_t size = at == std::string_view::npos ? clean.size() : at + 1;
      if (!problem) line.append(clean.substr(0, size));
      if (at != std::string_view::npos) {
        take_line(line);
        if (scan.self_closed) return scan;
        // A lone carriage return ends a line too.
        for (std::size_t i = 0; i < line.size(); ++i)
          if (line[i] == '\n' || (line[i] == '\r' && (i + 1 == line.size() || line[i + 1] != '\n'))) ++line_number;
        line.clear();
      }
      clean.remove_prefix(size);
    }
  }
  if (!closed) {
    // What the file holds of a header, for the reason it is refused.
    if (!problem && !empty && scan.start_line == 0 && !line.empty() && header_start_tag(line) != std::string::npos)
      scan.start_line = line_number;
    return scan;
  }
  take_line(line);
  if (scan.self_closed) return scan;
  if (problem) throw *problem;
  if (cleaner.has_changes()) warn_cleaned_header();
  scan.text = scan.start_line == 0 || empty ? std::string() : std::move(text);
  return scan;
}

// ---------------------------------------------------------------------------------------------
// Logiqx header

// The elements of a header line, read leniently: the HTML parser makes elements of it, each of
// which is serialised as HTML and read back with the lenient XML parser. None when the line holds
// text outside them, or none (an end tag alone, plain text); one for each element a header written
// on one line holds.
std::vector<XmlDocument> header_line_elements(std::string_view line) {
  init_libxml();
  std::string_view start = line.substr(std::min(line.size(), line.find_first_not_of(" \t\r\n\f\v")));
  std::string opening(start.substr(0, 9));
  std::transform(opening.begin(), opening.end(), opening.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  // A full HTML document is not an element of the header.
  if (opening.starts_with("<html") || opening.starts_with("<!doctype")) return {};

  htmlParserCtxtPtr context = htmlNewParserCtxt();
  if (!context) return {};
  LibxmlInternals::set_error_handler(context, silent_error);
  htmlDocPtr parsed = htmlCtxtReadMemory(
      context, line.data(), static_cast<int>(line.size()), nullptr, "UTF-8",
      HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_COMPACT);
  htmlFreeParserCtxt(context);
  XmlDocument html(parsed);
  if (!html) return {};
  xmlNode* root = xmlDocGetRootElement(html.get());
  if (!root) return {};

  xmlNode* body = nullptr;
  for (xmlNode* child = root->children; child; child = child->next) {
    if (name_is(child, "head")) return {};
    if (!body && name_is(child, "body")) body = child;
  }
  if (!body) return {};
  std::vector<xmlNode*> elements;
  for (xmlNode* child = body->children; child; child = child->next) {
    if (child->type == XML_TEXT_NODE) {
      if (!Text::strip(child->content ? as_chars(child->content) : "").empty()) return {};
    } else if (child->type != XML_ELEMENT_NODE) {
      return {};
    } else {
      elements.push_back(child);
    }
  }
  std::vector<XmlDocument> documents;
  for (xmlNode* element : elements) {
    XmlDocument document = define_xml_parser().parse(serialise(html.get(), element, true));
    if (document) documents.push_back(std::move(document));
  }
  return documents;
}

std::string* header_field(Dat& dat, std::string_view name) {
  if (name == "url") return &dat.url;
  if (name == "name") return &dat.name;
  if (name == "author") return &dat.author;
  if (name == "pellix") return &dat.pellix;
  if (name == "comment") return &dat.comment;
  if (name == "version") return &dat.version;
  if (name == "homepage") return &dat.homepage;
  if (name == "description") return &dat.description;
  return nullptr;
}

bool is_dat_manager_directive(std::string_view name) {
  return name.find("clrmamepro") != std::string_view::npos || name.find("romcenter") != std::string_view::npos ||
         name.find("romvault") != std::string_view::npos;
}

// The prefixes that the datafile start tag `tag` declares.
OuterPrefixes declared_prefixes(const std::string& tag) {
  OuterPrefixes prefixes;
  XmlDocument document = define_xml_parser().parse(tag + "</datafile>");
  if (!document) return prefixes;
  for (const xmlNs* ns = xmlDocGetRootElement(document.get())->nsDef; ns; ns = ns->next)
    if (ns->prefix) prefixes.emplace(as_chars(ns->prefix));
  return prefixes;
}

// Reads one element of a header line, a field or a directive, into `dat`; `outer` holds the
// prefixes of `datafile_tag` once a directive needed them.
void read_header_element(Dat& dat, XmlDocument& document, const std::string& datafile_tag,
                         std::optional<OuterPrefixes>& outer) {
  xmlNode* element = xmlDocGetRootElement(document.get());
  std::string_view name = as_chars(element->name);
  if (is_dat_manager_directive(name)) {
    drop_repeated_attributes(element);
    clean_namespaces(element);
    // The line is read alone: only the datafile tag's prefixes are bound where it is written.
    if (!outer) outer = declared_prefixes(datafile_tag);
    drop_unbound_prefixes(element, *outer);
    dat.dat_manager_directives.push_back(serialise(document.get(), element, true));
  } else if (std::string* field = header_field(dat, name); field && element->ns == nullptr) {
    *field = has_text(element) ? element_text(element) : "Unknown";
  }
}

// Reads the fields and directives of the header lines; `datafile_tag` is the datafile start tag
// that is written above the directives.
void read_logiqx_header_fields(Dat& dat, const std::string& datafile_tag) {
  std::optional<OuterPrefixes> outer;  // worked out at the first directive
  for (const std::string& line : dat.original_header) {
    for (XmlDocument& document : header_line_elements(Text::strip(line)))
      read_header_element(dat, document, datafile_tag, outer);
  }
}

// `tag`, a datafile start tag as read, when it is well-formed; else the start tag that the
// lenient parser makes of it, with the attributes it could keep; empty when it makes none.
std::string well_formed_datafile_tag(const std::string& tag) {
  init_libxml();
  const std::string document = tag + "</datafile>";
  if (is_well_formed_xml(document)) return tag;
  XmlDocument lenient = define_xml_parser().parse(document);
  if (!lenient) return {};
  xmlNode* root = xmlDocGetRootElement(lenient.get());
  if (std::string_view(as_chars(root->name)) != "datafile") return {};
  // The tag is written as the output's root: a prefix bound to nothing would make it refused.
  drop_unbound_prefixes(root);
  std::string text = serialise(lenient.get(), root, false);
  // An element without content is written as "<datafile .../>".
  if (!text.ends_with("/>")) return {};
  text.replace(text.size() - 2, 2, ">");
  // What the lenient parser kept can still be refused (a namespace name that is no URI): such a
  // tag is not written at all.
  return is_well_formed_xml(text + "</datafile>") ? text : std::string();
}

// Reads the prolog of an XML text a character at a time (a byte-order mark, the XML declaration,
// comments, processing instructions, the document type with its internal subset, white space) up
// to the start of the root element's start tag.
class PrologScan {
 public:
  enum class Step { prolog, root, other };

  // Takes the next character: `prolog` while the prolog goes on, `root` at the character after
  // the '<' that starts the root element's start tag, `other` at text that no prolog holds.
  Step take(char c) {
    const Step step = next(c);
    ++taken_;
    return step;
  }

 private:
  enum class State { between, lt, bang, comment_start, inside };
  enum class Part { instruction, comment, declaration, subset };

  static bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

  Step next(char c) {
    switch (state_) {
      case State::between:
        if (c == '<') {
          state_ = State::lt;
        } else if (!is_xml_space(c) && !(taken_ < 3 && c == "\xEF\xBB\xBF"[taken_])) {
          return Step::other;
        }
        return Step::prolog;
      case State::lt:
        if (c == '?') {
          open(Part::instruction);
        } else if (c == '!') {
          state_ = State::bang;
        } else {
          return Step::root;
        }
        return Step::prolog;
      case State::bang:
        if (c == '-') {
          state_ = State::comment_start;
        } else {
          open(Part::declaration);
          inside(c);
        }
        return Step::prolog;
      case State::comment_start:
        if (c != '-') return Step::other;
        open(Part::comment);
        return Step::prolog;
      case State::inside: inside(c); return Step::prolog;
    }
    return Step::other;
  }

  void open(Part part) {
    parts_.push_back(part);
    state_ = State::inside;
    recent_[0] = recent_[1] = recent_[2] = 0;
  }

  void close() {
    parts_.pop_back();
    recent_[0] = recent_[1] = recent_[2] = 0;
    if (parts_.empty()) state_ = State::between;
  }

  // A character inside a processing instruction, a comment, the document type (or another
  // declaration) or its internal subset, whose own comments and instructions may hold anything.
  void inside(char c) {
    const char last = recent_[2];
    const bool after_two_dashes = recent_[1] == '-' && last == '-';
    const bool opens_comment = recent_[0] == '<' && recent_[1] == '!' && last == '-' && c == '-';
    recent_[0] = recent_[1];
    recent_[1] = recent_[2];
    recent_[2] = c;
    switch (parts_.back()) {
      case Part::instruction:
        if (last == '?' && c == '>') close();
        return;
      case Part::comment:
        if (after_two_dashes && c == '>') close();
        return;
      case Part::declaration:
      case Part::subset: break;
    }
    if (quote_ != 0) {
      if (c == quote_) quote_ = 0;
    } else if (c == '"' || c == '\'') {
      quote_ = c;
    } else if (parts_.back() == Part::declaration) {
      if (c == '[') open(Part::subset);
      else if (c == '>') close();
    } else if (c == ']') {
      close();
    } else if (last == '<' && c == '?') {
      open(Part::instruction);
    } else if (opens_comment) {
      open(Part::comment);
    }
  }

  State state_ = State::between;
  std::vector<Part> parts_;
  char recent_[3] = {0, 0, 0};
  char quote_ = 0;
  std::size_t taken_ = 0;
};

// The datafile element's start tag as the file has it, when the file's root element is a datafile
// element: from "<datafile" to its closing ">", across lines (each line end written as a line
// feed) and past any ">" inside quotes, without whatever shares its lines (an XML declaration
// before it, the header after it). Empty when the root element is another, or when the tag runs
// on beyond the end of a line longer than 64 KiB.
std::string read_datafile_tag(const DatSource& source) {
  // A start tag longer than this is no start tag of a DAT.
  constexpr std::size_t LONGEST_TAG = 64 * 1024;
  constexpr std::string_view START = "<datafile";
  Utf8Input input(source);
  PrologScan prolog;
  std::string tag;
  bool in_root = false;
  char quote = 0;
  bool after_cr = false;
  while (true) {
    const std::string_view chunk = input.next();
    if (chunk.empty()) return {};
    for (const char c : chunk) {
      if (!in_root) {
        const PrologScan::Step step = prolog.take(c);
        if (step == PrologScan::Step::other) return {};
        if (step == PrologScan::Step::prolog) continue;
        in_root = true;
        tag = "<";
      }
      if (tag.size() < START.size()) {
        // The root element's name, which must be "datafile" and end there.
        tag += c;
        if (START.substr(0, tag.size()) != tag) return {};
        continue;
      }
      if (tag.size() == START.size() && c != '>' && c != '/' && c != ' ' && c != '\t' && c != '\n' && c != '\r')
        return {};
      if (after_cr && c == '\n') {
        after_cr = false;
        continue;
      }
      after_cr = c == '\r';
      if (c == '\n' || c == '\r') {
        if (tag.size() > LONGEST_TAG) return {};
        tag += '\n';
        continue;
      }
      tag += c;
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        Text::clean_xml_in_place(tag);
        return well_formed_datafile_tag(tag);
      }
      // Whatever ends the line, a tag this long is no tag of a DAT.
      if (tag.size() > MAX_TEXT_BYTES) return {};
    }
  }
}

// Where the run of white space that ends at byte `end` of `text` (UTF-8) begins; white space is
// what the expression \s matches.
std::size_t space_run_start(std::string_view text, std::size_t end) {
  static const Pattern SPACE(R"(\s)");
  std::size_t start = end;
  while (start > 0) {
    std::size_t previous = start - 1;
    while (previous > 0 && (static_cast<unsigned char>(text[previous]) & 0xC0) == 0x80) --previous;
    if (!SPACE.full_match(text.substr(previous, start - previous))) break;
    start = previous;
  }
  return start;
}

// ---------------------------------------------------------------------------------------------
// CLRMamePro header

// Takes `entry`, a trimmed line of a CLRMamePro header, into its field of `dat` when it begins
// with a field's key: the rest of the line, without one pair of surrounding quotes. (The window
// application's wider reading of headers that the loader does not take.)
void take_clrmamepro_field(const std::string& entry, Dat& dat) {
  auto take = [&](std::string_view key, std::string& field) {
    if (!entry.starts_with(key)) return false;
    field = replace_quotes(std::string_view(entry).substr(key.size()));
    return true;
  };
  take("author ", dat.author) || take("category ", dat.clrmamepro_category) || take("description ", dat.description) ||
      take("name ", dat.name) || take("version ", dat.version);
}

// ---------------------------------------------------------------------------------------------
// Name, version and search name

// True when `text` is, as a whole and case-sensitively, one of the reserved file names.
bool is_reserved_filename(const std::string& text, const std::vector<Pattern>& reserved) {
  return std::any_of(reserved.begin(), reserved.end(), [&](const Pattern& name) { return name.full_match(text); });
}

// Cleans the name and version the header gave (the creator's suffix, invalid and reserved file
// names) and works out the search name from them and the other fields.
void finish_header(Dat& dat, const Config& config) {
  static const Pattern PELLIX_SUFFIX(R"( \(Pellix.*?\))");
  dat.name = Text::replace_all(PELLIX_SUFFIX.remove(dat.name), "&amp;", "&");
  dat.name = TitleTools::replace_invalid_characters(dat.name, config, true);
  dat.version = TitleTools::replace_invalid_characters(dat.version, config, true);
  std::vector<Pattern> reserved;
  for (const std::string& name : config.reserved_filenames) reserved.emplace_back("^(?:" + name + ")$");
  if (is_reserved_filename(dat.name, reserved)) dat.name = "Unknown";
  if (is_reserved_filename(dat.version, reserved)) dat.version = "Unknown";
  dat.search_name = format_system_name(dat.name, config, dat.url, dat.homepage, dat.comment, dat.author);
  if (dat.datafile_tag.empty()) dat.datafile_tag = "<datafile>";
}

// The lines of a Logiqx header and, when there are none, why.
struct LogiqxHeaderLines {
  std::vector<std::string> lines;
  std::string refusal;  // why there are none, as a clause; empty for a file that is no Logiqx file
};

LogiqxHeaderLines logiqx_header_lines(const DatSource& source) {
  const FirstLine& first = source.first_line();
  if (!first.xml_declaration && !first.datafile_doctype && !first.datafile_quote) return {};
  const HeaderScan scan = logiqx_header_text(source);
  const std::string at_line = " at line " + std::to_string(scan.start_line);
  if (scan.self_closed) return {{}, "its header" + at_line + " is empty"};
  if (!scan.text) {
    if (scan.start_line == 0) return {{}, "it has no header"};
    return {{}, "its header, which begins" + at_line + ", isn't closed"};
  }
  const std::string& text = *scan.text;
  const std::size_t header_start = header_start_tag(text);
  if (header_start == std::string::npos) return {{}, "it has no header"};
  const LogiqxHeaderLines empty{{}, "its header" + at_line + " is empty"};
  // The header's lines run from just after its start tag (a header written on one line begins in
  // the tag's own line) to the white space before "</header": where the expression
  // \n*\s*?</header would first match, found without running it, which a long run of white space
  // would make take time that grows with its square.
  const std::size_t tag_end = markup_tag_end(text, header_start);
  const std::size_t header_end = text.find("</header");
  if (tag_end == std::string::npos || header_end == std::string::npos || tag_end > header_end ||
      text[tag_end - 2] == '/')
    return empty;
  const std::size_t end = std::max(tag_end, space_run_start(text, header_end));

  LogiqxHeaderLines read;
  for (std::string piece : Text::split(std::string_view(text).substr(tag_end, end - tag_end), "\n")) {
    std::replace(piece.begin(), piece.end(), '\r', '\n');
    if (piece.find('\n') == std::string::npos) piece += '\n';
    if (Text::strip(piece).empty()) continue;
    read.lines.push_back(std::move(piece));
  }
  if (read.lines.empty()) return empty;
  read.lines.back().pop_back();
  return read;
}

// get_dat_header, with the format message printed when `announce` is set, and the reason it
// sets `end`.
DatHeaderReading header_reading(const DatSource& source, Dat input_dat, const Config& config, bool announce) {
  DatHeaderReading reading;
  if (source.form() == DatForm::clrmamepro) {
    input_dat.is_clrmamepro = true;
    if (announce) eprint("• Checking DAT file format... file is a CLRMAMEPro DAT file.", {.overwrite = true});
    if (read_clrmamepro_header(source, input_dat)) warn_cleaned_header();
  } else {
    LogiqxHeaderLines header = logiqx_header_lines(source);
    input_dat.original_header = std::move(header.lines);
    if (input_dat.original_header.empty()) {
      input_dat.end = true;
      reading.dat = std::move(input_dat);
      reading.refusal = std::move(header.refusal);
      return reading;
    }
    input_dat.datafile_tag = read_datafile_tag(source);
    read_logiqx_header_fields(input_dat, input_dat.datafile_tag.empty() ? "<datafile>" : input_dat.datafile_tag);
  }
  finish_header(input_dat, config);
  reading.dat = std::move(input_dat);
  return reading;
}

// ---------------------------------------------------------------------------------------------
// The header alone, for the window application's DAT list

// What a DAT file's first line makes of it for the window application's DAT list.
enum class HeaderKind { logiqx, clrmamepro, other };

// The kind of the file for the window application's DAT list.
HeaderKind header_kind(const DatSource& source) {
  const FirstLine& first = source.first_line();
  if (first.xml_declaration || first.datafile_doctype) return HeaderKind::logiqx;
  return first.clrmamepro_word || source.form() == DatForm::clrmamepro ? HeaderKind::clrmamepro : HeaderKind::other;
}

// True when the bytes of a Logiqx file through the first "</header>" (or to its end) are
// well-formed UTF-8, or are converted to UTF-8 from the encoding the file declares. Raises as
// Utf8Input.
bool logiqx_header_is_utf8(const DatSource& source) {
  Utf8Input input(source);
  if (input.encoding()) return true;
  Utf8Check check;
  std::string window;
  while (true) {
    std::string_view chunk = input.next();
    if (chunk.empty()) break;
    const std::size_t end = find_end_across(window, chunk, "</header>");
    if (!check.pass(end == std::string_view::npos ? chunk : chunk.substr(0, end))) return false;
    if (end != std::string_view::npos) break;
  }
  return check.finish();
}

// The fields of a CLRMamePro header as far as the window application reads them: from the line
// after the first to the first line that, trimmed, is ")" (which may stand in the first line
// feed's line, but is looked for only after it), or to the end of the file. Sets `utf8` when
// those lines are well-formed UTF-8. Raises DatReadError for a line longer than a line may be.
Dat wider_clrmamepro_fields(const DatSource& source, bool& utf8) {
  Dat dat;
  TextLines lines(source);
  std::string line;
  Utf8Check check;
  while (true) {
    const std::uintmax_t start = lines.offset();
    if (!lines.next(line)) break;
    // The line end, which no character holds.
    check.pass(line);
    check.pass("\n");
    if (lines.line_number() == 1) continue;
    const std::string entry = Text::strip(line);
    take_clrmamepro_field(entry, dat);
    if (start >= source.first_line().size && entry == ")") break;
  }
  utf8 = check.finish();
  return dat;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public operations

std::string replace_quotes(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"' && text.find('\n') == std::string_view::npos)
    return std::string(text.substr(1, text.size() - 2));
  return std::string(text);
}

std::vector<std::string> get_logiqx_header(const DatSource& source) { return logiqx_header_lines(source).lines; }

std::vector<std::string> get_logiqx_header(const fs::path& dat_file) {
  const DatSource source(dat_file);
  return get_logiqx_header(source);
}

DatHeaderReading read_dat_header(const DatSource& source, Dat input_dat, const Config& config,
                                 const UserInput* gui_input) {
  return header_reading(source, std::move(input_dat), config, gui_input == nullptr);
}

Dat get_dat_header(const DatSource& source, Dat input_dat, const Config& config, const UserInput* gui_input) {
  return read_dat_header(source, std::move(input_dat), config, gui_input).dat;
}

Dat get_dat_header(const fs::path& dat_file, Dat input_dat, const Config& config, const UserInput* gui_input) {
  const DatSource source(dat_file);
  return get_dat_header(source, std::move(input_dat), config, gui_input);
}

std::string format_system_name(std::string_view original_name, const Config& config, std::string_view url,
                               std::string_view homepage, std::string_view comment, std::string_view author) {
  // The settings object refuses program data whose DAT-file tags make no valid expression, so
  // the pattern is there; a hand-made settings object without it keeps the name whole.
  const Pattern* tags = RegexCache::program_data().get(Config::dat_file_tag_pattern_text(config.dat_file_tags));
  std::string name = tags != nullptr ? tags->remove(original_name) : std::string(original_name);

  if (contains(url, "no-intro")) {
    name += " (No-Intro)";
  } else if (contains(url, "MAMERedump") || contains(author, "MAME Redump")) {
    name += " (MAME Redump)";
  } else if (contains(url, "redump") || contains(comment, "Redump.org ISOs converted") || contains(author, "Redump") ||
             contains(author, "redump")) {
    name += " (Redump)";
  } else if (contains(homepage, "TOSEC") || contains(url, "tosecdev.org")) {
    name += " (TOSEC)";
  }

  auto converted = [&](std::string_view system) {
    return contains(name, system) && (contains(name, "NKit GCZ") || contains(name, "NKit ISO") ||
                                      contains(name, "NKit RVZ") || contains(name, "NASOS"));
  };
  if (converted("GameCube")) name = "Nintendo - GameCube (Redump)";
  if (converted("Wii")) name = "Nintendo - Wii (Redump)";
  if (contains(name, "Wii U") && contains(name, "WUX")) name = "Nintendo - Wii U (Redump)";
  return name;
}

std::string header_system_name(const fs::path& dat_file, const Config& config) {
  const DatSource source(dat_file);
  const HeaderKind kind = header_kind(source);
  if (kind == HeaderKind::other) return {};
  try {
    bool utf8 = true;
    Dat wider;
    if (kind == HeaderKind::clrmamepro) {
      wider = wider_clrmamepro_fields(source, utf8);
    } else {
      utf8 = logiqx_header_is_utf8(source);
    }
    if (!utf8) throw DatFileError("the header is not valid UTF-8: '" + dat_file.string() + "'");
    // For every file the loader's own reading takes, that reading gives the name, so the two
    // always agree; beyond that only the wider CLRMamePro test is left.
    const Dat dat = header_reading(source, Dat{}, config, false).dat;
    if (!dat.end) return dat.search_name;
    if (kind != HeaderKind::clrmamepro) return {};
    finish_header(wider, config);
    return wider.search_name;
  } catch (const DatReadError& error) {
    // The list shows what it could not read as a file it could not read.
    throw DatFileError(error.reason + ": '" + dat_file.string() + "'");
  }
}
