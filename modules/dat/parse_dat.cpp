#include "modules/dat/parse_dat.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_set>

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/SAX2.h>
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>

#include "modules/base/console.hpp"
#include "modules/base/regex_engine.hpp"
#include "modules/base/text.hpp"
#include "modules/config/config.hpp"
#include "modules/input.hpp"
#include "modules/regex_cache.hpp"
#include "modules/titletools.hpp"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------------
// Files

constexpr std::size_t CHUNK_SIZE = 256 * 1024;

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

[[noreturn]] void raise_file_error(const fs::path& path, int error) {
  throw DatFileError(std::string(std::strerror(error)) + ": '" + path.string() + "'");
}

File open_file(const fs::path& path) {
  errno = 0;
  std::error_code ec;
  if (fs::is_directory(path, ec)) raise_file_error(path, EISDIR);
  if (is_special_file(path)) throw DatFileError("Not a regular file: '" + path.string() + "'");
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) raise_file_error(path, errno ? errno : EIO);
  return file;
}

// Reads up to `size` bytes; raises DatFileError on a read error. Returns 0 at the end.
std::size_t read_chunk(std::FILE* file, char* buffer, std::size_t size, const fs::path& path) {
  std::size_t count = std::fread(buffer, 1, size, file);
  if (count < size && std::ferror(file)) raise_file_error(path, errno ? errno : EIO);
  return count;
}

// The lines of a text file without their line ends; "\n", "\r\n" and a lone "\r" all end a line.
class TextLines {
 public:
  explicit TextLines(const fs::path& path) : path_(path), file_(open_file(path)) {}

  // The next line in `line`; false at the end of the file.
  bool next(std::string& line) {
    while (true) {
      std::size_t end = buffer_.find_first_of("\r\n", scanned_);
      if (end != std::string::npos && (buffer_[end] == '\n' || end + 1 < buffer_.size() || eof_)) {
        line.assign(buffer_, position_, end - position_);
        position_ = end + 1;
        if (buffer_[end] == '\r' && position_ < buffer_.size() && buffer_[position_] == '\n') ++position_;
        scanned_ = position_;
        ++line_number_;
        return true;
      }
      // No line end lies before here: a line longer than the buffer is searched once, not
      // again from its start after every read.
      scanned_ = end != std::string::npos ? end : buffer_.size();
      if (eof_) {
        if (position_ >= buffer_.size()) return false;
        line.assign(buffer_, position_);
        position_ = scanned_ = buffer_.size();
        ++line_number_;
        return true;
      }
      fill();
    }
  }

  // The number of the line `next` gave last, from 1; 0 before the first.
  long line_number() const { return line_number_; }

 private:
  void fill() {
    buffer_.erase(0, position_);
    scanned_ -= position_;
    position_ = 0;
    std::size_t old_size = buffer_.size();
    buffer_.resize(old_size + CHUNK_SIZE);
    std::size_t count = read_chunk(file_.get(), buffer_.data() + old_size, CHUNK_SIZE, path_);
    buffer_.resize(old_size + count);
    if (count == 0) eof_ = true;
  }

  fs::path path_;
  File file_;
  std::string buffer_;
  std::size_t position_ = 0;  // where the next line starts
  std::size_t scanned_ = 0;   // where the search for its end goes on
  bool eof_ = false;
  long line_number_ = 0;
};

bool first_line_contains_any(const fs::path& path, const std::vector<std::string_view>& needles) {
  File file = open_file(path);
  std::size_t keep = 0;
  for (auto needle : needles) keep = std::max(keep, needle.size());
  std::string window;
  std::vector<char> buffer(CHUNK_SIZE);
  while (true) {
    std::size_t count = read_chunk(file.get(), buffer.data(), buffer.size(), path);
    if (count == 0) break;
    std::string_view chunk(buffer.data(), count);
    std::size_t line_end = chunk.find('\n');
    // The first line includes its line feed; nothing after it counts.
    window.append(chunk.substr(0, line_end == std::string_view::npos ? count : line_end + 1));
    for (auto needle : needles)
      if (window.find(needle) != std::string::npos) return true;
    if (line_end != std::string_view::npos) break;
    if (window.size() > keep) window.erase(0, window.size() - keep);
  }
  return false;
}

// The offset just past the first occurrence of `needle`, or npos; scans without keeping the file.
std::size_t offset_after(const fs::path& path, std::string_view needle) {
  File file = open_file(path);
  std::string window;
  std::size_t window_start = 0;
  std::vector<char> buffer(CHUNK_SIZE);
  while (true) {
    std::size_t count = read_chunk(file.get(), buffer.data(), buffer.size(), path);
    if (count == 0) return std::string::npos;
    window.append(buffer.data(), count);
    std::size_t found = window.find(needle);
    if (found != std::string::npos) return window_start + found + needle.size();
    std::size_t drop = window.size() - std::min(window.size(), needle.size() - 1);
    window.erase(0, drop);
    window_start += drop;
  }
}

std::string read_prefix(const fs::path& path, std::size_t size) {
  File file = open_file(path);
  std::string text(size, '\0');
  text.resize(read_chunk(file.get(), text.data(), size, path));
  return text;
}

// ---------------------------------------------------------------------------------------------
// libxml2 plumbing

void init_libxml() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

void silent_error(void*, xmlErrorPtr) {}

const char* as_chars(const xmlChar* text) { return reinterpret_cast<const char*>(text); }
const xmlChar* as_xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

bool name_is(const xmlNode* node, std::string_view name) {
  return node->type == XML_ELEMENT_NODE && node->ns == nullptr && name == as_chars(node->name);
}

// The element's text before its first child element (text and CDATA), or empty text.
std::string element_text(const xmlNode* element) {
  std::string text;
  for (const xmlNode* child = element->children; child; child = child->next) {
    if (child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE) break;
    if (child->content) text += as_chars(child->content);
  }
  return text;
}

bool has_text(const xmlNode* element) {
  const xmlNode* child = element->children;
  return child && (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content &&
         child->content[0] != 0;
}

// What references to declared entities may still add to the attribute values of one document:
// each byte they bring in and each reference followed counts one. Without a limit a small file
// of nested or repeated entities would make texts many times its size.
struct ExpansionBudget {
  std::size_t left = 0;
};

constexpr std::size_t EXPANSION_ALLOWANCE = 1'000'000;
constexpr std::size_t EXPANSION_FACTOR = 5;
// As deep as libxml2 lets entities nest in the text it expands itself.
constexpr int MAX_ENTITY_DEPTH = 40;
const char* const EXPANSION_REASON = "entity references expand beyond the permitted limit";

void spend(ExpansionBudget& budget, std::size_t amount) {
  if (amount > budget.left) throw DatReadError(EXPANSION_REASON, 0);
  budget.left -= amount;
}

// Appends the text of an attribute's node list as libxml2's xmlNodeListGetString(…, 1) would:
// texts as they stand, a reference to a declared entity by that entity's own node list, any
// other reference by its content. What comes from inside an entity is paid from `budget`.
void append_value_text(std::string& text, const xmlDoc* doc, const xmlNode* list, ExpansionBudget& budget,
                       int depth) {
  for (const xmlNode* node = list; node; node = node->next) {
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
      if (!node->content) continue;
      const std::size_t size = std::strlen(as_chars(node->content));
      if (depth > 0) spend(budget, size);
      text.append(as_chars(node->content), size);
    } else if (node->type == XML_ENTITY_REF_NODE) {
      spend(budget, 1);
      const xmlEntity* entity = xmlGetDocEntity(doc, node->name);
      if (!entity) {
        if (node->content) text += as_chars(node->content);
        continue;
      }
      // libxml2 marks an entity whose node list it is still building with the address -1.
      const xmlNode* children = entity->children;
      if (!children || children == reinterpret_cast<const xmlNode*>(-1)) continue;
      if (depth + 1 > MAX_ENTITY_DEPTH) throw DatReadError(EXPANSION_REASON, 0);
      append_value_text(text, doc, children, budget, depth + 1);
    }
  }
}

// The attribute's value, with references to declared entities expanded within the budget of
// its document (the streaming reader gives each document one; other documents get the bare
// allowance for each value). Raises DatReadError when the budget runs out.
std::string attribute_value(const xmlAttr* attribute) {
  const xmlNode* value = attribute->children;
  if (!value) return {};
  if (value->next == nullptr && value->type == XML_TEXT_NODE) return value->content ? as_chars(value->content) : "";
  ExpansionBudget own{EXPANSION_ALLOWANCE};
  ExpansionBudget* budget = attribute->doc ? static_cast<ExpansionBudget*>(attribute->doc->_private) : nullptr;
  std::string text;
  append_value_text(text, attribute->doc, value, budget ? *budget : own, 0);
  return text;
}

std::string qualified_name(const xmlAttr* attribute) {
  std::string name = as_chars(attribute->name);
  if (attribute->ns && attribute->ns->prefix) return std::string(as_chars(attribute->ns->prefix)) + ":" + name;
  return name;
}

// Serialises `node` (without what follows it) in ASCII: non-ASCII characters become numeric
// character references. `html` chooses the HTML serialiser, else the XML one.
std::string serialise(xmlDoc* doc, xmlNode* node, bool html) {
  xmlOutputBufferPtr out = xmlAllocOutputBuffer(xmlFindCharEncodingHandler("ASCII"));
  if (!out) return {};
  if (html)
    htmlNodeDumpFormatOutput(out, doc, node, "ASCII", 0);
  else
    xmlNodeDumpOutput(out, doc, node, 0, 0, "ASCII");
  xmlOutputBufferFlush(out);
  xmlBufPtr result = out->conv ? out->conv : out->buffer;
  std::string text(as_chars(xmlBufContent(result)), xmlBufUse(result));
  xmlOutputBufferClose(out);
  return text;
}

void remove_comments_and_pis(xmlNode* node) {
  for (xmlNode* child = node->children; child;) {
    xmlNode* next = child->next;
    if (child->type == XML_COMMENT_NODE || child->type == XML_PI_NODE) {
      xmlUnlinkNode(child);
      xmlFreeNode(child);
    } else if (child->type == XML_ELEMENT_NODE) {
      remove_comments_and_pis(child);
    }
    child = next;
  }
}

void collect_used_namespaces(const xmlNode* element, std::unordered_set<const xmlNs*>& used) {
  if (element->ns) used.insert(element->ns);
  for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next)
    if (attribute->ns) used.insert(attribute->ns);
  for (const xmlNode* child = element->children; child; child = child->next)
    if (child->type == XML_ELEMENT_NODE) collect_used_namespaces(child, used);
}

void drop_unused_declarations(xmlNode* element, const std::unordered_set<const xmlNs*>& used) {
  xmlNs** link = &element->nsDef;
  while (*link) {
    xmlNs* declaration = *link;
    if (used.count(declaration)) {
      link = &declaration->next;
    } else {
      *link = declaration->next;
      declaration->next = nullptr;
      xmlFreeNs(declaration);
    }
  }
  for (xmlNode* child = element->children; child; child = child->next)
    if (child->type == XML_ELEMENT_NODE) drop_unused_declarations(child, used);
}

// The text of a header line, read leniently as one element: the HTML parser makes an element of
// it, which is serialised as HTML and read back with the lenient XML parser. Null when the line
// holds no single element (an end tag alone, plain text, several elements).
XmlDocument header_line_element(std::string_view line) {
  init_libxml();
  std::string_view start = line.substr(std::min(line.size(), line.find_first_not_of(" \t\r\n\f\v")));
  std::string opening(start.substr(0, 9));
  std::transform(opening.begin(), opening.end(), opening.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  // A full HTML document is not an element of the header.
  if (opening.starts_with("<html") || opening.starts_with("<!doctype")) return {};

  htmlParserCtxtPtr context = htmlNewParserCtxt();
  if (!context) return {};
  context->sax->serror = silent_error;
  htmlDocPtr parsed = htmlCtxtReadMemory(context, line.data(), static_cast<int>(line.size()), nullptr, "UTF-8",
                                         HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                                             HTML_PARSE_NOWARNING | HTML_PARSE_COMPACT);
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
  xmlNode* element = nullptr;
  for (xmlNode* child = body->children; child; child = child->next) {
    if (child->type == XML_TEXT_NODE) {
      if (!Text::strip(child->content ? as_chars(child->content) : "").empty()) return {};
    } else if (element || child->type != XML_ELEMENT_NODE) {
      return {};
    } else {
      element = child;
    }
  }
  if (!element) return {};
  return define_xml_parser().parse(serialise(html.get(), element, true));
}

// ---------------------------------------------------------------------------------------------
// Namespaces of kept attributes and children
//
// A title's kept attributes and unrecognised children are written out apart from the elements
// that declared their prefixes. What they use is declared again on the written title, unless the
// datafile start tag, which is written as read, binds the prefix the same way. A prefix that the
// input bound to nothing (libxml2 then keeps the name whole, "p:id", in no namespace) can be
// declared by no output, so what carries one is not kept.

// True for an element or attribute name whose prefix is bound to no namespace.
bool unbound_prefix(const xmlChar* name, const xmlNs* ns) { return ns == nullptr && xmlStrchr(name, ':') != nullptr; }

// Prefixes that the text around an element binds although its own document does not.
using OuterPrefixes = std::set<std::string, std::less<>>;

// True for an element or attribute name whose prefix is bound to no namespace, in the element's
// document or by `outer`.
bool unbound_prefix(const xmlChar* name, const xmlNs* ns, const OuterPrefixes& outer) {
  if (!unbound_prefix(name, ns)) return false;
  const std::string_view text = as_chars(name);
  return !outer.count(text.substr(0, text.find(':')));
}

// Removes the attributes and elements with an unbound prefix (see above) from the subtree of
// `element`.
void drop_unbound_prefixes(xmlNode* element, const OuterPrefixes& outer = {}) {
  for (xmlAttr* attribute = element->properties; attribute;) {
    xmlAttr* next = attribute->next;
    if (unbound_prefix(attribute->name, attribute->ns, outer)) xmlRemoveProp(attribute);
    attribute = next;
  }
  for (xmlNode* child = element->children; child;) {
    xmlNode* next = child->next;
    if (child->type == XML_ELEMENT_NODE) {
      if (unbound_prefix(child->name, child->ns, outer)) {
        xmlUnlinkNode(child);
        xmlFreeNode(child);
      } else {
        drop_unbound_prefixes(child, outer);
      }
    }
    child = next;
  }
}

// Adds `ns` to `used` unless it is there or is the xml namespace, which needs no declaration.
void add_used(std::vector<const xmlNs*>& used, const xmlNs* ns) {
  if (!ns || (ns->prefix && xmlStrEqual(ns->prefix, as_xml("xml")))) return;
  if (std::find(used.begin(), used.end(), ns) == used.end()) used.push_back(ns);
}

// Notes the namespaces that the subtree of `element` declares and, first use first, those it uses.
void note_namespaces(const xmlNode* element, std::unordered_set<const xmlNs*>& declared,
                     std::vector<const xmlNs*>& met) {
  for (const xmlNs* declaration = element->nsDef; declaration; declaration = declaration->next)
    declared.insert(declaration);
  add_used(met, element->ns);
  for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next)
    add_used(met, attribute->ns);
  for (const xmlNode* child = element->children; child; child = child->next)
    if (child->type == XML_ELEMENT_NODE) note_namespaces(child, declared, met);
}

// Adds to `used`, first use first, the namespaces of the subtree of `element` that no element
// of the subtree declares.
void add_outside_namespaces(const xmlNode* element, std::vector<const xmlNs*>& used) {
  std::unordered_set<const xmlNs*> declared;
  std::vector<const xmlNs*> met;
  note_namespaces(element, declared, met);
  for (const xmlNs* ns : met)
    if (!declared.count(ns)) add_used(used, ns);
}

// True when the start tag of `root`, the document's root element, is the datafile tag that the
// writer copies, and it binds the prefix of `ns` to the same namespace.
bool bound_by_datafile_tag(const xmlNode* root, const xmlNs* ns) {
  if (!root || !name_is(root, "datafile")) return false;
  for (const xmlNs* declaration = root->nsDef; declaration; declaration = declaration->next) {
    if (xmlStrEqual(declaration->prefix, ns->prefix)) return xmlStrEqual(declaration->href, ns->href);
  }
  return false;
}

// Puts before the title's other attributes a declaration of each namespace of `used` that the
// written title needs and the datafile tag does not give: `title_element` is the title's node.
void declare_used_namespaces(TagAttribs& attributes, const std::vector<const xmlNs*>& used,
                             const xmlNode* title_element) {
  const xmlNode* root = title_element;
  while (root->parent && root->parent->type == XML_ELEMENT_NODE) root = root->parent;
  TagAttribs declarations;
  for (const xmlNs* ns : used) {
    if (bound_by_datafile_tag(root, ns)) continue;
    const std::string key = ns->prefix ? "xmlns:" + std::string(as_chars(ns->prefix)) : std::string("xmlns");
    declarations.emplace_back(key, ns->href ? as_chars(ns->href) : "");
  }
  if (declarations.empty()) return;
  attributes.insert(attributes.begin(), std::make_move_iterator(declarations.begin()),
                    std::make_move_iterator(declarations.end()));
}

// ---------------------------------------------------------------------------------------------
// Text that XML cannot hold

const char* const CLEANED_TEXT =
    " held characters that XML files can't hold. Bytes that aren't UTF-8 were replaced with \"\xEF\xBF\xBD\", "
    "and control characters were removed";

void warn_cleaned_header() { eprint("• The header of the input DAT" + std::string(CLEANED_TEXT) + ".", "warning"); }

// ---------------------------------------------------------------------------------------------
// Header fields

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

// Reads the fields and directives of the header lines; `datafile_tag` is the datafile start tag
// that is written above the directives.
void read_logiqx_header_fields(Dat& dat, const std::string& datafile_tag) {
  std::optional<OuterPrefixes> outer;  // worked out at the first directive
  for (const std::string& line : dat.original_header) {
    XmlDocument document = header_line_element(Text::strip(line));
    if (!document) continue;
    xmlNode* element = xmlDocGetRootElement(document.get());
    std::string_view name = as_chars(element->name);
    if (is_dat_manager_directive(name)) {
      clean_namespaces(element);
      // The line is read alone: only the datafile tag's prefixes are bound where it is written.
      if (!outer) outer = declared_prefixes(datafile_tag);
      drop_unbound_prefixes(element, *outer);
      dat.dat_manager_directives.push_back(serialise(document.get(), element, true));
    } else if (std::string* field = header_field(dat, name); field && element->ns == nullptr) {
      *field = has_text(element) ? element_text(element) : "Unknown";
    }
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
  return text;
}

// The datafile element's start tag as the file has it: from "<datafile" to its closing ">",
// across lines and past any ">" inside quotes, without whatever shares its lines (an XML
// declaration before it, the header after it). Empty when the file has none.
std::string read_datafile_tag(const fs::path& dat_file) {
  // A start tag longer than this is no start tag of a DAT.
  constexpr std::size_t LONGEST_TAG = 64 * 1024;
  TextLines lines(dat_file);
  std::string line;
  std::string tag;
  char quote = 0;
  while (lines.next(line)) {
    std::size_t i = 0;
    if (tag.empty()) {
      i = line.find("<datafile");
      if (i == std::string::npos) continue;
    } else {
      tag += '\n';
    }
    for (; i < line.size(); ++i) {
      const char c = line[i];
      tag += c;
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        Text::clean_xml_in_place(tag);
        return well_formed_datafile_tag(tag);
      }
    }
    if (tag.size() > LONGEST_TAG) break;
  }
  return {};
}

// The CLRMamePro header: the lines after "clrmamepro (" up to the first one that is exactly ")".
// The fields count only when the header closes.
void read_clrmamepro_header(const fs::path& dat_file, Dat& dat) {
  TextLines lines(dat_file);
  std::string line;
  if (!lines.next(line) || !Text::strip(line).starts_with("clrmamepro (")) return;
  Dat read = dat;
  bool cleaned = false;
  while (lines.next(line)) {
    cleaned = Text::clean_xml_in_place(line) || cleaned;
    const std::string entry = Text::strip(line);
    if (entry == ")") {
      dat = std::move(read);
      if (cleaned) warn_cleaned_header();
      return;
    }
    auto take = [&](std::string_view key, std::string& field) {
      if (!entry.starts_with(key)) return false;
      field = replace_quotes(std::string_view(entry).substr(key.size()));
      return true;
    };
    take("author ", read.author) || take("category ", read.clrmamepro_category) ||
        take("description ", read.description) || take("name ", read.name) || take("version ", read.version);
  }
}

// True when `text` is, as a whole and case-sensitively, one of the reserved file names.
bool is_reserved_filename(const std::string& text, const std::vector<Pattern>& reserved) {
  return std::any_of(reserved.begin(), reserved.end(), [&](const Pattern& name) { return name.full_match(text); });
}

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

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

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
// Streaming Logiqx reader

// Why the parser stopped, as a clause for the message, and the line it stopped at.
struct ReadStop {
  std::string reason;
  long line = 0;
};

struct StreamState {
  xmlParserCtxtPtr parser = nullptr;  // the document's parser (an entity's text has one of its own)
  const std::vector<std::string>* tag_names = nullptr;
  const std::function<void(xmlNode*)>* func = nullptr;
  std::exception_ptr error;
  ExpansionBudget budget;
  int depth = 0;             // elements open
  bool root_closed = false;  // the root element has ended
  std::optional<ReadStop> limit;       // the first limit of the parser that was reached
  std::optional<ReadStop> last_error;  // the parser's last message
  bool entities_refused = false;       // libxml2 found entity references that expand too far
                                       // (the reading stops at once)
  XmlStreamCleaner cleaner;
  bool* element_cleaned = nullptr;
  bool handed_over = false;  // the plain title reader left the file to the tree reader
};

// True for a child of the document's root element, such as the header.
bool is_top_level(const xmlNode* node) {
  return node->parent && node->parent->parent && node->parent->parent->type == XML_DOCUMENT_NODE;
}

const char* const HUGE_TEXT_REASON = "a text is longer than 10,000,000 bytes";
const char* const CUT_SHORT_REASON = "the file ends before its root element is closed";

// The plain cause of a libxml2 message that stops the parser, or empty text for other messages.
std::string limit_reason(const xmlError& error) {
  const std::string_view message = error.message ? error.message : "";
  if (error.code == XML_ERR_ENTITY_LOOP) return EXPANSION_REASON;
  if (message.find("Excessive depth") != std::string_view::npos)
    return "elements are nested more than " + std::to_string(xmlParserMaxDepth) + " levels deep";
  if (message.find("huge text node") != std::string_view::npos) return HUGE_TEXT_REASON;
  if (message.find("AttValue length too long") != std::string_view::npos)
    return "an attribute value is longer than 10,000,000 bytes";
  if (message.find("Huge input lookup") != std::string_view::npos)
    return "a piece of markup is longer than 10,000,000 bytes";
  if (error.code == XML_ERR_NAME_TOO_LONG || message.find("Name too long") != std::string_view::npos)
    return "a name is longer than 50,000 bytes";
  return {};
}

// Keeps what the parser says about stopping; prints nothing.
void stream_error(void* context, xmlErrorPtr error) {
  if (!error) return;
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  auto* state = parser ? static_cast<StreamState*>(parser->_private) : nullptr;
  if (!state) return;
  // An entity's text is parsed on its own, and its lines count from 1; the reference stands
  // where the document's parser is.
  const long line = parser != state->parser && state->parser ? xmlSAX2GetLineNumber(state->parser) : error->line;
  if (std::string reason = limit_reason(*error); !reason.empty()) {
    if (!state->limit) state->limit = ReadStop{std::move(reason), line};
    if (error->code == XML_ERR_ENTITY_LOOP) state->entities_refused = true;
    return;
  }
  std::string message = error->message ? Text::strip(error->message) : std::string();
  if (!message.empty()) state->last_error = ReadStop{"the XML reader reports \"" + message + "\"", line};
}

bool is_reported(const xmlNode* node, const StreamState& state) {
  if (node->type != XML_ELEMENT_NODE || node->ns != nullptr) return false;
  std::string_view name = as_chars(node->name);
  return std::find(state.tag_names->begin(), state.tag_names->end(), name) != state.tag_names->end();
}

// Clears the reported element and frees everything before it and before each ancestor. The DTD
// stays: entity declarations that later text refers to live there.
void release_before(xmlNode* element) {
  xmlFreeNodeList(element->children);
  element->children = element->last = nullptr;
  xmlFreePropList(element->properties);
  element->properties = nullptr;
  for (xmlNode* node = element; node && node->type == XML_ELEMENT_NODE; node = node->parent) {
    while (node->prev && node->prev->type != XML_DTD_NODE) {
      xmlNode* previous = node->prev;
      xmlUnlinkNode(previous);
      xmlFreeNode(previous);
    }
  }
}

// After a recoverable error libxml2 stops passing entity references on to text; marking the
// document well-formed again in these callbacks keeps them.
void stream_characters(void* context, const xmlChar* text, int length) {
  static_cast<xmlParserCtxtPtr>(context)->wellFormed = 1;
  xmlSAX2Characters(context, text, length);
}

// The document gets the budget of its attribute values.
void stream_start_document(void* context) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  xmlSAX2StartDocument(context);
  if (auto* state = static_cast<StreamState*>(parser->_private); state && parser->myDoc)
    parser->myDoc->_private = &state->budget;
}

void stream_start_element(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                          int nb_namespaces, const xmlChar** namespaces, int nb_attributes, int nb_defaulted,
                          const xmlChar** attributes) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  if (auto* state = static_cast<StreamState*>(parser->_private)) ++state->depth;
  xmlSAX2StartElementNs(context, localname, prefix, uri, nb_namespaces, namespaces, nb_attributes, nb_defaulted,
                        attributes);
}

void stream_end_element(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  parser->wellFormed = 1;
  xmlNode* node = parser->node;
  xmlSAX2EndElementNs(context, localname, prefix, uri);
  auto* state = static_cast<StreamState*>(parser->_private);
  if (--state->depth == 0) state->root_closed = true;
  if (state->entities_refused && !state->error) {
    // Titles read past this point could lack what the refused entities held.
    xmlStopParser(parser);
    return;
  }
  if (!node || state->error) return;
  if (!is_reported(node, *state)) {
    // What was cleaned outside every title (in the header, say) belongs to none of them.
    if (is_top_level(node)) state->cleaner.take_changes_before(static_cast<std::size_t>(xmlByteConsumed(parser)));
    return;
  }
  const bool cleaned = state->cleaner.take_changes_before(static_cast<std::size_t>(xmlByteConsumed(parser)));
  if (state->element_cleaned) *state->element_cleaned = cleaned;
  try {
    (*state->func)(node);
  } catch (const DatReadError& error) {
    // A title's own reading knows no line: it stopped at the title's end tag.
    state->error =
        std::make_exception_ptr(DatReadError(error.reason, error.line > 0 ? error.line : xmlSAX2GetLineNumber(parser)));
    xmlStopParser(parser);
    return;
  } catch (...) {
    state->error = std::current_exception();
    xmlStopParser(parser);
    return;
  }
  release_before(node);
}

struct PushParserFree {
  void operator()(xmlParserCtxt* parser) const {
    if (parser->myDoc) xmlFreeDoc(parser->myDoc);
    parser->myDoc = nullptr;
    xmlFreeParserCtxt(parser);
  }
};

// ---------------------------------------------------------------------------------------------
// Logiqx titles

const std::array<std::string_view, 5> SKIPPED_TITLE_ATTRIBUTES = {"name", "romof", "cloneof", "cloneofid",
                                                                  "retroachievements"};
const std::array<std::string_view, 6> KNOWN_TITLE_CHILDREN = {"category", "description", "disk",
                                                              "name",     "release",     "rom"};

template <std::size_t N>
bool one_of(std::string_view name, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// An unrecognised child element as ASCII XML text, through the HTML serialiser and the lenient
// parser; empty when no element comes back. The namespaces it takes from outside are added to
// `used`. Parts with an unbound prefix are taken out of `child` first.
std::string unrecognized_child_text(xmlNode* child, std::vector<const xmlNs*>& used) {
  if (unbound_prefix(child->name, child->ns)) return {};
  drop_unbound_prefixes(child);
  XmlDocument document = define_xml_parser().parse(serialise(child->doc, child, true));
  if (!document) return {};
  xmlNode* element = clean_namespaces(xmlDocGetRootElement(document.get()));
  std::string text = serialise(document.get(), element, false);
  if (!text.empty()) add_outside_namespaces(child, used);
  return text;
}

// The title of one Logiqx title element; nothing when it has no name or no usable file.
std::optional<TitleData> read_logiqx_title(xmlNode* element) {
  TitleData title;
  std::vector<const xmlNs*> used;  // namespaces of what is kept
  for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
    std::string_view name = as_chars(attribute->name);
    if (attribute->ns == nullptr && name == "name") {
      title.name = attribute_value(attribute);
    } else if (unbound_prefix(attribute->name, attribute->ns)) {
      continue;
    } else if (attribute->ns != nullptr || !one_of(name, SKIPPED_TITLE_ATTRIBUTES)) {
      title.tag_attribs.emplace_back(qualified_name(attribute), attribute_value(attribute));
      add_used(used, attribute->ns);
    }
  }
  if (title.name.empty()) return std::nullopt;
  title.tag_name = as_chars(element->name);

  bool have_description = false;
  for (xmlNode* child = element->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    std::string_view name = as_chars(child->name);
    if (child->ns != nullptr || !one_of(name, KNOWN_TITLE_CHILDREN)) {
      std::string text = unrecognized_child_text(child, used);
      if (!text.empty()) title.unrecognized_children.push_back(std::move(text));
    } else if (name == "description") {
      if (!have_description) title.description = element_text(child);
      have_description = true;
    } else if (name == "category") {
      // An empty category names nothing; it is not kept.
      if (std::string text = element_text(child); !text.empty()) title.categories.insert(std::move(text));
    } else if (name == "rom" || name == "disk") {
      FileDetails file = get_logiqx_file_details(child, name);
      bool has_digest = !file.crc.empty() || !file.md5.empty() || !file.sha1.empty() || !file.sha256.empty();
      if (!file.name.empty() && has_digest) title.files.push_back(std::move(file));
    }
  }
  if (title.files.empty()) return std::nullopt;
  declare_used_namespaces(title.tag_attribs, used, element);
  return title;
}

// ---------------------------------------------------------------------------------------------
// CLRMamePro titles

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// One token of a CLRMamePro line: a bare word or a quoted text (without its quotes), and
// whether white space follows it.
struct Token {
  std::string_view text;
  bool quoted = false;
  bool space_after = false;
};

// Splits a line into bare words and quoted texts. A quoted text ends at the first '"' that is
// followed by white space or the end of the line, so quotes inside a name survive.
std::vector<Token> tokenize(std::string_view line) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    if (is_space(line[i])) {
      ++i;
      continue;
    }
    Token token;
    std::size_t end;
    if (line[i] == '"') {
      std::size_t close = i + 1;
      while (close < line.size() && !(line[close] == '"' && (close + 1 == line.size() || is_space(line[close + 1]))))
        ++close;
      token.quoted = true;
      token.text = line.substr(i + 1, close - i - 1);
      end = std::min(close + 1, line.size());
    } else {
      end = i;
      while (end < line.size() && !is_space(line[end])) ++end;
      token.text = line.substr(i, end - i);
    }
    token.space_after = end < line.size() && is_space(line[end]);
    tokens.push_back(token);
    i = end;
  }
  return tokens;
}

// The value after the first bare `key` word of a file line; a value must be followed by white
// space, as the closing " )" of a well-formed line provides.
std::string token_value(const std::vector<Token>& tokens, std::string_view key) {
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].quoted || tokens[i].text != key) continue;
    const Token& value = tokens[i + 1];
    if (!value.space_after) return {};
    return value.quoted ? std::string(value.text) : replace_quotes(value.text);
  }
  return {};
}

FileDetails clrmamepro_file(std::string_view line, std::string_view type) {
  std::vector<Token> tokens = tokenize(line);
  FileDetails file;
  file.name = token_value(tokens, "name");
  file.size = token_value(tokens, "size");
  file.crc = token_value(tokens, "crc");
  file.md5 = token_value(tokens, "md5");
  file.sha1 = token_value(tokens, "sha1");
  file.sha256 = token_value(tokens, "sha256");
  file.type = type;
  return file;
}

// The title of one CLRMamePro block; nothing when it has no name or no file with a name.
std::optional<TitleData> read_clrmamepro_block(const std::vector<std::string>& block, const std::string& category) {
  TitleData title;
  if (!category.empty()) title.categories.insert(category);
  for (std::size_t i = 1; i + 1 < block.size(); ++i) {
    std::string_view line = block[i];
    if (line.starts_with("name ")) {
      title.name = replace_quotes(line.substr(5));
    } else if (line.starts_with("description ")) {
      title.description = replace_quotes(line.substr(12));
    } else if (line.starts_with("rom ") || line.starts_with("disk ")) {
      // A file without a name is no file, as in a Logiqx DAT; unlike there, it needs no digest.
      FileDetails file = clrmamepro_file(line, line.starts_with("rom ") ? "rom" : "disk");
      if (!file.name.empty()) title.files.push_back(std::move(file));
    }
  }
  if (title.name.empty() || title.files.empty()) return std::nullopt;
  return title;
}

bool opens_title_block(std::string_view line) { return line.starts_with("game (") || line.starts_with("set ("); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public operations

DatReadError::DatReadError(const std::string& reason, long line)
    : std::runtime_error(line > 0 ? "reading stopped at line " + std::to_string(line) + ", where " + reason
                                  : "reading stopped where " + reason),
      reason(reason),
      line(line) {}

bool is_special_file(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  return !error && fs::exists(status) && !fs::is_regular_file(status);
}

void warn_cleaned_titles(const std::vector<std::string>& titles, std::string_view where) {
  // A DAT of nothing but bad bytes must not bury the console.
  constexpr std::size_t LISTED = 100;
  if (titles.empty()) return;
  eprint("• These titles " + std::string(where) + CLEANED_TEXT + ":\n", "warning");
  for (std::size_t n = 0; n < titles.size() && n < LISTED; ++n) {
    eprint("  • " + Text::printable(titles[n]), PrintOptions{.wrap = false, .level = "warning"});
  }
  if (titles.size() > LISTED) {
    eprint("  • ... and " + std::to_string(titles.size() - LISTED) + " more titles",
           PrintOptions{.wrap = false, .level = "warning"});
  }
  eprint(Font::end, PrintOptions{.wrap = false});
}

std::string replace_quotes(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"' &&
      text.find('\n') == std::string_view::npos)
    return std::string(text.substr(1, text.size() - 2));
  return std::string(text);
}

XmlParser define_xml_parser() {
  return XmlParser(XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NSCLEAN | XML_PARSE_NOCDATA |
                   XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC);
}

namespace {

// One parser context per thread, reused across documents: a DAT can hold hundreds of thousands
// of unrecognised child elements, and a fresh context for each costs more than the parse. It is
// renewed now and then, because its dictionary keeps every short text it has seen.
class ReusedParserContext {
 public:
  ~ReusedParserContext() { release(); }

  xmlParserCtxtPtr get() {
    if (context_ && uses_ >= RENEW_AFTER) release();
    if (!context_) {
      context_ = xmlNewParserCtxt();
      if (!context_) return nullptr;
      context_->sax->serror = silent_error;
      context_->sax->comment = nullptr;
      context_->sax->processingInstruction = nullptr;
    }
    ++uses_;
    return context_;
  }

 private:
  static constexpr int RENEW_AFTER = 2000;

  void release() {
    if (context_) xmlFreeParserCtxt(context_);
    context_ = nullptr;
    uses_ = 0;
  }

  xmlParserCtxtPtr context_ = nullptr;
  int uses_ = 0;
};

}  // namespace

XmlDocument XmlParser::parse(std::string_view text) const {
  init_libxml();
  thread_local ReusedParserContext reused;
  xmlParserCtxtPtr context = reused.get();
  if (!context) return {};
  // Without a byte-order mark or a declaration the input is read as UTF-8; the texts given here
  // carry neither, and any declaration they hold is ignored.
  XmlDocument document(xmlCtxtReadMemory(context, text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                         options_ | XML_PARSE_IGNORE_ENC));
  if (!document || !xmlDocGetRootElement(document.get())) return {};
  remove_comments_and_pis(xmlDocGetRootElement(document.get()));
  // A known document encoding makes the serialiser write every non-ASCII character, in text and
  // in attributes alike, as a decimal character reference.
  if (!document->encoding) document->encoding = xmlStrdup(as_xml("UTF-8"));
  return document;
}

xmlNode* clean_namespaces(xmlNode* element) {
  if (!element) return element;
  for (xmlAttr* attribute = element->properties; attribute;) {
    xmlAttr* next = attribute->next;
    if (attribute->ns) xmlRemoveProp(attribute);
    attribute = next;
  }
  std::unordered_set<const xmlNs*> used;
  collect_used_namespaces(element, used);
  drop_unused_declarations(element, used);
  return element;
}

bool is_well_formed_xml(std::string_view text) {
  init_libxml();
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  if (!context) throw std::bad_alloc();
  context->sax->serror = silent_error;
  XmlDocument document(xmlCtxtReadMemory(context, text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  const bool well_formed = document && context->wellFormed && context->nsWellFormed;
  xmlFreeParserCtxt(context);
  return well_formed;
}

std::vector<std::string> get_logiqx_header(const fs::path& dat_file) {
  static const std::vector<std::string_view> LOGIQX_MARKS = {"<?xml version", "<!DOCTYPE datafile",
                                                             "<datafile>\""};
  if (!first_line_contains_any(dat_file, LOGIQX_MARKS)) return {};
  std::size_t end = offset_after(dat_file, "</header>");
  if (end == std::string::npos) return {};
  std::string text = read_prefix(dat_file, end);
  if (Text::clean_xml_in_place(text)) warn_cleaned_header();

  // From the white space before "<header" to the white space before "</header": where the
  // expressions \s*?<header and \n*\s*?</header would first match, found without running them,
  // which a long run of white space would make take time that grows with its square.
  const std::size_t header_start = text.find("<header");
  const std::size_t header_end = text.find("</header");
  if (header_start != std::string::npos && header_end != std::string::npos) {
    const std::size_t start = space_run_start(text, header_start);
    const std::size_t end = space_run_start(text, header_end);
    text = start <= end ? text.substr(start, end - start) : std::string();
  }

  std::vector<std::string> lines;
  for (std::string piece : Text::split(text, "\n")) {
    std::replace(piece.begin(), piece.end(), '\r', '\n');
    if (piece.find('\n') == std::string::npos) piece += '\n';
    if (Text::strip(piece).empty()) continue;
    lines.push_back(std::move(piece));
  }
  if (!lines.empty()) lines.back().pop_back();

  auto header_line = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& line) { return contains(line, "<header>"); });
  if (header_line == lines.end()) return {};
  return std::vector<std::string>(header_line + 1, lines.end());
}

Dat get_dat_header(const fs::path& dat_file, Dat input_dat, const Config& config, const UserInput* gui_input) {
  std::string first_line;
  {
    TextLines lines(dat_file);
    lines.next(first_line);
  }
  if (Text::strip(first_line) == "clrmamepro (") {
    input_dat.is_clrmamepro = true;
    if (!gui_input)
      eprint("• Checking DAT file format... file is a CLRMAMEPro DAT file.", {.overwrite = true});
    read_clrmamepro_header(dat_file, input_dat);
  } else {
    input_dat.original_header = get_logiqx_header(dat_file);
    if (input_dat.original_header.empty()) {
      input_dat.end = true;
      return input_dat;
    }
    input_dat.datafile_tag = read_datafile_tag(dat_file);
    read_logiqx_header_fields(input_dat, input_dat.datafile_tag.empty() ? "<datafile>" : input_dat.datafile_tag);
  }
  finish_header(input_dat, config);
  return input_dat;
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

FileDetails get_logiqx_file_details(const xmlNode* child, std::string_view file_type) {
  FileDetails file;
  file.type = file_type;
  for (const xmlAttr* attribute = child->properties; attribute; attribute = attribute->next) {
    if (attribute->ns != nullptr) continue;
    std::string_view name = as_chars(attribute->name);
    if (name == "type") continue;
    if (std::string* field = file.field(name)) *field = attribute_value(attribute);
  }
  return file;
}

namespace {

using PushParser = std::unique_ptr<xmlParserCtxt, PushParserFree>;

// libxml2's SAX2 handlers, to which a reader gives its own callbacks.
xmlSAXHandler sax2_handler() {
  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof(sax));
  xmlSAXVersion(&sax, 2);
  return sax;
}

// A push parser for `file` with the options of fast_xml_iter, calling `sax` with `state`.
PushParser make_push_parser(const fs::path& file, xmlSAXHandler& sax, StreamState& state) {
  init_libxml();
  sax.startDocument = stream_start_document;
  sax.comment = nullptr;
  sax.processingInstruction = nullptr;
  sax.serror = stream_error;
  sax.warning = nullptr;
  sax.error = nullptr;
  sax.fatalError = nullptr;
  std::error_code size_error;
  const std::uintmax_t file_size = fs::file_size(file, size_error);
  state.budget.left = EXPANSION_ALLOWANCE + EXPANSION_FACTOR * static_cast<std::size_t>(size_error ? 0 : file_size);
  PushParser parser(xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, file.c_str()));
  if (!parser) throw std::bad_alloc();
  parser->_private = &state;
  state.parser = parser.get();
  xmlCtxtUseOptions(parser.get(), XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOCDATA |
                                      XML_PARSE_IGNORE_ENC | XML_PARSE_COMPACT | XML_PARSE_NOERROR |
                                      XML_PARSE_NOWARNING);
  return parser;
}

// Feeds `file` through the cleaner of `state` to `parser`, then raises as fast_xml_iter says.
// Returns early, raising nothing, when the plain title reader hands the file over.
void push_file(const fs::path& file, xmlParserCtxtPtr parser, StreamState& state) {
  File input = open_file(file);
  std::vector<char> buffer(CHUNK_SIZE);
  while (true) {
    std::size_t count = read_chunk(input.get(), buffer.data(), buffer.size(), file);
    const std::string_view clean = state.cleaner.feed(std::string_view(buffer.data(), count), count == 0);
    if (!clean.empty()) xmlParseChunk(parser, clean.data(), static_cast<int>(clean.size()), 0);
    if (count == 0 || state.error || state.entities_refused || state.handed_over || parser->instate == XML_PARSER_EOF)
      break;
  }
  if (state.handed_over) return;
  if (!state.error && !state.entities_refused && parser->instate != XML_PARSER_EOF)
    xmlParseChunk(parser, nullptr, 0, 1);
  // Text that the parser holds back until the input ends can still make the reader hand over.
  if (state.handed_over) return;
  if (state.error) std::rethrow_exception(state.error);
  // A limit reached loses at least the title it stood in, even where the parser reads on. With
  // recovery on, the parser stops early only at a limit or a fatal fault (it then turns off its
  // callbacks); what comes after the root element is not a title, so a stop there loses none.
  const bool halted = parser->disableSAX != 0 && !state.root_closed;
  if (state.limit || halted) {
    ReadStop stop = state.limit ? *state.limit
                    : state.last_error ? *state.last_error
                                       : ReadStop{"the XML reader stops", xmlSAX2GetLineNumber(parser)};
    throw DatReadError(stop.reason, stop.line);
  }
  // A file cut short reads, with recovery on, as a DAT of fewer titles: only the root element
  // that never closes tells it from a whole one.
  if (!state.root_closed) throw DatReadError(CUT_SHORT_REASON, xmlSAX2GetLineNumber(parser));
}

// ---------------------------------------------------------------------------------------------
// Plain Logiqx title reader
//
// Fills each title straight from the parser's events, building a tree only for the children it
// does not know; reads as the tree reader (read_tree_titles) does. It reads what real DATs hold;
// on anything else (a title inside a title, text or an entity reference directly in a title, a
// value that refers to an entity, attribute declarations in the document type, xml:id, entity
// text parsed with the document's callbacks, a parser that pops its node stack by itself) it
// hands the file over: the tree reader reads it again and skips the titles already delivered.

// Where an element lies in the title being read.
enum class TitlePart {
  title,          // the title element
  text_child,     // a description or category: its text is read
  file_child,     // a rom or disk: read from its start tag
  ignored,        // a known child that is not read, or an element inside a known child
  unknown_child,  // an unrecognised child or an element inside one, built as a tree
};

// Nodes shown to libxml2 where the plain reader builds none. libxml2 tells a run of blanks from
// text by the node being built and its first and last children, and text resets the parser's
// well-formedness flag, on which later entity references depend; the stand-ins give that node the
// shape it has in the tree: a description or category with a text child once text has come, a
// title with an element child once a child has started.
class StandIns {
 public:
  StandIns() = default;
  StandIns(const StandIns&) = delete;
  StandIns& operator=(const StandIns&) = delete;
  ~StandIns() {
    for (xmlNode* node : {text_, child_, description_, category_}) {
      if (!node) continue;
      xmlUnlinkNode(node);
      xmlFreeNode(node);
    }
  }

  // Makes the stand-ins in `doc` unless they are made.
  void make(xmlDoc* doc) {
    if (description_) return;
    description_ = xmlNewDocNode(doc, nullptr, as_xml("description"), nullptr);
    category_ = xmlNewDocNode(doc, nullptr, as_xml("category"), nullptr);
    child_ = xmlNewDocNode(doc, nullptr, as_xml("child"), nullptr);
    text_ = xmlNewDocText(doc, as_xml(""));
    if (!description_ || !category_ || !child_ || !text_) throw std::bad_alloc();
  }
  // The element that stands for a description or category (`name`).
  xmlNode* text_element(std::string_view name) const { return name == "description" ? description_ : category_; }
  // Gives a text element its text child, unless it has one.
  void show_text(xmlNode* element) {
    if (!element->children) xmlAddChild(element, text_);
  }
  void hide_text() { xmlUnlinkNode(text_); }
  // Gives a title's node an element child, unless it has a child.
  void show_child(xmlNode* title) {
    if (!title->children) xmlAddChild(title, child_);
  }
  void hide_child() { xmlUnlinkNode(child_); }

 private:
  xmlNode* description_ = nullptr;
  xmlNode* category_ = nullptr;
  xmlNode* child_ = nullptr;
  xmlNode* text_ = nullptr;
};

struct PlainState : StreamState {
  const TitleSink* sink = nullptr;
  std::vector<std::string>* cleaned = nullptr;  // names of delivered titles that held cleaned bytes
  std::size_t delivered = 0;
  StandIns* stand_ins = nullptr;
  int node_depth = 0;  // the parser's node stack as the reader left it
  // The open elements of the title being read, the title first, each with the length of the text
  // node that ends it in the tree (0 when its last child is no text).
  struct Open {
    TitlePart part;
    std::size_t text = 0;
  };
  std::vector<Open> open;
  TitleData title;
  std::vector<const xmlNs*> namespaces;  // the namespaces that what is kept of the title uses
  bool have_description = false;
  bool title_is_root = false;    // the title is the document's root element
  bool text_open = false;        // the text child has had no element or reference yet
  std::string* text = nullptr;   // where the text child's text goes; null when it is not read
  std::string category;
};

PlainState& plain_state(xmlParserCtxtPtr parser) {
  return static_cast<PlainState&>(*static_cast<StreamState*>(parser->_private));
}

void hand_over(xmlParserCtxtPtr parser, PlainState& state) {
  state.handed_over = true;
  // An entity's text has a parser of its own, and the document's parser reads on after it; the
  // document's parser stops at its next event.
  if (parser == state.parser) xmlStopParser(parser);
}

// True when the reader does not read the event: a callback failed, the file was handed over, or
// the event comes from another parser or after the parser popped its node stack by itself (the
// file is then handed over).
bool passes_over(xmlParserCtxtPtr parser, PlainState& state) {
  if (state.error) return true;
  if (!state.handed_over && parser == state.parser && parser->nodeNr == state.node_depth) return false;
  hand_over(parser, state);
  return true;
}

bool in_tag_names(const std::vector<std::string>& names, const xmlChar* prefix, const xmlChar* localname) {
  // An element with an undeclared prefix is named "prefix:name" in the tree.
  const std::string qualified = prefix ? std::string(as_chars(prefix)) + ":" + as_chars(localname) : std::string();
  const std::string_view name = prefix ? std::string_view(qualified) : std::string_view(as_chars(localname));
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The fields of attribute `i` as libxml2 hands them to startElementNs: name, prefix, URI, value,
// end of value.
const xmlChar** attribute_fields(const xmlChar** attributes, int i) { return attributes + 5 * i; }

// True when an element the reader builds no node for has attributes that would read differently
// in the tree: a value that refers to an entity, or an xml:id, which the tree registers. libxml2
// hands over a value in place when it needed no rewriting, else a copy (ending in a zero byte)
// where "&#38;" stands for '&' and "&name;" for a reference.
bool attributes_need_tree(int count, const xmlChar** attributes) {
  for (int i = 0; i < count; ++i) {
    const xmlChar** attribute = attribute_fields(attributes, i);
    if (attribute[1] && xmlStrEqual(attribute[1], as_xml("xml")) && xmlStrEqual(attribute[0], as_xml("id")))
      return true;
    if (*attribute[4] != 0) continue;
    const std::string_view value(as_chars(attribute[3]), static_cast<std::size_t>(attribute[4] - attribute[3]));
    for (std::size_t at = value.find('&'); at != std::string_view::npos; at = value.find('&', at + 1))
      if (value.substr(at, 5) != "&#38;") return true;
  }
  return false;
}

// The value of an attribute that attributes_need_tree has passed, as the tree gives it.
std::string plain_value(xmlDoc* doc, const xmlChar** attribute) {
  const xmlChar* value = attribute[3];
  const xmlChar* end = attribute[4];
  const std::string_view text(as_chars(value), static_cast<std::size_t>(end - value));
  if (*end != 0 || text.find('&') == std::string_view::npos) return std::string(text);
  xmlNode* list = xmlStringLenGetNodeList(doc, value, static_cast<int>(end - value));
  std::string read = list && list->content ? as_chars(list->content) : "";
  xmlFreeNodeList(list);
  return read;
}

std::string qualified_name(const xmlChar* prefix, const xmlChar* localname) {
  if (!prefix) return as_chars(localname);
  return std::string(as_chars(prefix)) + ":" + as_chars(localname);
}

// Keeps the parser's node stack as deep as the tree would make it (libxml2 limits that depth),
// with `node` on top, as xmlSAX2StartElementNs leaves it.
void push_stand_in(xmlParserCtxtPtr parser, xmlNode* node) {
  parser->nodemem = -1;
  nodePush(parser, node);
}

void start_title(PlainState& state, xmlParserCtxtPtr parser, const xmlChar* localname, const xmlChar* prefix,
                 const xmlChar* uri, int nb_namespaces, const xmlChar** namespaces, int count,
                 const xmlChar** attributes) {
  const xmlDtd* subset = parser->myDoc ? parser->myDoc->intSubset : nullptr;
  if ((subset && subset->attributes) || attributes_need_tree(count, attributes)) {
    hand_over(parser, state);
    return;
  }
  // The title's node holds its namespace declarations for its unknown children; its attributes
  // are read here.
  xmlSAX2StartElementNs(parser, localname, prefix, uri, nb_namespaces, namespaces, 0, 0, nullptr);
  if (parser->nodeNr == state.node_depth) return;  // the parser stopped
  xmlNode* node = parser->node;
  state.stand_ins->make(parser->myDoc);
  state.open.push_back({TitlePart::title});
  state.title = TitleData();
  state.namespaces.clear();
  state.have_description = false;
  state.title_is_root = node->parent && node->parent->type == XML_DOCUMENT_NODE;
  TitleData& title = state.title;
  title.tag_name = as_chars(node->name);
  for (int i = 0; i < count; ++i) {
    const xmlChar** attribute = attribute_fields(attributes, i);
    const std::string_view name = as_chars(attribute[0]);
    if (!attribute[1] && name == "name") {
      title.name = plain_value(parser->myDoc, attribute);
    } else if (attribute[1] && !attribute[2]) {
      continue;  // an unbound prefix, as unbound_prefix
    } else if (attribute[1] || !one_of(name, SKIPPED_TITLE_ATTRIBUTES)) {
      title.tag_attribs.emplace_back(qualified_name(attribute[1], attribute[0]), plain_value(parser->myDoc, attribute));
      if (attribute[1]) add_used(state.namespaces, xmlSearchNs(parser->myDoc, node, attribute[1]));
    }
  }
}

void start_file_child(PlainState& state, xmlParserCtxtPtr parser, std::string_view type, int count,
                      const xmlChar** attributes) {
  FileDetails file;
  file.type = type;
  for (int i = 0; i < count; ++i) {
    const xmlChar** attribute = attribute_fields(attributes, i);
    if (attribute[1]) continue;
    const std::string_view name = as_chars(attribute[0]);
    if (name == "type") continue;
    if (std::string* field = file.field(name)) *field = plain_value(parser->myDoc, attribute);
  }
  const bool has_digest = !file.crc.empty() || !file.md5.empty() || !file.sha1.empty() || !file.sha256.empty();
  if (!file.name.empty() && has_digest) state.title.files.push_back(std::move(file));
  state.open.push_back({TitlePart::file_child});
  push_stand_in(parser, parser->node);
}

void start_text_child(PlainState& state, xmlParserCtxtPtr parser, std::string_view name) {
  state.text_open = true;
  if (name == "description") {
    state.text = state.have_description ? nullptr : &state.title.description;
    state.have_description = true;
  } else {
    state.category.clear();
    state.text = &state.category;
  }
  state.open.push_back({TitlePart::text_child});
  push_stand_in(parser, state.stand_ins->text_element(name));
}

void start_in_title(PlainState& state, xmlParserCtxtPtr parser, const xmlChar* localname, const xmlChar* prefix,
                    const xmlChar* uri, int nb_namespaces, const xmlChar** namespaces, int nb_attributes,
                    int nb_defaulted, const xmlChar** attributes) {
  const TitlePart parent = state.open.back().part;
  // The new element is its parent's last child.
  state.open.back().text = 0;
  if (!uri && in_tag_names(*state.tag_names, prefix, localname)) {
    hand_over(parser, state);
    return;
  }
  const std::string_view name = !uri && !prefix ? as_chars(localname) : "";
  if (parent == TitlePart::title) state.stand_ins->show_child(parser->node);
  if (parent == TitlePart::unknown_child || (parent == TitlePart::title && !one_of(name, KNOWN_TITLE_CHILDREN))) {
    xmlSAX2StartElementNs(parser, localname, prefix, uri, nb_namespaces, namespaces, nb_attributes, nb_defaulted,
                          attributes);
    state.open.push_back({TitlePart::unknown_child});
    return;
  }
  const int count = nb_attributes - nb_defaulted;
  if (attributes_need_tree(count, attributes)) {
    hand_over(parser, state);
    return;
  }
  if (parent == TitlePart::title && (name == "description" || name == "category")) {
    start_text_child(state, parser, name);
  } else if (parent == TitlePart::title && (name == "rom" || name == "disk")) {
    start_file_child(state, parser, name, count, attributes);
  } else {
    // An element in a text child ends the text that is read, as in element_text.
    if (parent == TitlePart::text_child) state.text_open = false;
    state.open.push_back({TitlePart::ignored});
    push_stand_in(parser, parser->node);
  }
}

void plain_start_element(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                         int nb_namespaces, const xmlChar** namespaces, int nb_attributes, int nb_defaulted,
                         const xmlChar** attributes) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  PlainState& state = plain_state(parser);
  if (passes_over(parser, state)) return;
  ++state.depth;
  if (!state.open.empty()) {
    start_in_title(state, parser, localname, prefix, uri, nb_namespaces, namespaces, nb_attributes, nb_defaulted,
                   attributes);
  } else if (!uri && in_tag_names(*state.tag_names, prefix, localname)) {
    // libxml2 drops defaulted attributes from the tree.
    start_title(state, parser, localname, prefix, uri, nb_namespaces, namespaces, nb_attributes - nb_defaulted,
                attributes);
  } else {
    xmlSAX2StartElementNs(context, localname, prefix, uri, nb_namespaces, namespaces, nb_attributes, nb_defaulted,
                          attributes);
  }
  state.node_depth = parser->nodeNr;
}

void finish_title(PlainState& state, xmlParserCtxtPtr parser, xmlNode* node, bool cleaned) {
  TitleData& title = state.title;
  if (!title.name.empty() && !title.files.empty()) {
    declare_used_namespaces(title.tag_attribs, state.namespaces, node);
    if (cleaned) state.cleaned->push_back(title.name);
    ++state.delivered;
    try {
      (*state.sink)(std::move(title));
    } catch (const DatReadError& error) {
      state.error = std::make_exception_ptr(
          DatReadError(error.reason, error.line > 0 ? error.line : xmlSAX2GetLineNumber(parser)));
      xmlStopParser(parser);
      return;
    } catch (...) {
      state.error = std::current_exception();
      xmlStopParser(parser);
      return;
    }
  }
  release_before(node);
}

void plain_end_element(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  PlainState& state = plain_state(parser);
  if (passes_over(parser, state)) return;
  parser->wellFormed = 1;
  xmlNode* node = parser->node;
  const std::optional<TitlePart> part =
      state.open.empty() ? std::nullopt : std::optional<TitlePart>(state.open.back().part);
  if (part) state.open.pop_back();
  if (part == TitlePart::title) state.stand_ins->hide_child();
  if (part == TitlePart::text_child) state.stand_ins->hide_text();
  if (!part || part == TitlePart::title || part == TitlePart::unknown_child) {
    xmlSAX2EndElementNs(context, localname, prefix, uri);
  } else {
    nodePop(parser);
    parser->nodemem = -1;
  }
  state.node_depth = parser->nodeNr;
  if (--state.depth == 0) state.root_closed = true;
  if (state.entities_refused) {
    // Titles read past this point could lack what the refused entities held.
    xmlStopParser(parser);
    return;
  }
  const auto consumed = [&] { return static_cast<std::size_t>(xmlByteConsumed(parser)); };
  if (part == TitlePart::title) {
    finish_title(state, parser, node, state.cleaner.take_changes_before(consumed()));
    return;
  }
  const bool title_child = part && state.open.back().part == TitlePart::title;
  // What was cleaned outside every title (in the header, say) belongs to none of them.
  if (title_child ? state.title_is_root : (!part && node && is_top_level(node)))
    state.cleaner.take_changes_before(consumed());
  if (!title_child) return;
  if (part == TitlePart::text_child && state.text == &state.category && !state.category.empty()) {
    // An empty category names nothing; it is not kept.
    state.title.categories.insert(state.category);
  } else if (part == TitlePart::unknown_child) {
    if (std::string text = unrecognized_child_text(node, state.namespaces); !text.empty())
      state.title.unrecognized_children.push_back(std::move(text));
    xmlUnlinkNode(node);
    xmlFreeNode(node);
  }
}

void plain_characters(void* context, const xmlChar* text, int length) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  PlainState& state = plain_state(parser);
  if (passes_over(parser, state)) return;
  // As stream_characters: entity references in later text keep coming through.
  parser->wellFormed = 1;
  const TitlePart part = state.open.empty() ? TitlePart::unknown_child : state.open.back().part;
  if (part == TitlePart::unknown_child) {
    xmlSAX2Characters(context, text, length);
    return;
  }
  if (part == TitlePart::title) {
    hand_over(parser, state);
    return;
  }
  // libxml2 stops at a text node that would grow beyond 10,000,000 bytes as it builds the tree,
  // and so does the reader for the text it does not build.
  std::size_t& node_text = state.open.back().text;
  if (node_text > 0 && node_text + static_cast<std::size_t>(length) > XML_MAX_TEXT_LENGTH) {
    if (!state.limit) state.limit = ReadStop{HUGE_TEXT_REASON, xmlSAX2GetLineNumber(parser)};
    xmlStopParser(parser);
    return;
  }
  node_text += static_cast<std::size_t>(length);
  if (part == TitlePart::text_child && state.text_open) {
    state.stand_ins->show_text(parser->node);
    if (state.text) state.text->append(as_chars(text), static_cast<std::size_t>(length));
  }
}

void plain_reference(void* context, const xmlChar* name) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  PlainState& state = plain_state(parser);
  if (passes_over(parser, state)) return;
  const TitlePart part = state.open.empty() ? TitlePart::unknown_child : state.open.back().part;
  if (part == TitlePart::unknown_child) {
    xmlSAX2Reference(context, name);
  } else if (part == TitlePart::title) {
    hand_over(parser, state);
  } else {
    // The reference node is the element's last child; it ends the text that is read, as in
    // element_text.
    state.open.back().text = 0;
    if (part == TitlePart::text_child) state.text_open = false;
  }
}

// Reads the titles of a Logiqx DAT plainly, handing each to `sink` and the names of those that
// held cleaned bytes to `cleaned`; false when it handed the file over, after `delivered` titles.
// Raises as read_logiqx_titles.
bool read_plain_titles(const fs::path& dat_file, const std::vector<std::string>& tag_names, const TitleSink& sink,
                       std::vector<std::string>& cleaned, std::size_t& delivered) {
  xmlSAXHandler sax = sax2_handler();
  sax.startElementNs = plain_start_element;
  sax.endElementNs = plain_end_element;
  sax.characters = plain_characters;
  sax.reference = plain_reference;

  PlainState state;
  state.tag_names = &tag_names;
  state.sink = &sink;
  state.cleaned = &cleaned;
  PushParser parser = make_push_parser(dat_file, sax, state);
  StandIns stand_ins;  // taken out of the document before the parser frees it
  state.stand_ins = &stand_ins;
  push_file(dat_file, parser.get(), state);
  delivered = state.delivered;
  return !state.handed_over;
}

// Reads the titles of a Logiqx DAT through a tree node for each title element, handing each
// after the first `skip` to `sink`, and the names of all that held cleaned bytes to `cleaned`.
void read_tree_titles(const fs::path& dat_file, const std::vector<std::string>& tag_names, const TitleSink& sink,
                      std::vector<std::string>& cleaned, std::size_t skip) {
  bool element_cleaned = false;
  std::size_t read = 0;
  fast_xml_iter({dat_file, tag_names, &element_cleaned}, [&](xmlNode* element) {
    std::optional<TitleData> title = read_logiqx_title(element);
    if (!title) return;
    if (element_cleaned) cleaned.push_back(title->name);
    if (read++ < skip) return;
    sink(std::move(*title));
  });
}

}  // namespace

void fast_xml_iter(const XmlStreamContext& context, const std::function<void(xmlNode*)>& func) {
  xmlSAXHandler sax = sax2_handler();
  sax.startElementNs = stream_start_element;
  sax.characters = stream_characters;
  sax.endElementNs = stream_end_element;

  StreamState state;
  state.tag_names = &context.tag_names;
  state.func = &func;
  state.element_cleaned = context.element_cleaned;
  PushParser parser = make_push_parser(context.file, sax, state);
  push_file(context.file, parser.get(), state);
}

void read_logiqx_titles(const fs::path& dat_file, const std::vector<std::string>& tag_names, const TitleSink& sink) {
  std::vector<std::string> cleaned;
  std::size_t delivered = 0;
  const bool plain = std::none_of(tag_names.begin(), tag_names.end(),
                                  [](const std::string& name) { return one_of(name, KNOWN_TITLE_CHILDREN); });
  if (!plain || !read_plain_titles(dat_file, tag_names, sink, cleaned, delivered)) {
    cleaned.clear();
    read_tree_titles(dat_file, tag_names, sink, cleaned, delivered);
  }
  warn_cleaned_titles(cleaned, "in the input DAT");
}

void read_logiqx_titles_through_tree(const fs::path& dat_file, const std::vector<std::string>& tag_names,
                                     const TitleSink& sink) {
  std::vector<std::string> cleaned;
  read_tree_titles(dat_file, tag_names, sink, cleaned, 0);
  warn_cleaned_titles(cleaned, "in the input DAT");
}

std::vector<TitleData> get_logiqx_titles(const fs::path& dat_file, const std::vector<std::string>& tag_names) {
  std::vector<TitleData> titles;
  read_logiqx_titles(dat_file, tag_names, [&titles](TitleData&& title) { titles.push_back(std::move(title)); });
  return titles;
}

void read_clrmamepro_titles(const fs::path& dat_file, const Dat& input_dat, const TitleSink& sink) {
  TextLines lines(dat_file);
  std::string line;

  // The header ends at its first line that is exactly ")".
  bool header_open = false;
  bool header_done = false;
  while (!header_done && lines.next(line)) {
    std::string trimmed = Text::strip(line);
    if (!header_open) {
      if (!trimmed.starts_with("clrmamepro (")) return;
      header_open = true;
    } else if (trimmed == ")") {
      header_done = true;
    }
  }
  // A file cut short would read as a DAT of fewer titles, or of none.
  if (header_open && !header_done) throw DatReadError("the file ends before the header is closed", lines.line_number());

  // A block runs from its first line to its first line that is exactly ")". Blocks of other
  // kinds (such as resources) are passed over; a title block that starts inside one ends it.
  std::vector<std::string> block;
  bool title_block = false;
  bool block_cleaned = false;
  long block_start = 0;
  std::vector<std::string> cleaned;
  while (lines.next(line)) {
    const bool line_cleaned = Text::clean_xml_in_place(line);
    std::string trimmed = Text::strip(line);
    if (trimmed.empty()) continue;
    if (block.empty() || (!title_block && opens_title_block(trimmed))) {
      block.clear();
      title_block = opens_title_block(trimmed);
      block_cleaned = line_cleaned;
      block_start = lines.line_number();
      if (!title_block && trimmed == ")") continue;
      block.push_back(std::move(trimmed));
      continue;
    }
    block_cleaned = block_cleaned || line_cleaned;
    block.push_back(std::move(trimmed));
    if (block.back() == ")") {
      if (std::optional<TitleData> title =
              title_block ? read_clrmamepro_block(block, input_dat.clrmamepro_category) : std::nullopt) {
        if (block_cleaned) cleaned.push_back(title->name);
        sink(std::move(*title));
      }
      block.clear();
    }
  }
  // The last block's ")" is missing when the file was cut short; a stray line of text that opens
  // no block is passed over.
  if (!block.empty() && (title_block || block.front().ends_with(" (")))
    throw DatReadError(
        "the file ends before the block that begins at line " + std::to_string(block_start) + " is closed",
        lines.line_number());
  warn_cleaned_titles(cleaned, "in the input DAT");
}

std::vector<TitleData> get_clrmamepro_titles(const fs::path& dat_file, const Dat& input_dat) {
  std::vector<TitleData> titles;
  read_clrmamepro_titles(dat_file, input_dat, [&titles](TitleData&& title) { titles.push_back(std::move(title)); });
  return titles;
}
