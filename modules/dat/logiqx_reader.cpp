#include "modules/dat/logiqx_reader.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <new>
#include <optional>
#include <unordered_set>

#include <libxml/SAX2.h>
#include <libxml/parser.h>

#include "modules/dat/dat_source.hpp"
#include "modules/dat/libxml_internals.hpp"
#include "modules/dat/xml_encoding.hpp"
#include "modules/dat/xml_stream_internal.hpp"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------------
// What a title keeps: the rules both readings share

const std::array<std::string_view, 5> SKIPPED_TITLE_ATTRIBUTES = {"name", "romof", "cloneof", "cloneofid",
                                                                  "retroachievements"};
const std::array<std::string_view, 6> KNOWN_TITLE_CHILDREN = {"category", "description", "disk",
                                                              "name",     "release",     "rom"};

template <std::size_t N>
bool one_of(std::string_view name, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// What a title does with one of its attributes.
enum class TitleAttribute { name, kept, dropped };

// The use of a title attribute written `name`; `prefixed` when the name has a prefix, `bound`
// when that prefix is bound to a namespace. What carries a prefix bound to nothing is dropped.
TitleAttribute title_attribute(std::string_view name, bool prefixed, bool bound) {
  if (!prefixed && name == "name") return TitleAttribute::name;
  if (prefixed && !bound) return TitleAttribute::dropped;
  if (prefixed || !one_of(name, SKIPPED_TITLE_ATTRIBUTES)) return TitleAttribute::kept;
  return TitleAttribute::dropped;
}

// The values of a `rom` or `disk` element's attributes as they are read, until the file is made
// of them; of an attribute given twice, the last.
struct FileAttributes {
  std::array<std::string_view, FileDetails::KEY_COUNT> values;  // by key
  std::array<std::string, FileDetails::KEY_COUNT> held;         // the values that had to be decoded

  // The key of the attribute in no namespace named `name`; none for one that is not read: "type"
  // (the element's name gives it) or a name of no field.
  static std::optional<FileDetails::Key> key_read(std::string_view name) {
    return name == "type" ? std::nullopt : FileDetails::key_of(name);
  }

  // The file of the values read, of type `type`.
  FileDetails file(std::string_view type) const {
    using Key = FileDetails::Key;
    return FileDetails(FileTexts{values[Key::NAME], values[Key::SIZE], values[Key::CRC], values[Key::MD5],
                                 values[Key::SHA1], values[Key::SHA256], type, values[Key::MIA], values[Key::HEADER]});
  }
};

// The namespaces and local names of the prefixed attributes a title keeps: of two prefixes bound
// to one namespace, which give two attributes one name, the first is kept.
class KeptNames {
 public:
  // True for a name not kept yet, which is then kept.
  bool take(const xmlChar* namespace_name, const xmlChar* local_name) {
    const std::pair<std::string, std::string> name(namespace_name ? as_chars(namespace_name) : "",
                                                   as_chars(local_name));
    if (std::find(names_.begin(), names_.end(), name) != names_.end()) return false;
    names_.push_back(name);
    return true;
  }

 private:
  std::vector<std::pair<std::string, std::string>> names_;
};

// A file needs a name and a digest; the title keeps only such files.
void add_file(TitleData& title, FileDetails&& file) {
  const bool has_digest = !file.crc().empty() || !file.md5().empty() || !file.sha1().empty() || !file.sha256().empty();
  if (!file.name().empty() && has_digest) title.files.push_back(std::move(file));
}

// An empty category names nothing; it is not kept.
void add_category(TitleData& title, std::string category) {
  if (!category.empty()) title.categories.insert(std::move(category));
}

// A title needs a name and a file; one without either is dropped.
bool is_complete(const TitleData& title) { return !title.name.empty() && !title.files.empty(); }

// ---------------------------------------------------------------------------------------------
// Namespaces of kept attributes and children
//
// A title's kept attributes and unrecognised children are written out apart from the elements
// that declared their prefixes. What they use is declared again on the written title, unless the
// datafile start tag, which is written as read, binds the prefix the same way. What carries a
// prefix that the input bound to nothing is not kept (unbound_prefix).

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

// True when `root`, the document's root element, is a datafile element without a prefix, whose
// start tag the writer copies (in whatever namespace).
bool is_datafile_tag(const xmlNode* root) {
  return root && xmlStrEqual(root->name, as_xml("datafile")) && !(root->ns && root->ns->prefix);
}

// True when the start tag of `root`, the document's root element, is the datafile tag that the
// writer copies, and it binds the prefix of `ns` to the same namespace.
bool bound_by_datafile_tag(const xmlNode* root, const xmlNs* ns) {
  if (!is_datafile_tag(root)) return false;
  for (const xmlNs* declaration = root->nsDef; declaration; declaration = declaration->next) {
    if (xmlStrEqual(declaration->prefix, ns->prefix)) return xmlStrEqual(declaration->href, ns->href);
  }
  return false;
}

// True when the datafile tag of `root`, the document's root element (is_datafile_tag), binds the
// default namespace to a namespace.
bool datafile_tag_binds_default(const xmlNode* root) {
  if (!is_datafile_tag(root)) return false;
  for (const xmlNs* declaration = root->nsDef; declaration; declaration = declaration->next)
    if (!declaration->prefix) return declaration->href && declaration->href[0] != 0;
  return false;
}

// Puts before the title's other attributes a declaration of each namespace of `used` that the
// written title needs and the datafile tag does not give: `title_element` is the title's node.
// A title lies in no namespace, or in the default namespace that the datafile tag binds: where
// the input unbound that one again around the title, the written title unbinds it too.
void declare_used_namespaces(TagAttribs& attributes, const std::vector<const xmlNs*>& used,
                             const xmlNode* title_element) {
  const xmlNode* root = title_element;
  while (root->parent && root->parent->type == XML_ELEMENT_NODE) root = root->parent;
  TagAttribs declarations;
  if (datafile_tag_binds_default(root) && !title_element->ns) declarations.emplace_back("xmlns", "");
  for (const xmlNs* ns : used) {
    if (bound_by_datafile_tag(root, ns)) continue;
    const std::string key = ns->prefix ? "xmlns:" + std::string(as_chars(ns->prefix)) : std::string("xmlns");
    declarations.emplace_back(key, ns->href ? as_chars(ns->href) : "");
  }
  if (declarations.empty()) return;
  attributes.insert(attributes.begin(), std::make_move_iterator(declarations.begin()),
                    std::make_move_iterator(declarations.end()));
}

// An unrecognised child element as ASCII XML text, through the HTML serialiser and the lenient
// parser; empty when no element comes back. The namespaces it takes from outside are added to
// `used`. Parts with an unbound prefix, and attributes that repeat an expanded name, are taken out
// of `child` first, while the namespaces declared outside it still tell which names are one.
std::string unrecognized_child_text(xmlNode* child, std::vector<const xmlNs*>& used) {
  if (unbound_prefix(child->name, child->ns)) return {};
  drop_unbound_prefixes(child);
  drop_repeated_attributes(child);
  XmlDocument document = define_xml_parser().parse(serialise(child->doc, child, true));
  if (!document) return {};
  xmlNode* element = xmlDocGetRootElement(document.get());
  clean_namespaces(element);
  std::string text = serialise(document.get(), element, false);
  if (!text.empty()) add_outside_namespaces(child, used);
  return text;
}

// ---------------------------------------------------------------------------------------------
// Tree reader

// The title of one Logiqx title element; nothing when it has no name or no usable file. Its name
// goes to `name` either way.
std::optional<TitleData> read_logiqx_title(xmlNode* element, std::string& name_read) {
  TitleData title;
  std::vector<const xmlNs*> used;  // namespaces of what is kept
  KeptNames kept;
  for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
    const bool prefixed = attribute->ns != nullptr || unbound_prefix(attribute->name, attribute->ns);
    switch (title_attribute(as_chars(attribute->name), prefixed, attribute->ns != nullptr)) {
      case TitleAttribute::name: title.name = attribute_value(attribute); break;
      case TitleAttribute::kept:
        if (attribute->ns && !kept.take(attribute->ns->href, attribute->name)) break;
        title.tag_attribs.emplace_back(qualified_name(attribute), attribute_value(attribute));
        add_used(used, attribute->ns);
        break;
      case TitleAttribute::dropped: break;
    }
  }
  name_read = title.name;
  // Nothing more is read (nor any entity expansion paid for) of a title that is dropped anyway.
  if (title.name.empty()) return std::nullopt;
  title.tag_name = as_chars(element->name);

  bool have_description = false;
  for (xmlNode* child = element->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    std::string_view name = as_chars(child->name);
    if (!in_no_namespace(child) || !one_of(name, KNOWN_TITLE_CHILDREN)) {
      std::string text = unrecognized_child_text(child, used);
      if (!text.empty()) title.unrecognized_children.push_back(std::move(text));
    } else if (name == "description") {
      if (!have_description) title.description = element_text(child);
      have_description = true;
    } else if (name == "category") {
      add_category(title, element_text(child));
    } else if (name == "rom" || name == "disk") {
      add_file(title, get_logiqx_file_details(child, name));
    }
  }
  if (!is_complete(title)) return std::nullopt;
  declare_used_namespaces(title.tag_attribs, used, element);
  return title;
}

// How the warning names a title element that is left out: by its name, or as a `tag` element
// without one.
std::string dropped_text(const std::string& name, std::string_view tag) {
  return dropped_title_text(name, tag, "element", " and a digest");
}

// Reads the titles of a Logiqx DAT through a tree node for each title element, handing each
// after the first `skip` to `sink`, and noting in `notes`.
void read_tree_titles(const DatSource& source, const std::vector<std::string>& tag_names, const TitleSink& sink,
                      ReadNotes& notes, std::size_t skip) {
  std::vector<std::string>& cleaned = notes.cleaned;
  notes.digest_needed = true;
  notes.title_tags = tag_names;
  bool element_cleaned = false;
  long element_line = 0;
  std::size_t read = 0;
  const XmlStreamContext context{source.path(), tag_names,        &element_cleaned, &notes.passed_over,
                                 &source,       &notes.read_past, &element_line,    &notes.set_aside};
  fast_xml_iter(context, [&](xmlNode* element) {
    std::string name;
    std::optional<TitleData> title = read_logiqx_title(element, name);
    if (!title) {
      notes.dropped.add(element_line, dropped_text(name, as_chars(element->name)));
      return;
    }
    check_title_name(title->name);
    if (element_cleaned) cleaned.push_back(title->name);
    if (read++ < skip) return;
    sink(std::move(*title));
  });
}

// ---------------------------------------------------------------------------------------------
// Plain reader
//
// Fills each title straight from the parser's events, building a tree only for the children it
// does not know; reads as the tree reader (read_tree_titles) does. It reads what real DATs hold;
// on anything else (a title inside a title, text or an entity reference directly in a title, a
// value that refers to an entity, attribute declarations in the document type, xml:id, entity
// text parsed with the document's callbacks, a parser that pops its node stack by itself) it
// hands the file over: the tree reader reads it again and skips the titles already delivered.
// What it relies on of the parser beyond its documented calls is in LibxmlInternals.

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
  ReadNotes* notes = nullptr;
  long line_shift = 0;  // what the lines the parser counts lie before the file's own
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
  long title_line = 0;          // where the title's start tag ends
  bool title_is_root = false;   // the title is the document's root element
  bool text_open = false;       // the text child has had no element or reference yet
  std::string* text = nullptr;  // where the text child's text goes; null when it is not read
  std::string category;
};

PlainState& plain_state(xmlParserCtxtPtr parser) {
  return static_cast<PlainState&>(*static_cast<StreamState*>(LibxmlInternals::reader_state(parser)));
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
  if (!state.handed_over && parser == state.parser && LibxmlInternals::node_depth(parser) == state.node_depth)
    return false;
  hand_over(parser, state);
  return true;
}

std::string qualified_name(const xmlChar* prefix, const xmlChar* localname) {
  if (!prefix) return as_chars(localname);
  return std::string(as_chars(prefix)) + ":" + as_chars(localname);
}

// True for an element that starts with `prefix` and `uri` in the document of `parser` when it lies
// in no namespace, as in_no_namespace says of the element built.
bool in_no_namespace(xmlParserCtxtPtr parser, const xmlChar* prefix, const xmlChar* uri) {
  if (!uri) return true;
  if (prefix) return false;
  const xmlDoc* document = LibxmlInternals::document(parser);
  const xmlNode* root = document ? xmlDocGetRootElement(document) : nullptr;
  return root && in_no_namespace(root) && root->ns && xmlStrEqual(root->ns->href, uri);
}

bool in_tag_names(const std::vector<std::string>& names, const xmlChar* prefix, const xmlChar* localname) {
  if (!prefix) return std::find(names.begin(), names.end(), std::string_view(as_chars(localname))) != names.end();
  // An element with an undeclared prefix is named "prefix:name" in the tree.
  return std::find(names.begin(), names.end(), qualified_name(prefix, localname)) != names.end();
}

// The fields of attribute `i` as libxml2 hands them to startElementNs: name, prefix, URI, value,
// end of value.
const xmlChar** attribute_fields(const xmlChar** attributes, int i) { return attributes + 5 * i; }

// True when an element the reader builds no node for has attributes that would read differently
// in the tree: a value that refers to an entity, or an xml:id, which the tree registers.
bool attributes_need_tree(int count, const xmlChar** attributes) {
  for (int i = 0; i < count; ++i) {
    const xmlChar** attribute = attribute_fields(attributes, i);
    if (attribute[1] && xmlStrEqual(attribute[1], as_xml("xml")) && xmlStrEqual(attribute[0], as_xml("id")))
      return true;
    if (!LibxmlInternals::value_rewritten(attribute)) continue;
    const std::string_view value(as_chars(attribute[3]), static_cast<std::size_t>(attribute[4] - attribute[3]));
    for (std::size_t at = value.find('&'); at != std::string_view::npos; at = value.find('&', at + 1))
      if (value.substr(at, 5) != "&#38;") return true;
  }
  return false;
}

// The value of an attribute that attributes_need_tree has passed, as the tree gives it: a view of
// the parser's text, or of `decoded` when the value's references had to be decoded into it.
std::string_view plain_view(xmlDoc* doc, const xmlChar** attribute, std::string& decoded) {
  const xmlChar* value = attribute[3];
  const xmlChar* end = attribute[4];
  const std::string_view text(as_chars(value), static_cast<std::size_t>(end - value));
  if (!LibxmlInternals::value_rewritten(attribute) || text.find('&') == std::string_view::npos) return text;
  xmlNode* list = xmlStringLenGetNodeList(doc, value, static_cast<int>(end - value));
  decoded = list && list->content ? as_chars(list->content) : "";
  xmlFreeNodeList(list);
  return decoded;
}

// The same as a text of its own.
std::string plain_value(xmlDoc* doc, const xmlChar** attribute) {
  std::string decoded;
  const std::string_view value = plain_view(doc, attribute, decoded);
  return value.data() == decoded.data() ? std::move(decoded) : std::string(value);
}

void start_title(PlainState& state, xmlParserCtxtPtr parser, const xmlChar* localname, const xmlChar* prefix,
                 const xmlChar* uri, int nb_namespaces, const xmlChar** namespaces, int count,
                 const xmlChar** attributes) {
  xmlDoc* document = LibxmlInternals::document(parser);
  const xmlDtd* subset = document ? document->intSubset : nullptr;
  if ((subset && subset->attributes) || attributes_need_tree(count, attributes)) {
    hand_over(parser, state);
    return;
  }
  // The title's node holds its namespace declarations for its unknown children; its attributes
  // are read here.
  xmlSAX2StartElementNs(parser, localname, prefix, uri, nb_namespaces, namespaces, 0, 0, nullptr);
  if (LibxmlInternals::node_depth(parser) == state.node_depth) return;  // the parser stopped
  xmlNode* node = LibxmlInternals::current_node(parser);
  state.stand_ins->make(document);
  state.open.push_back({TitlePart::title});
  state.title = TitleData();
  state.namespaces.clear();
  state.have_description = false;
  state.title_line = xmlSAX2GetLineNumber(parser) + state.line_shift;
  state.title_is_root = node->parent && node->parent->type == XML_DOCUMENT_NODE;
  TitleData& title = state.title;
  title.tag_name = as_chars(node->name);
  KeptNames kept;
  for (int i = 0; i < count; ++i) {
    const xmlChar** attribute = attribute_fields(attributes, i);
    const xmlChar* attribute_prefix = attribute[1];
    // A name whose prefix libxml2 could not parse ("id:") comes whole, without a prefix; the tree
    // names it the same way, and unbound_prefix drops it there.
    const bool prefixed = attribute_prefix != nullptr || xmlStrchr(attribute[0], ':') != nullptr;
    switch (title_attribute(as_chars(attribute[0]), prefixed, attribute[2] != nullptr)) {
      case TitleAttribute::name: title.name = plain_value(document, attribute); break;
      case TitleAttribute::kept:
        if (attribute[2] && !kept.take(attribute[2], attribute[0])) break;
        title.tag_attribs.emplace_back(qualified_name(attribute_prefix, attribute[0]),
                                       plain_value(document, attribute));
        if (attribute_prefix) add_used(state.namespaces, xmlSearchNs(document, node, attribute_prefix));
        break;
      case TitleAttribute::dropped: break;
    }
  }
}

void start_file_child(PlainState& state, xmlParserCtxtPtr parser, std::string_view type, int count,
                      const xmlChar** attributes) {
  FileAttributes read;
  for (int i = 0; i < count; ++i) {
    const xmlChar** attribute = attribute_fields(attributes, i);
    if (attribute[1]) continue;
    if (const auto key = FileAttributes::key_read(as_chars(attribute[0])))
      read.values[*key] = plain_view(LibxmlInternals::document(parser), attribute, read.held[*key]);
  }
  add_file(state.title, read.file(type));
  state.open.push_back({TitlePart::file_child});
  LibxmlInternals::push_node(parser, LibxmlInternals::current_node(parser));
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
  LibxmlInternals::push_node(parser, state.stand_ins->text_element(name));
}

void start_in_title(PlainState& state, xmlParserCtxtPtr parser, const xmlChar* localname, const xmlChar* prefix,
                    const xmlChar* uri, int nb_namespaces, const xmlChar** namespaces, int nb_attributes,
                    int nb_defaulted, const xmlChar** attributes) {
  const TitlePart parent = state.open.back().part;
  // The new element is its parent's last child.
  state.open.back().text = 0;
  const bool native = in_no_namespace(parser, prefix, uri);
  if (native && in_tag_names(*state.tag_names, prefix, localname)) {
    hand_over(parser, state);
    return;
  }
  const std::string_view name = native && !prefix ? as_chars(localname) : "";
  if (parent == TitlePart::title) state.stand_ins->show_child(LibxmlInternals::current_node(parser));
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
    LibxmlInternals::push_node(parser, LibxmlInternals::current_node(parser));
  }
}

void plain_start_element(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                         int nb_namespaces, const xmlChar** namespaces, int nb_attributes, int nb_defaulted,
                         const xmlChar** attributes) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  PlainState& state = plain_state(parser);
  if (passes_over(parser, state)) return;
  ++state.depth;
  note_start_outside(state, parser, state.line_shift);
  if (!state.open.empty()) {
    start_in_title(state, parser, localname, prefix, uri, nb_namespaces, namespaces, nb_attributes, nb_defaulted,
                   attributes);
  } else if (in_no_namespace(parser, prefix, uri) && in_tag_names(*state.tag_names, prefix, localname)) {
    // libxml2 drops defaulted attributes from the tree.
    start_title(state, parser, localname, prefix, uri, nb_namespaces, namespaces, nb_attributes - nb_defaulted,
                attributes);
  } else {
    xmlSAX2StartElementNs(context, localname, prefix, uri, nb_namespaces, namespaces, nb_attributes, nb_defaulted,
                          attributes);
  }
  state.node_depth = LibxmlInternals::node_depth(parser);
}

void finish_title(PlainState& state, xmlParserCtxtPtr parser, xmlNode* node, bool cleaned) {
  TitleData& title = state.title;
  if (!is_complete(title)) state.notes->dropped.add(state.title_line, dropped_text(title.name, title.tag_name));
  if (is_complete(title)) {
    declare_used_namespaces(title.tag_attribs, state.namespaces, node);
    if (cleaned) state.notes->cleaned.push_back(title.name);
    ++state.delivered;
    if (!hand_on(state, parser, [&] {
          check_title_name(title.name);
          (*state.sink)(std::move(title));
        }))
      return;
  }
  release_before(node);
}

void plain_end_element(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  PlainState& state = plain_state(parser);
  if (passes_over(parser, state)) return;
  LibxmlInternals::keep_entity_references(parser);
  xmlNode* node = LibxmlInternals::current_node(parser);
  const std::optional<TitlePart> part =
      state.open.empty() ? std::nullopt : std::optional<TitlePart>(state.open.back().part);
  if (part) state.open.pop_back();
  if (part == TitlePart::title) state.stand_ins->hide_child();
  if (part == TitlePart::text_child) state.stand_ins->hide_text();
  if (!part || part == TitlePart::title || part == TitlePart::unknown_child) {
    xmlSAX2EndElementNs(context, localname, prefix, uri);
  } else {
    LibxmlInternals::pop_node(parser);
  }
  state.node_depth = LibxmlInternals::node_depth(parser);
  if (--state.depth == 0) state.root_closed = true;
  if (state.entities_refused) {
    // Titles read past this point could lack what the refused entities held.
    xmlStopParser(parser);
    return;
  }
  const auto consumed = [&] { return static_cast<std::size_t>(xmlByteConsumed(parser)); };
  if (part == TitlePart::title) {
    state.child_holds_title = true;
    finish_title(state, parser, node, state.cleaner.take_changes_before(consumed()));
    return;
  }
  if (!part && node) note_outside(state, node);
  const bool title_child = part && state.open.back().part == TitlePart::title;
  // What was cleaned outside every title (in the header, say) belongs to none of them.
  if (title_child ? state.title_is_root : (!part && node && is_top_level(node)))
    state.cleaner.take_changes_before(consumed());
  if (!title_child) return;
  if (part == TitlePart::text_child) {
    if (state.text == &state.category) add_category(state.title, state.category);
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
  // As in fast_xml_iter: entity references in later text keep coming through.
  LibxmlInternals::keep_entity_references(parser);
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
  if (node_text > 0 && node_text + static_cast<std::size_t>(length) > LibxmlInternals::max_text_length()) {
    if (!state.limit) state.limit = ReadStop{HUGE_TEXT_REASON, xmlSAX2GetLineNumber(parser)};
    xmlStopParser(parser);
    return;
  }
  node_text += static_cast<std::size_t>(length);
  if (part == TitlePart::text_child && state.text_open) {
    state.stand_ins->show_text(LibxmlInternals::current_node(parser));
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

// The handler of a plain reading: the plain element, text and reference callbacks.
xmlSAXHandler plain_handler() {
  xmlSAXHandler sax = sax2_handler();
  sax.startElementNs = plain_start_element;
  sax.endElementNs = plain_end_element;
  sax.characters = plain_characters;
  sax.reference = plain_reference;
  return sax;
}

// Points a new plain reading's `state` at its title tags, its sink and its notes.
void start_plain_state(PlainState& state, const std::vector<std::string>& tag_names, const TitleSink& sink,
                       ReadNotes& notes) {
  state.tag_names = &tag_names;
  state.sink = &sink;
  state.notes = &notes;
  notes.digest_needed = true;
  notes.title_tags = tag_names;
  state.passed_over = &notes.passed_over;
  state.read_past = &notes.read_past;
  state.set_aside = &notes.set_aside;
}

// Reads the titles of a Logiqx DAT plainly, handing each to `sink` and noting in `notes`; false
// when it handed the file over, after `delivered` titles. Raises as read_logiqx_titles.
bool read_plain_titles(const DatSource& source, const std::vector<std::string>& tag_names, const TitleSink& sink,
                       ReadNotes& notes, std::size_t& delivered) {
  xmlSAXHandler sax = plain_handler();
  PlainState state;
  start_plain_state(state, tag_names, sink, notes);
  PushParser parser = make_push_parser(source, sax, state);
  StandIns stand_ins;  // taken out of the document before the parser frees it
  state.stand_ins = &stand_ins;
  push_file(source, parser.get(), state);
  delivered = state.delivered;
  return !state.handed_over;
}

// ---------------------------------------------------------------------------------------------
// Pieces
//
// A DAT whose body is read piece by piece gives every piece the bytes before the body and the
// root's end tag, so that each reads as a document of its own with the same prolog and root.
// The events of the whole file are those of its pieces one after another, provided every piece
// reads without a message of the parser: a cut inside a comment, a section, a value or an
// element other than the root leaves a piece that does not close, which the parser reports.

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where the text at `at`, which starts with `open`, ends: after the first `close` that follows,
// or npos.
std::size_t section_end(std::string_view text, std::size_t at, std::string_view open, std::string_view close) {
  const std::size_t found = text.find(close, at + open.size());
  return found == std::string_view::npos ? found : found + close.size();
}

// True when `text` passes the cleaning of text that XML cannot hold unchanged.
bool cleans_unchanged(std::string_view text) {
  XmlStreamCleaner cleaner;
  return cleaner.feed(text, false) == text && !cleaner.has_changes();
}

}  // namespace

std::optional<LogiqxFrame> logiqx_frame(std::string_view start, const std::vector<std::string>& tag_names) {
  // Pieces are read as they stand: a file in another encoding is read whole, converted.
  try {
    if (declared_encoding(start)) return std::nullopt;
  } catch (const DatReadError&) {
    return std::nullopt;
  }
  std::size_t at = start.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  bool doctype = false;
  while (true) {
    while (at < start.size() && is_xml_space(start[at])) ++at;
    const std::string_view rest = start.substr(std::min(at, start.size()));
    if (rest.size() < 2 || rest[0] != '<') return std::nullopt;
    std::size_t end = std::string_view::npos;
    if (rest.starts_with("<?")) {
      end = section_end(start, at, "<?", "?>");
    } else if (rest.starts_with("<!--")) {
      end = section_end(start, at, "<!--", "-->");
    } else if (rest.starts_with("<!DOCTYPE") && !doctype) {
      doctype = true;
      bool bracket = false;
      end = markup_tag_end(start, at, &bracket);
    } else if (rest[1] != '!' && rest[1] != '/' && !is_xml_space(rest[1])) {
      bool bracket = false;
      end = markup_tag_end(start, at, &bracket);
      if (end == std::string_view::npos || bracket || start[end - 2] == '/') return std::nullopt;
      std::size_t name_end = at + 1;
      while (name_end < end - 1 && !is_xml_space(start[name_end]) && start[name_end] != '>') ++name_end;
      const std::string_view name = start.substr(at + 1, name_end - at - 1);
      const std::string_view local = name.substr(name.find(':') + 1);
      const auto is_title = [&](std::string_view candidate) {
        return std::find(tag_names.begin(), tag_names.end(), candidate) != tag_names.end();
      };
      // A root element that is a title itself would be read once in every piece.
      if (is_title(name) || is_title(local) || !cleans_unchanged(start.substr(0, end))) return std::nullopt;
      return LogiqxFrame{std::string(start.substr(0, end)), "</" + std::string(name) + ">"};
    }
    if (end == std::string_view::npos) return std::nullopt;
    at = end;
  }
}

std::size_t logiqx_piece_end(std::string_view text, std::size_t from, const std::vector<std::string>& tag_names) {
  for (std::size_t at = text.find('<', from); at != std::string_view::npos; at = text.find('<', at + 1)) {
    for (const std::string& name : tag_names) {
      const std::size_t after = at + 1 + name.size();
      if (after >= text.size()) return std::string_view::npos;
      if (text.compare(at + 1, name.size(), name) != 0) continue;
      if (!is_xml_space(text[after]) && text[after] != '>' && text[after] != '/') continue;
      // Only between two elements: after a '>' and white space.
      std::size_t before = at;
      while (before > from && is_xml_space(text[before - 1])) --before;
      if (before > from && text[before - 1] == '>') return at;
    }
  }
  return std::string_view::npos;
}

bool read_logiqx_piece(const LogiqxFrame& frame, std::string_view piece, bool last, long line_shift,
                       const std::vector<std::string>& tag_names, const TitleSink& sink, ReadNotes& notes) {
  xmlSAXHandler sax = plain_handler();
  PlainState state;
  ReadNotes piece_notes;
  start_plain_state(state, tag_names, sink, piece_notes);
  state.line_shift = line_shift;
  PushParser parser = make_push_parser("piece", frame.prefix.size() + piece.size(), sax, state);
  StandIns stand_ins;  // taken out of the document before the parser frees it
  state.stand_ins = &stand_ins;
  const std::string_view parts[] = {frame.prefix, piece, last ? std::string_view() : std::string_view(frame.suffix)};
  const auto halted = [&] {
    return state.error || state.entities_refused || state.handed_over || LibxmlInternals::stopped(parser.get());
  };
  for (std::size_t n = 0; n < std::size(parts) && !halted(); ++n) {
    const std::string_view clean = state.cleaner.feed(parts[n], n + 1 == std::size(parts));
    if (!clean.empty()) xmlParseChunk(parser.get(), clean.data(), static_cast<int>(clean.size()), 0);
  }
  if (!halted()) xmlParseChunk(parser.get(), nullptr, 0, 1);
  // Cleaned bytes after a piece's last title belong to the first title of the next piece; the
  // warning about elements passed over is the whole reading's.
  const bool whole = !state.error && !state.handed_over && !state.entities_refused && !state.limit &&
                     !state.last_error && state.root_closed && !LibxmlInternals::callbacks_off(parser.get()) &&
                     (last || !state.cleaner.has_changes()) && piece_notes.passed_over.empty();
  notes.add(std::move(piece_notes));
  return whole;
}

FileDetails get_logiqx_file_details(const xmlNode* child, std::string_view file_type) {
  FileAttributes read;
  for (const xmlAttr* attribute = child->properties; attribute; attribute = attribute->next) {
    if (attribute->ns != nullptr) continue;
    if (const auto key = FileAttributes::key_read(as_chars(attribute->name))) {
      read.held[*key] = attribute_value(attribute);
      read.values[*key] = read.held[*key];
    }
  }
  return read.file(file_type);
}

void read_logiqx_titles(const DatSource& source, const std::vector<std::string>& tag_names, const TitleSink& sink) {
  ReadNotes notes;
  std::size_t delivered = 0;
  const bool plain = std::none_of(tag_names.begin(), tag_names.end(),
                                  [](const std::string& name) { return one_of(name, KNOWN_TITLE_CHILDREN); });
  if (!plain || !read_plain_titles(source, tag_names, sink, notes, delivered)) {
    notes = ReadNotes();
    read_tree_titles(source, tag_names, sink, notes, delivered);
  }
  notes.warn();
}

void read_logiqx_titles(const fs::path& dat_file, const std::vector<std::string>& tag_names, const TitleSink& sink) {
  const DatSource source(dat_file);
  read_logiqx_titles(source, tag_names, sink);
}

void read_logiqx_titles_through_tree(const fs::path& dat_file, const std::vector<std::string>& tag_names,
                                     const TitleSink& sink) {
  const DatSource source(dat_file);
  ReadNotes notes;
  read_tree_titles(source, tag_names, sink, notes, 0);
  notes.warn();
}

std::vector<TitleData> get_logiqx_titles(const fs::path& dat_file, const std::vector<std::string>& tag_names) {
  std::vector<TitleData> titles;
  read_logiqx_titles(dat_file, tag_names, [&titles](TitleData&& title) { titles.push_back(std::move(title)); });
  return titles;
}
