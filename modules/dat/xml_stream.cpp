#include "modules/dat/xml_stream.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#include <libxml/HTMLtree.h>
#include <libxml/SAX2.h>
#include <libxml/encoding.h>
#include <libxml/entities.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>

#include "modules/base/console.hpp"
#include "modules/base/text.hpp"
#include "modules/dat/dat_source.hpp"
#include "modules/dat/libxml_internals.hpp"
#include "modules/dat/xml_encoding.hpp"
#include "modules/dat/xml_stream_internal.hpp"
#include "modules/number_texts.hpp"

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Files

namespace {

[[noreturn]] void raise_file_error(const fs::path& path, int error) {
  throw DatFileError(std::string(std::strerror(error)) + ": '" + path.string() + "'");
}

}  // namespace

File open_file(const fs::path& path) {
  errno = 0;
  std::error_code ec;
  // One look at the file: a folder, and any other kind of file that is not a regular one.
  const fs::file_status status = fs::status(path, ec);
  if (!ec && fs::is_directory(status)) raise_file_error(path, EISDIR);
  if (!ec && fs::exists(status) && !fs::is_regular_file(status))
    throw DatFileError("Not a regular file: '" + path.string() + "'");
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) raise_file_error(path, errno ? errno : EIO);
  return file;
}

std::size_t read_chunk(std::FILE* file, char* buffer, std::size_t size, const fs::path& path) {
  std::size_t count = std::fread(buffer, 1, size, file);
  if (count < size && std::ferror(file)) raise_file_error(path, errno ? errno : EIO);
  return count;
}

namespace {

// The first line end ('\r' or '\n') of `text` at or after `from`, or npos.
std::size_t find_line_end(std::string_view text, std::size_t from) {
  if (from >= text.size()) return std::string_view::npos;
  const char* start = text.data() + from;
  const std::size_t length = text.size() - from;
  const void* newline = std::memchr(start, '\n', length);
  const std::size_t before = newline ? static_cast<const char*>(newline) - start : length;
  const void* carriage = std::memchr(start, '\r', before);
  if (carriage) return from + (static_cast<const char*>(carriage) - start);
  return newline ? from + before : std::string_view::npos;
}

}  // namespace

const char* const LONG_LINE_REASON = "a line is longer than 10,000,000 bytes";

bool TextLines::next(std::string& line) {
  while (true) {
    std::size_t end = find_line_end(buffer_, scanned_);
    // Whatever else the line holds is not read: the buffer never grows beyond one line and a chunk.
    if ((end != std::string::npos ? end : buffer_.size()) - position_ > MAX_TEXT_BYTES)
      throw DatReadError(LONG_LINE_REASON, line_number_ + 1);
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

void TextLines::fill() {
  buffer_.erase(0, position_);
  dropped_ += position_;
  scanned_ -= position_;
  position_ = 0;
  if (!source_) {
    eof_ = true;
    return;
  }
  const std::size_t old_size = buffer_.size();
  buffer_.resize(old_size + CHUNK_SIZE);
  const std::size_t count = source_->read(next_read_, buffer_.data() + old_size, CHUNK_SIZE);
  buffer_.resize(old_size + count);
  next_read_ += count;
  if (count == 0) eof_ = true;
}

std::size_t markup_tag_end(std::string_view text, std::size_t at, bool* bracket) {
  char quote = 0;
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[' && bracket) {
      *bracket = true;
      return std::string_view::npos;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

const char* const LONG_NAME_REASON = "a title name is longer than 10,000,000 bytes";

void check_title_name(std::string_view name) {
  if (name.size() > MAX_TEXT_BYTES) throw DatReadError(LONG_NAME_REASON, 0);
}

std::string shown_word(std::string_view word) {
  constexpr std::size_t SHOWN = 40;
  std::string shown = Text::slice(word, 0, SHOWN);
  if (Text::length(word) > SHOWN) shown += "...";
  return shown;
}

bool is_special_file(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  return !error && fs::exists(status) && !fs::is_regular_file(status);
}

DatReadError::DatReadError(const std::string& reason, long line)
    : std::runtime_error(line > 0 ? "reading stopped at line " + std::to_string(line) + ", where " + reason
                                  : "reading stopped where " + reason),
      reason(reason),
      line(line) {}

// ---------------------------------------------------------------------------------------------
// libxml2's tree

namespace {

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
void append_value_text(std::string& text, const xmlDoc* doc, const xmlNode* list, ExpansionBudget& budget, int depth) {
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
      const xmlNode* children = LibxmlInternals::entity_nodes(entity);
      if (!children) continue;
      if (depth + 1 > MAX_ENTITY_DEPTH) throw DatReadError(EXPANSION_REASON, 0);
      append_value_text(text, doc, children, budget, depth + 1);
    }
  }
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

// True for a name whose prefix is bound to no namespace, in the element's document or by `outer`.
bool bound_to_nothing(const xmlChar* name, const xmlNs* ns, const OuterPrefixes& outer) {
  if (!unbound_prefix(name, ns)) return false;
  const std::string_view text = as_chars(name);
  return !outer.count(text.substr(0, text.find(':')));
}

}  // namespace

void init_libxml() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

void silent_error(void*, xmlErrorPtr) {}

bool in_no_namespace(const xmlNode* element) {
  const xmlNs* ns = element->ns;
  if (!ns) return true;
  if (ns->prefix || !ns->href || !element->doc) return false;
  const xmlNode* root = xmlDocGetRootElement(element->doc);
  return root && root->ns && !root->ns->prefix && xmlStrEqual(root->name, as_xml("datafile")) &&
         xmlStrEqual(root->ns->href, ns->href);
}

bool name_is(const xmlNode* node, std::string_view name) {
  return node->type == XML_ELEMENT_NODE && in_no_namespace(node) && name == as_chars(node->name);
}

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

namespace {

bool non_ascii(const xmlChar* name) {
  if (name == nullptr) return false;
  for (; *name != 0; ++name)
    if (*name >= 0x80) return true;
  return false;
}

// True when a name in the tree of `node` (an element's, an attribute's, a prefix's, an entity
// reference's or an instruction's) holds a character outside ASCII.
bool has_non_ascii_name(const xmlNode* node) {
  if (node->type == XML_ELEMENT_NODE) {
    if (non_ascii(node->name) || (node->ns && non_ascii(node->ns->prefix))) return true;
    for (const xmlNs* ns = node->nsDef; ns; ns = ns->next)
      if (non_ascii(ns->prefix)) return true;
    for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next)
      if (non_ascii(attribute->name) || (attribute->ns && non_ascii(attribute->ns->prefix))) return true;
  } else if (node->type == XML_ENTITY_REF_NODE || node->type == XML_PI_NODE) {
    return non_ascii(node->name);
  }
  if (node->type == XML_ELEMENT_NODE || node->type == XML_DOCUMENT_NODE)
    for (const xmlNode* child = node->children; child; child = child->next)
      if (has_non_ascii_name(child)) return true;
  return false;
}

}  // namespace

std::string serialise(xmlDoc* doc, xmlNode* node, bool html) {
  // The ASCII writer turns each character outside ASCII into a character reference, as the
  // output has always had them; a name cannot hold a reference, so a tree with such a name is
  // written in UTF-8 instead.
  const char* encoding = has_non_ascii_name(node) ? "UTF-8" : "ASCII";
  xmlOutputBufferPtr out = xmlAllocOutputBuffer(xmlFindCharEncodingHandler(encoding));
  if (!out) return {};
  if (html) htmlNodeDumpFormatOutput(out, doc, node, encoding, 0);
  else xmlNodeDumpOutput(out, doc, node, 0, 0, encoding);
  xmlOutputBufferFlush(out);
  xmlBufPtr result = out->conv ? out->conv : out->buffer;
  std::string text(as_chars(xmlBufContent(result)), xmlBufUse(result));
  xmlOutputBufferClose(out);
  return text;
}

// ---------------------------------------------------------------------------------------------
// Prefixes bound to nothing

bool unbound_prefix(const xmlChar* name, const xmlNs* ns) { return ns == nullptr && xmlStrchr(name, ':') != nullptr; }

void drop_unbound_prefixes(xmlNode* element, const OuterPrefixes& outer) {
  for (xmlAttr* attribute = element->properties; attribute;) {
    xmlAttr* next = attribute->next;
    if (bound_to_nothing(attribute->name, attribute->ns, outer)) xmlRemoveProp(attribute);
    attribute = next;
  }
  for (xmlNode* child = element->children; child;) {
    xmlNode* next = child->next;
    if (child->type == XML_ELEMENT_NODE) {
      if (bound_to_nothing(child->name, child->ns, outer)) {
        xmlUnlinkNode(child);
        xmlFreeNode(child);
      } else {
        drop_unbound_prefixes(child, outer);
      }
    }
    child = next;
  }
}

void drop_repeated_attributes(xmlNode* element) {
  for (xmlAttr* attribute = element->properties; attribute;) {
    xmlAttr* next = attribute->next;
    bool repeated = false;
    for (const xmlAttr* earlier = element->properties; attribute->ns && earlier != attribute && !repeated;
         earlier = earlier->next)
      repeated = earlier->ns && xmlStrEqual(earlier->ns->href, attribute->ns->href) &&
                 xmlStrEqual(earlier->name, attribute->name);
    if (repeated) xmlRemoveProp(attribute);
    attribute = next;
  }
  for (xmlNode* child = element->children; child; child = child->next)
    if (child->type == XML_ELEMENT_NODE) drop_repeated_attributes(child);
}

// ---------------------------------------------------------------------------------------------
// Elements named like titles that are none

std::optional<std::string> foreign_title(const xmlNode* element, const std::vector<std::string>& tag_names) {
  if (element->type != XML_ELEMENT_NODE) return std::nullopt;
  const std::string_view written = as_chars(element->name);
  // A prefix bound to nothing stays in the name.
  const bool unbound = unbound_prefix(element->name, element->ns);
  if (!unbound && in_no_namespace(element)) return std::nullopt;
  const std::string_view local = unbound ? written.substr(written.find(':') + 1) : written;
  if (std::find(tag_names.begin(), tag_names.end(), local) == tag_names.end()) return std::nullopt;
  constexpr std::size_t SHOWN = 100;
  std::string text;
  if (element->ns && element->ns->prefix) text = std::string(as_chars(element->ns->prefix)) + ":";
  text += written;
  for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
    if (attribute->ns || !xmlStrEqual(attribute->name, as_xml("name"))) continue;
    const std::string name = attribute_value(attribute);
    text += " \"" + Text::slice(name, 0, SHOWN) + (Text::length(name) > SHOWN ? "...\"" : "\"");
    break;
  }
  if (element->ns) text += std::string(" in \"") + (element->ns->href ? as_chars(element->ns->href) : "") + "\"";
  return text;
}

void warn_foreign_titles(const std::vector<std::string>& elements) {
  constexpr std::size_t LISTED = 100;
  if (elements.empty()) return;
  eprint(
      "• These elements of the input DAT are named like titles, but lie in an XML namespace or carry a prefix, "
      "so they aren't Logiqx titles and weren't read:\n",
      "warning");
  for (std::size_t n = 0; n < elements.size() && n < LISTED; ++n)
    eprint("  • " + Text::printable(elements[n]), PrintOptions{.wrap = false, .level = "warning"});
  if (elements.size() > LISTED) {
    eprint("  • ... and " + std::to_string(elements.size() - LISTED) + " more elements",
           PrintOptions{.wrap = false, .level = "warning"});
  }
  eprint(Font::end, PrintOptions{.wrap = false});
}

// ---------------------------------------------------------------------------------------------
// Text that XML cannot hold

namespace {

const char* const CLEANED_TEXT =
    " held characters that XML files can't hold. Bytes that aren't UTF-8 were replaced with \"\xEF\xBF\xBD\", "
    "and control characters were removed";

}  // namespace

void warn_cleaned_header() { eprint("• The header of the input DAT" + std::string(CLEANED_TEXT) + ".", "warning"); }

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

// ---------------------------------------------------------------------------------------------
// Titles left out

void LinedNotes::add(long line, const std::string& what) {
  if (listed_.size() < LISTED) listed_.push_back("line " + std::to_string(line) + ": " + what);
  ++count_;
}

void LinedNotes::add(const LinedNotes& later) {
  for (const std::string& listed : later.listed_)
    if (listed_.size() < LISTED) listed_.push_back(listed);
  count_ += later.count_;
}

void LinedNotes::warn(const std::string& heading) const {
  if (count_ == 0) return;
  eprint(heading + "\n", "warning");
  for (const std::string& listed : listed_)
    eprint("  • " + Text::printable(listed), PrintOptions{.wrap = false, .level = "warning"});
  if (count_ > listed_.size()) {
    const std::size_t more = count_ - listed_.size();
    eprint("  • ... and " + thousands_text(static_cast<std::int64_t>(more)) + " more",
           PrintOptions{.wrap = false, .level = "warning"});
  }
  eprint(Font::end, PrintOptions{.wrap = false});
}

void ReadNotes::add(ReadNotes&& later) {
  if (title_tags.empty()) title_tags = std::move(later.title_tags);
  for (std::string& element : later.passed_over) passed_over.push_back(std::move(element));
  for (std::string& name : later.cleaned) cleaned.push_back(std::move(name));
  dropped.add(later.dropped);
  read_past.add(later.read_past);
  set_aside.add(later.set_aside);
  digest_needed = digest_needed || later.digest_needed;
}

void ReadNotes::warn() const {
  warn_foreign_titles(passed_over);
  warn_cleaned_titles(cleaned, "in the input DAT");
  const auto counted = [](std::size_t count, const char* one, const char* many) {
    return count == 1 ? std::string("1 ") + one : thousands_text(static_cast<std::int64_t>(count)) + " " + many;
  };
  dropped.warn("• " +
               counted(dropped.count(), "title of the input DAT wasn't read", "titles of the input DAT weren't read") +
               ": a title needs a name and a file with a name" + (digest_needed ? " and a digest." : "."));
  read_past.warn("• The XML reader read past " +
                 counted(read_past.count(), "place of the input DAT that XML doesn't allow",
                         "places of the input DAT that XML doesn't allow") +
                 ":");
  std::string title = "a \"game\" or \"set\" block";
  if (!title_tags.empty()) {
    title = "a ";
    for (std::size_t n = 0; n < title_tags.size(); ++n) {
      if (n > 0) title += n + 1 == title_tags.size() ? " or " : ", ";
      title += "\"" + title_tags[n] + "\"";
    }
    title += " element";
  }
  set_aside.warn("• " +
                 counted(set_aside.count(), "part of the input DAT is no title and was passed over",
                         "parts of the input DAT are no titles and were passed over") +
                 ": a title is " + title + ".");
}

std::string dropped_title_text(const std::string& name, std::string_view kind, std::string_view form,
                               std::string_view file_rule) {
  constexpr std::size_t SHOWN = 100;
  if (name.empty()) return "a " + std::string(kind) + " " + std::string(form) + " without a name";
  std::string shown = Text::slice(name, 0, SHOWN);
  if (Text::length(name) > SHOWN) shown += "...";
  return "\"" + shown + "\", which has no file with a name" + std::string(file_rule);
}

// ---------------------------------------------------------------------------------------------
// The lenient parser and the well-formedness check

XmlParser define_xml_parser() {
  return XmlParser(XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NSCLEAN | XML_PARSE_NOCDATA | XML_PARSE_NOERROR |
                   XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC);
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
      LibxmlInternals::set_error_handler(context_, silent_error);
      LibxmlInternals::drop_comments_and_instructions(context_);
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
  LibxmlInternals::set_error_handler(context, silent_error);
  XmlDocument document(xmlCtxtReadMemory(context, text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  const bool well_formed = document && LibxmlInternals::parsed_well_formed(context);
  xmlFreeParserCtxt(context);
  return well_formed;
}

// ---------------------------------------------------------------------------------------------
// The push parser

const char* const HUGE_TEXT_REASON = "a text is longer than 10,000,000 bytes";

namespace {

const char* const CUT_SHORT_REASON = "the file ends before its root element is closed";
const char* const AFTER_ROOT_REASON =
    "the file goes on after its root element is closed, so it is not one XML document";

StreamState* stream_state(xmlParserCtxtPtr parser) {
  return static_cast<StreamState*>(LibxmlInternals::reader_state(parser));
}

// The plain cause of a libxml2 message that stops the parser, or empty text for other messages.
std::string limit_reason(const xmlError& error) {
  const std::string_view message = error.message ? error.message : "";
  if (error.code == XML_ERR_ENTITY_LOOP) return EXPANSION_REASON;
  if (message.find("Excessive depth") != std::string_view::npos)
    return "elements are nested more than " + std::to_string(LibxmlInternals::max_depth()) + " levels deep";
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
// What the parser, recovering, read past at `error`, for the warning; empty for what it does not
// read past silently (or stops at).
std::string read_past_text(const xmlError& error) {
  const std::string_view message = error.message ? error.message : "";
  if (error.code == XML_ERR_RESERVED_XML_NAME && message.find("XML declaration") != std::string_view::npos)
    return "an XML declaration after the start of the file, which is ignored";
  if (error.code == XML_ERR_ENTITY_IS_EXTERNAL) {
    const std::string name = error.str1 ? Text::slice(error.str1, 0, 100) : std::string();
    return "a reference to the external entity \"" + name + "\" in a value, which is left out of it";
  }
  return {};
}

void stream_error(void* context, xmlErrorPtr error) {
  if (!error) return;
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  auto* state = parser ? stream_state(parser) : nullptr;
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
  if (std::string passed = read_past_text(*error); state->read_past && !passed.empty())
    state->read_past->add(line, passed);
}

// The document gets the budget of its attribute values.
void stream_start_document(void* context) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  xmlSAX2StartDocument(context);
  xmlDoc* document = LibxmlInternals::document(parser);
  if (auto* state = stream_state(parser); state && document) document->_private = &state->budget;
}

// ---------------------------------------------------------------------------------------------
// fast_xml_iter's callbacks

bool is_reported(const xmlNode* node, const StreamState& state) {
  if (node->type != XML_ELEMENT_NODE || !in_no_namespace(node)) return false;
  std::string_view name = as_chars(node->name);
  return std::find(state.tag_names->begin(), state.tag_names->end(), name) != state.tag_names->end();
}

// True when an ancestor of `node` is reported: it is part of that element.
bool inside_reported(const xmlNode* node, const StreamState& state) {
  for (const xmlNode* parent = node->parent; parent && parent->type == XML_ELEMENT_NODE; parent = parent->parent)
    if (is_reported(parent, state)) return true;
  return false;
}

void stream_characters(void* context, const xmlChar* text, int length) {
  LibxmlInternals::keep_entity_references(static_cast<xmlParserCtxtPtr>(context));
  xmlSAX2Characters(context, text, length);
}

void stream_start_element(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                          int nb_namespaces, const xmlChar** namespaces, int nb_attributes, int nb_defaulted,
                          const xmlChar** attributes) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  StreamState* state = stream_state(parser);
  if (state) ++state->depth;
  // An entity's text is parsed on its own: its elements stand where the document's parser is.
  if (state && state->element_line)
    state->start_lines.push_back(xmlSAX2GetLineNumber(state->parser ? state->parser : parser));
  if (state) note_start_outside(*state, parser, 0);
  xmlSAX2StartElementNs(context, localname, prefix, uri, nb_namespaces, namespaces, nb_attributes, nb_defaulted,
                        attributes);
}

void stream_end_element(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  LibxmlInternals::keep_entity_references(parser);
  xmlNode* node = LibxmlInternals::current_node(parser);
  xmlSAX2EndElementNs(context, localname, prefix, uri);
  StreamState* state = stream_state(parser);
  if (--state->depth == 0) state->root_closed = true;
  long start_line = 0;
  if (state->element_line && !state->start_lines.empty()) {
    start_line = state->start_lines.back();
    state->start_lines.pop_back();
  }
  if (state->entities_refused && !state->error) {
    // Titles read past this point could lack what the refused entities held.
    xmlStopParser(parser);
    return;
  }
  if (!node || state->error) return;
  if (!is_reported(node, *state) && !inside_reported(node, *state)) note_outside(*state, node);
  if (!is_reported(node, *state)) {
    // What was cleaned outside every title (in the header, say) belongs to none of them.
    if (is_top_level(node)) state->cleaner.take_changes_before(static_cast<std::size_t>(xmlByteConsumed(parser)));
    return;
  }
  const bool cleaned = state->cleaner.take_changes_before(static_cast<std::size_t>(xmlByteConsumed(parser)));
  if (state->element_cleaned) *state->element_cleaned = cleaned;
  if (state->element_line) *state->element_line = start_line;
  state->child_holds_title = true;
  if (!hand_on(*state, parser, [&] { (*state->func)(node); })) return;
  release_before(node);
}

}  // namespace

bool is_top_level(const xmlNode* node) {
  return node->parent && node->parent->parent && node->parent->parent->type == XML_DOCUMENT_NODE;
}

void note_start_outside(StreamState& state, xmlParserCtxtPtr parser, long line_shift) {
  if (!state.set_aside || state.depth != 2) return;
  // An entity's text is parsed on its own: its elements stand where the document's parser is.
  state.child_line = xmlSAX2GetLineNumber(state.parser ? state.parser : parser) + line_shift;
  state.child_holds_title = false;
}

void note_outside(StreamState& state, const xmlNode* node) {
  if (state.passed_over) {
    if (std::optional<std::string> foreign = foreign_title(node, *state.tag_names)) {
      state.passed_over->push_back(std::move(*foreign));
      return;
    }
  }
  // An element around titles was read for them.
  if (!state.set_aside || !is_top_level(node) || state.child_holds_title) return;
  std::string written = node->ns && node->ns->prefix ? std::string(as_chars(node->ns->prefix)) + ":" : "";
  written += as_chars(node->name);
  // The header reader takes the header wherever it stands.
  if (written == "header") return;
  state.set_aside->add(state.child_line, "a \"" + shown_word(written) + "\" element");
}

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

bool hand_on(StreamState& state, xmlParserCtxtPtr parser, const std::function<void()>& hand) {
  try {
    hand();
    return true;
  } catch (const DatReadError& error) {
    // A title's own reading knows no line: it stopped at the title's end tag.
    state.error =
        std::make_exception_ptr(DatReadError(error.reason, error.line > 0 ? error.line : xmlSAX2GetLineNumber(parser)));
  } catch (...) {
    state.error = std::current_exception();
  }
  xmlStopParser(parser);
  return false;
}

void PushParserFree::operator()(xmlParserCtxt* parser) const { LibxmlInternals::free_parser(parser); }

xmlSAXHandler sax2_handler() {
  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof(sax));
  xmlSAXVersion(&sax, 2);
  return sax;
}

PushParser make_push_parser(const DatSource& source, xmlSAXHandler& sax, StreamState& state) {
  return make_push_parser(source.path().c_str(), source.size(), sax, state);
}

PushParser make_push_parser(const char* name, std::uintmax_t size, xmlSAXHandler& sax, StreamState& state) {
  init_libxml();
  sax.startDocument = stream_start_document;
  sax.comment = nullptr;
  sax.processingInstruction = nullptr;
  sax.serror = stream_error;
  sax.warning = nullptr;
  sax.error = nullptr;
  sax.fatalError = nullptr;
  state.budget.left = EXPANSION_ALLOWANCE + EXPANSION_FACTOR * static_cast<std::size_t>(size);
  PushParser parser(xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, name));
  if (!parser) throw std::bad_alloc();
  LibxmlInternals::set_reader_state(parser.get(), &state);
  state.parser = parser.get();
  xmlCtxtUseOptions(parser.get(), XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOCDATA |
                                      XML_PARSE_IGNORE_ENC | XML_PARSE_COMPACT | XML_PARSE_NOERROR |
                                      XML_PARSE_NOWARNING);
  return parser;
}

void push_file(const DatSource& source, xmlParserCtxtPtr parser, StreamState& state) {
  // The parser reads UTF-8 whatever the document declares: the bytes come to it converted.
  Utf8Input input(source);
  while (true) {
    const std::string_view chunk = input.next();
    const std::string_view clean = state.cleaner.feed(chunk, chunk.empty());
    if (!clean.empty()) xmlParseChunk(parser, clean.data(), static_cast<int>(clean.size()), 0);
    if (chunk.empty() || state.error || state.entities_refused || state.handed_over || LibxmlInternals::stopped(parser))
      break;
  }
  if (state.handed_over) return;
  if (!state.error && !state.entities_refused && !LibxmlInternals::stopped(parser))
    xmlParseChunk(parser, nullptr, 0, 1);
  // Text that the parser holds back until the input ends can still make the reader hand over.
  if (state.handed_over) return;
  if (state.error) std::rethrow_exception(state.error);
  // A limit reached loses at least the title it stood in, even where the parser reads on. With
  // recovery on, the parser stops early only at a limit or a fatal fault (it then turns off its
  // callbacks).
  const bool halted = LibxmlInternals::callbacks_off(parser);
  if (state.limit || (halted && !state.root_closed)) {
    ReadStop stop = state.limit        ? *state.limit
                    : state.last_error ? *state.last_error
                                       : ReadStop{"the XML reader stops", xmlSAX2GetLineNumber(parser)};
    throw DatReadError(stop.reason, stop.line);
  }
  // A file cut short reads, with recovery on, as a DAT of fewer titles: only the root element
  // that never closes tells it from a whole one.
  if (!state.root_closed) throw DatReadError(CUT_SHORT_REASON, xmlSAX2GetLineNumber(parser));
  // After the root element only white space, comments and processing instructions may follow;
  // at anything else the parser stops, and the titles of a second DAT joined to the first, or of
  // a title written after the end, would be lost.
  if (halted)
    throw DatReadError(AFTER_ROOT_REASON, state.last_error ? state.last_error->line : xmlSAX2GetLineNumber(parser));
}

void fast_xml_iter(const XmlStreamContext& context, const std::function<void(xmlNode*)>& func) {
  xmlSAXHandler sax = sax2_handler();
  sax.startElementNs = stream_start_element;
  sax.characters = stream_characters;
  sax.endElementNs = stream_end_element;

  StreamState state;
  state.tag_names = &context.tag_names;
  state.func = &func;
  state.element_cleaned = context.element_cleaned;
  state.passed_over = context.passed_over;
  state.read_past = context.read_past;
  state.element_line = context.element_line;
  state.set_aside = context.set_aside;
  std::optional<DatSource> own;
  const DatSource& source = context.source ? *context.source : own.emplace(context.file);
  PushParser parser = make_push_parser(source, sax, state);
  push_file(source, parser.get(), state);
}
