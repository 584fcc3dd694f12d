/*
 * Reads and writes fields of libxml2's parser context directly and wraps its node stack calls for
 * the DAT readers. Nothing is stored here: what a setter writes stays in the context and steers
 * the parser's later steps. A push_node needs a matching pop_node, or the stack no longer follows
 * the open elements.
 */
#include "modules/dat/libxml_internals.hpp"

#include <libxml/parserInternals.h>

void* LibxmlInternals::reader_state(xmlParserCtxtPtr parser) { return parser->_private; }

void LibxmlInternals::set_reader_state(xmlParserCtxtPtr parser, void* state) { parser->_private = state; }

xmlDoc* LibxmlInternals::document(xmlParserCtxtPtr parser) { return parser->myDoc; }

void LibxmlInternals::free_parser(xmlParserCtxtPtr parser) {
  if (parser->myDoc) xmlFreeDoc(parser->myDoc);
  parser->myDoc = nullptr;
  xmlFreeParserCtxt(parser);
}

xmlNode* LibxmlInternals::current_node(xmlParserCtxtPtr parser) { return parser->node; }

int LibxmlInternals::node_depth(xmlParserCtxtPtr parser) { return parser->nodeNr; }

int LibxmlInternals::max_depth() { return static_cast<int>(xmlParserMaxDepth); }

std::size_t LibxmlInternals::max_text_length() { return XML_MAX_TEXT_LENGTH; }

void LibxmlInternals::push_node(xmlParserCtxtPtr parser, xmlNode* node) {
  // As after a new element: the next text starts a text node of its own.
  parser->nodemem = -1;
  nodePush(parser, node);
}

void LibxmlInternals::pop_node(xmlParserCtxtPtr parser) {
  nodePop(parser);
  parser->nodemem = -1;
}

void LibxmlInternals::keep_entity_references(xmlParserCtxtPtr parser) { parser->wellFormed = 1; }

bool LibxmlInternals::stopped(xmlParserCtxtPtr parser) { return parser->instate == XML_PARSER_EOF; }

bool LibxmlInternals::callbacks_off(xmlParserCtxtPtr parser) { return parser->disableSAX != 0; }

// A namespace error clears only nsWellFormed, so wellFormed alone would pass a document with an
// undeclared prefix.
bool LibxmlInternals::parsed_well_formed(xmlParserCtxtPtr parser) { return parser->wellFormed && parser->nsWellFormed; }

void LibxmlInternals::set_error_handler(xmlParserCtxtPtr parser, xmlStructuredErrorFunc handler) {
  parser->sax->serror = handler;
}

void LibxmlInternals::drop_comments_and_instructions(xmlParserCtxtPtr parser) {
  parser->sax->comment = nullptr;
  parser->sax->processingInstruction = nullptr;
}

const xmlNode* LibxmlInternals::entity_nodes(const xmlEntity* entity) {
  const xmlNode* children = entity->children;
  // The marker is not a node and must not be dereferenced; turning it into null leaves callers one
  // case to test.
  return children == reinterpret_cast<const xmlNode*>(-1) ? nullptr : children;
}

// The end pointer lies one past the value's last byte: the closing quote for "ab" read from the
// input, zero for a rewritten copy.
bool LibxmlInternals::value_rewritten(const xmlChar** attribute) { return *attribute[4] == 0; }
