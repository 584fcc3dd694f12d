// What the DAT readers rely on of libxml2 beyond its documented calls, checked on the push parser
// the readers use. A failure here means the libxml2 in use behaves otherwise than the version
// LibxmlInternals was checked against: the readers must be looked at again before it is used.

#include "modules/dat/libxml_internals.hpp"

#include <gtest/gtest.h>

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "modules/dat/dat_source.hpp"
#include "modules/dat/xml_stream_internal.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using test_support::TempDir;
using test_support::write_file;

namespace {

// What the callbacks saw, beside what the readers' own state keeps (the limits reached).
struct Recorder : StreamState {
  std::string stand_in;             // elements of this name are pushed, not built
  std::string stop_after;           // the parser is stopped at the end of an element of this name
  bool keep_references = false;     // keep_entity_references at each text and end tag
  std::vector<std::string> events;  // "start NAME BEFORE>AFTER in PARENT", "end NAME BEFORE>AFTER";
                                    // "start NAME" / "end NAME" from a parser other than the document's
  std::vector<std::string> texts;   // the document parser's text, one entry for each call
  bool state_missing = false;       // a callback's parser did not lead to this recorder
  struct Attribute {
    std::string name;
    std::string value;  // from the value to its end
    bool rewritten = false;
  };
  std::vector<Attribute> attributes;  // of every element, in order
};

// The recorder of the parse under way, found without the parser's help.
thread_local Recorder* under_way = nullptr;

// The recorder of the parse under way; notes when the callback's parser does not lead to it.
Recorder& recorder(void* context) {
  Recorder& state = *under_way;
  if (LibxmlInternals::reader_state(static_cast<xmlParserCtxtPtr>(context)) != static_cast<StreamState*>(&state))
    state.state_missing = true;
  return state;
}

// True when the callback comes from the parser of the document (not one that reads an entity's text).
bool from_document(void* context, const Recorder& state) {
  return static_cast<xmlParserCtxtPtr>(context) == state.parser;
}

std::string name_of(const xmlNode* node) { return node ? as_chars(node->name) : "-"; }

void record_start(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri, int nb_namespaces,
                  const xmlChar** namespaces, int nb_attributes, int nb_defaulted, const xmlChar** attributes) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  Recorder& state = recorder(context);
  for (int i = 0; i < nb_attributes; ++i) {
    const xmlChar** attribute = attributes + 5 * i;
    state.attributes.push_back(
        {as_chars(attribute[0]),
         std::string(as_chars(attribute[3]), static_cast<std::size_t>(attribute[4] - attribute[3])),
         LibxmlInternals::value_rewritten(attribute)});
  }
  if (!from_document(context, state)) {
    xmlSAX2StartElementNs(context, localname, prefix, uri, nb_namespaces, namespaces, nb_attributes, nb_defaulted,
                          attributes);
    state.events.push_back("start " + std::string(as_chars(localname)));
    return;
  }
  const int before = LibxmlInternals::node_depth(parser);
  const std::string parent = name_of(LibxmlInternals::current_node(parser));
  if (as_chars(localname) == state.stand_in) {
    LibxmlInternals::push_node(parser, LibxmlInternals::current_node(parser));
  } else {
    xmlSAX2StartElementNs(context, localname, prefix, uri, nb_namespaces, namespaces, nb_attributes, nb_defaulted,
                          attributes);
  }
  state.events.push_back("start " + std::string(as_chars(localname)) + " " + std::to_string(before) + ">" +
                         std::to_string(LibxmlInternals::node_depth(parser)) + " in " + parent);
}

void record_end(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  Recorder& state = recorder(context);
  if (!from_document(context, state)) {
    xmlSAX2EndElementNs(context, localname, prefix, uri);
    state.events.push_back("end " + std::string(as_chars(localname)));
    return;
  }
  if (state.keep_references) LibxmlInternals::keep_entity_references(parser);
  const int before = LibxmlInternals::node_depth(parser);
  const std::string current = name_of(LibxmlInternals::current_node(parser));
  if (as_chars(localname) == state.stand_in) {
    LibxmlInternals::pop_node(parser);
  } else {
    xmlSAX2EndElementNs(context, localname, prefix, uri);
  }
  state.events.push_back("end " + std::string(as_chars(localname)) + " " + std::to_string(before) + ">" +
                         std::to_string(LibxmlInternals::node_depth(parser)) + " of " + current);
  if (as_chars(localname) == state.stop_after) xmlStopParser(parser);
}

void record_characters(void* context, const xmlChar* text, int length) {
  Recorder& state = recorder(context);
  if (from_document(context, state)) state.texts.emplace_back(as_chars(text), static_cast<std::size_t>(length));
  if (state.keep_references) LibxmlInternals::keep_entity_references(static_cast<xmlParserCtxtPtr>(context));
  xmlSAX2Characters(context, text, length);
}

// How a parse went.
struct Outcome {
  bool stopped_before_end = false;  // stopped() before the input was ended
  bool stopped = false;             // stopped() at the end
  bool callbacks_off = false;       // callbacks_off() at the end
  bool well_formed = false;         // parsed_well_formed() at the end
  std::string text;                 // the text content of the document's root element
};

// Feeds `document` to the readers' push parser in pieces as the readers do, with `state`'s
// callbacks, then ends the input; `inspect` sees the document built before the parser frees it.
Outcome parse(const std::string& document, Recorder& state, const std::function<void(xmlDoc*)>& inspect = {}) {
  TempDir dir;
  write_file(dir / "in.xml", document);
  xmlSAXHandler sax = sax2_handler();
  sax.startElementNs = record_start;
  sax.endElementNs = record_end;
  sax.characters = record_characters;
  under_way = &state;
  const DatSource source(dir / "in.xml");
  PushParser parser = make_push_parser(source, sax, state);
  EXPECT_EQ(LibxmlInternals::reader_state(parser.get()), static_cast<StreamState*>(&state));
  for (std::size_t at = 0; at < document.size(); at += CHUNK_SIZE)
    xmlParseChunk(parser.get(), document.data() + at, static_cast<int>(std::min(CHUNK_SIZE, document.size() - at)), 0);
  Outcome outcome;
  outcome.stopped_before_end = LibxmlInternals::stopped(parser.get());
  xmlParseChunk(parser.get(), nullptr, 0, 1);
  outcome.stopped = LibxmlInternals::stopped(parser.get());
  outcome.callbacks_off = LibxmlInternals::callbacks_off(parser.get());
  outcome.well_formed = LibxmlInternals::parsed_well_formed(parser.get());
  xmlDoc* built = LibxmlInternals::document(parser.get());
  if (xmlNode* root = built ? xmlDocGetRootElement(built) : nullptr) {
    xmlChar* content = xmlNodeGetContent(root);
    outcome.text = content ? as_chars(content) : "";
    xmlFree(content);
  }
  if (inspect) inspect(built);
  under_way = nullptr;
  return outcome;
}

std::string nested(const std::string& name, int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<" + name + ">";
  for (int i = 0; i < depth; ++i) text += "</" + name + ">";
  return text;
}

TEST(LibxmlInternals, TheNodeStackHoldsTheOpenElements) {
  Recorder state;
  const Outcome outcome = parse("<a><b><c/></b><d>t</d></a>", state);
  EXPECT_EQ(state.events,
            (std::vector<std::string>{"start a 0>1 in -", "start b 1>2 in a", "start c 2>3 in b", "end c 3>2 of c",
                                      "end b 2>1 of b", "start d 1>2 in a", "end d 2>1 of d", "end a 1>0 of a"}))
      << "the ending element is the current node until its end tag is handled";
  EXPECT_FALSE(outcome.stopped_before_end) << "the parser waits for more input";
  EXPECT_TRUE(outcome.stopped) << "and stops for good at its end";
  EXPECT_FALSE(outcome.callbacks_off);
  EXPECT_TRUE(outcome.well_formed);
  EXPECT_FALSE(state.state_missing);
  EXPECT_EQ(outcome.text, "t");
}

TEST(LibxmlInternals, PushedNodesStandInForElementsThatAreNotBuilt) {
  // Elements pushed rather than built count as the tree would count them, and what they hold
  // goes into the node pushed.
  Recorder state;
  state.stand_in = "s";
  const Outcome outcome = parse("<r><s><s><x>text</x></s></s><y/></r>", state);
  EXPECT_EQ(state.events,
            (std::vector<std::string>{"start r 0>1 in -", "start s 1>2 in r", "start s 2>3 in r", "start x 3>4 in r",
                                      "end x 4>3 of x", "end s 3>2 of r", "end s 2>1 of r", "start y 1>2 in r",
                                      "end y 2>1 of y", "end r 1>0 of r"}));
  EXPECT_EQ(outcome.text, "text");
  EXPECT_FALSE(outcome.callbacks_off);
}

TEST(LibxmlInternals, TheDepthLimitCountsPushedNodesAndStopsTheParser) {
  // The deepest stack is max_depth() + 1 nodes, built or pushed; one more stops the parser for
  // good with the message that limit_reason turns into the reason.
  for (const std::string stand_in : {"", "s"}) {
    SCOPED_TRACE(stand_in.empty() ? "built" : "pushed");
    for (const int depth : {LibxmlInternals::max_depth(), LibxmlInternals::max_depth() + 1}) {
      SCOPED_TRACE(depth);
      Recorder state;
      state.stand_in = stand_in;
      const Outcome outcome = parse("<r>" + nested("s", depth) + "</r>", state);
      const bool beyond = depth > LibxmlInternals::max_depth();
      EXPECT_EQ(outcome.stopped_before_end, beyond);
      EXPECT_EQ(outcome.callbacks_off, beyond);
      ASSERT_EQ(state.limit.has_value(), beyond);
      if (!beyond) {
        EXPECT_EQ(state.events.back(), "end r 1>0 of r");
        continue;
      }
      EXPECT_EQ(state.limit->reason, "elements are nested more than 256 levels deep");
      // The push that failed left the stack as it was.
      const std::string last_start = "start s " + std::to_string(depth) + ">" + std::to_string(depth) + " in ";
      ASSERT_FALSE(state.events.empty());
      EXPECT_EQ(state.events.back().substr(0, last_start.size()), last_start);
    }
  }
  EXPECT_EQ(LibxmlInternals::max_depth(), 256);
}

TEST(LibxmlInternals, AMalformedStartTagIsPoppedByTheParserItself) {
  // No end event comes when the element is popped: only the node stack tells that it is gone.
  // The end tag of its parent is then reported under its name.
  Recorder state;
  const Outcome outcome = parse("<r><b x=\"1\"<c/></r>", state);
  EXPECT_EQ(state.events, (std::vector<std::string>{"start r 0>1 in -", "start b 1>2 in r", "start c 1>2 in r",
                                                    "end c 2>1 of c", "end b 1>0 of r"}));
  EXPECT_FALSE(outcome.callbacks_off) << "the parser reads past the fault";
}

TEST(LibxmlInternals, AfterAnErrorEntityReferencesComeThroughOnlyWhenKept) {
  const std::string document = "<r><a></b><t>x&amp;y&#33;</t><u>&amp;z</u></r>";
  Recorder plain;
  const Outcome dropped = parse(document, plain);
  EXPECT_FALSE(dropped.well_formed) << "a mismatched end tag clears the well-formedness flag";
  EXPECT_EQ(dropped.text, "xy!z")
      << "libxml2 no longer drops entity references after an error: keep_entity_references may have become "
         "needless";
  Recorder kept;
  kept.keep_references = true;
  EXPECT_EQ(parse(document, kept).text, "x&y!&z");
}

TEST(LibxmlInternals, TheTextOfAnEntityIsReadByAParserOfItsOwnThatCarriesTheReaderState) {
  // The first reference to an entity with markup in it has the entity's text parsed with the
  // readers' callbacks, by another parser that leads to the same state: the readers tell its
  // events from the document's by the parser, and find their state through it.
  Recorder state;
  const Outcome outcome = parse("<!DOCTYPE r [<!ENTITY e \"<x>in</x>\">]>\n<r>&e;&e;<y/></r>", state);
  EXPECT_FALSE(state.state_missing);
  EXPECT_EQ(state.events, (std::vector<std::string>{"start r 0>1 in -", "start x", "end x", "start y 1>2 in r",
                                                    "end y 2>1 of y", "end r 1>0 of r"}));
  EXPECT_EQ(outcome.text, "inin");
}

TEST(LibxmlInternals, BlanksAreToldFromTextByTheChildrenOfTheCurrentNode) {
  // With blanks dropped (as the readers parse), a run of blanks is text or not by the children
  // of the node on top of the stack and by what follows. The event reader's stand-ins give the
  // nodes it pushes the children the tree would have for that reason.
  struct Case {
    std::string label;
    std::string document;
    std::string stand_in;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"before an end tag, after a child that was built", "<r><s/> </r>", "", {}},
      {"before an end tag, after a child that was pushed", "<r><s/> </r>", "s", {" "}},
      {"before an end tag, in an empty element", "<r> </r>", "", {" "}},
      {"before an end tag, after text", "<r>a<s/> </r>", "", {"a", " "}},
      {"before a start tag, in an empty element", "<r> <s/></r>", "", {}},
      {"before a start tag, after text", "<r>a<!-- c --> <s/></r>", "", {"a", " "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Recorder state;
    state.stand_in = c.stand_in;
    parse(c.document, state);
    EXPECT_EQ(state.texts, c.texts);
  }
}

TEST(LibxmlInternals, StopParserStopsForGoodAndTurnsTheCallbacksOff) {
  Recorder state;
  state.stop_after = "a";
  const Outcome outcome = parse("<r><a/><b/></r>", state);
  EXPECT_TRUE(outcome.stopped_before_end);
  EXPECT_TRUE(outcome.callbacks_off);
  EXPECT_EQ(state.events, (std::vector<std::string>{"start r 0>1 in -", "start a 1>2 in r", "end a 2>1 of a"}));
}

TEST(LibxmlInternals, AttributeValuesComeInPlaceUnlessRewritten) {
  // The event reader reads a value in place as it stands; in a rewritten one "&#38;" stands for
  // '&' and "&name;" for a reference, which xmlStringLenGetNodeList reads as the tree would.
  Recorder state;
  parse(
      "<!DOCTYPE r [<!ENTITY e \"E\">]>\n<r a=\"plain text\" b=\"x&amp;y\" c=\"&#38;\" d=\"&e;\" e=\"t&#233;\" "
      "f=\"caf\xc3\xa9\" g=\"a\tb\" h=\"&lt;\"/>",
      state);
  struct Case {
    std::string name;
    std::string value;
    bool rewritten;
  };
  const Case cases[] = {
      {"a", "plain text", false}, {"b", "x&#38;y", true},     {"c", "&#38;", true}, {"d", "&e;", true},
      {"e", "t\xc3\xa9", true},   {"f", "caf\xc3\xa9", true}, {"g", "a b", true},   {"h", "<", true},
  };
  ASSERT_EQ(state.attributes.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(state.attributes[i].name, cases[i].name);
    EXPECT_EQ(state.attributes[i].value, cases[i].value);
    EXPECT_EQ(state.attributes[i].rewritten, cases[i].rewritten);
  }
  XmlDocument document(xmlNewDoc(as_xml("1.0")));
  xmlNode* list = xmlStringLenGetNodeList(document.get(), as_xml("x&#38;y"), 7);
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(as_chars(list->content), "x&y");
  xmlFreeNodeList(list);
}

// The node list `nodes` as "text 'x'" and "reference e" entries.
std::vector<std::string> describe(const xmlNode* nodes) {
  std::vector<std::string> entries;
  for (const xmlNode* node = nodes; node; node = node->next) {
    if (node->type == XML_TEXT_NODE)
      entries.push_back("text '" + std::string(node->content ? as_chars(node->content) : "") + "'");
    else if (node->type == XML_ENTITY_REF_NODE) entries.push_back("reference " + std::string(as_chars(node->name)));
    else entries.push_back("node of type " + std::to_string(node->type));
  }
  return entries;
}

TEST(LibxmlInternals, AnEntityInAnAttributeValueGetsTheNodeListValuesAreExpandedFrom) {
  // Without entity substitution an attribute that refers to a declared entity holds a reference
  // node; the entity's own node list, built for it, holds its text and its references in turn.
  Recorder state;
  std::vector<std::string> value, outer, inner;
  bool declared = false;
  parse("<!DOCTYPE r [<!ENTITY e \"E\"><!ENTITY f \"x&e;y\"><!ENTITY g \"unused\">]>\n<r a=\"&f;\"/>", state,
        [&](xmlDoc* document) {
          const xmlNode* root = xmlDocGetRootElement(document);
          ASSERT_NE(root, nullptr);
          ASSERT_NE(root->properties, nullptr);
          value = describe(root->properties->children);
          const xmlEntity* f = xmlGetDocEntity(document, as_xml("f"));
          const xmlEntity* e = xmlGetDocEntity(document, as_xml("e"));
          const xmlEntity* g = xmlGetDocEntity(document, as_xml("g"));
          ASSERT_TRUE(f && e && g);
          declared = true;
          outer = describe(LibxmlInternals::entity_nodes(f));
          inner = describe(LibxmlInternals::entity_nodes(e));
          EXPECT_EQ(LibxmlInternals::entity_nodes(g), nullptr) << "no list for an entity nothing refers to";
        });
  ASSERT_TRUE(declared);
  EXPECT_EQ(value, (std::vector<std::string>{"reference f"}));
  EXPECT_EQ(outer, (std::vector<std::string>{"text 'x'", "reference e", "text 'y'"}));
  EXPECT_EQ(inner, (std::vector<std::string>{"text 'E'"}));
}

TEST(LibxmlInternals, ATextNodeStopsTheParserBeyondTheLongestText) {
  // The event reader counts the text it builds no node for against the same limit.
  for (const std::size_t length : {LibxmlInternals::max_text_length(), LibxmlInternals::max_text_length() + 1}) {
    SCOPED_TRACE(length);
    Recorder state;
    const Outcome outcome = parse("<r>" + std::string(length, 't') + "</r>", state);
    const bool beyond = length > LibxmlInternals::max_text_length();
    EXPECT_EQ(outcome.callbacks_off, beyond);
    ASSERT_EQ(state.limit.has_value(), beyond);
    if (beyond) {
      EXPECT_EQ(state.limit->reason, HUGE_TEXT_REASON);
    }
  }
  EXPECT_EQ(LibxmlInternals::max_text_length(), 10'000'000u);
}

TEST(LibxmlInternals, AWellFormedDocumentIsToldFromOneThatIsNot) {
  struct Case {
    std::string text;
    bool well_formed;
  };
  const Case cases[] = {
      {"<a x=\"1\"/>", true}, {"<a></b>", false}, {"<p:a/>", false}, {"<a xmlns:p=\"u\"><p:b/></a>", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    ASSERT_NE(context, nullptr);
    LibxmlInternals::set_error_handler(context, silent_error);
    XmlDocument document(xmlCtxtReadMemory(context, c.text.data(), static_cast<int>(c.text.size()), nullptr, "UTF-8",
                                           XML_PARSE_NONET | XML_PARSE_RECOVER));
    EXPECT_EQ(LibxmlInternals::parsed_well_formed(context), c.well_formed);
    xmlFreeParserCtxt(context);
  }
}

}  // namespace
