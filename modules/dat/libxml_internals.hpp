#pragma once
// What the DAT readers of this folder rely on of libxml2 beyond its documented calls: the fields
// of the parser context they read and write, the parser's node stack, which the streaming
// Logiqx reader drives itself for the elements it builds no node for, the form in which the
// parser hands attribute values to startElementNs, and the node lists it builds of declared
// entities, from which attribute values are expanded. Beyond these fields the event reader relies
// on two ways of the parser: it tells a run of blanks from text by the children of the node on
// top of its stack (hence the reader's stand-in nodes), and it parses the text of an entity with
// markup by a parser of its own that calls the same callbacks. Internal to modules/dat/: nothing
// else reads or writes a parser context's fields.
//
// Checked against libxml2 2.9.14 (Debian 12: 2.9.14+dfsg-1.3~deb12u6).
// tests/dat/libxml_internals_test.cpp feeds documents through the push parser and fails where
// another version behaves otherwise: run it before building with one.

#include <cstddef>

#include <libxml/entities.h>
#include <libxml/parser.h>

class LibxmlInternals {
 public:
  // The state a reader hangs on its parser (the context's _private field), or null. The parser
  // that reads an entity's text for the document's parser carries the same state.
  static void* reader_state(xmlParserCtxtPtr parser);
  static void set_reader_state(xmlParserCtxtPtr parser, void* state);

  // The document the parser builds; null before the document has started.
  static xmlDoc* document(xmlParserCtxtPtr parser);
  // Frees the parser and the document it built, which xmlFreeParserCtxt leaves.
  static void free_parser(xmlParserCtxtPtr parser);

  // The element the parser's next node goes into: the top of its node stack (null outside the
  // root element).
  static xmlNode* current_node(xmlParserCtxtPtr parser);
  // How many nodes the node stack holds: one for each element open, as the tree would have them.
  static int node_depth(xmlParserCtxtPtr parser);
  // The deepest node stack libxml2 allows; pushing beyond it stops the parser with an
  // "Excessive depth" message and leaves the stack as it was.
  static int max_depth();
  // The longest text node libxml2 builds; text beyond it stops the parser with a "huge text
  // node" message.
  static std::size_t max_text_length();
  // Pushes `node` as xmlSAX2StartElementNs pushes a new element, within max_depth. Like that
  // call, it leaves the parser unsure of the size of the text node it last built: text given to
  // xmlSAX2Characters next must not go into a node whose last child is text (libxml2 would fail
  // to append it), which the readers never do: they build no text where they push a node.
  static void push_node(xmlParserCtxtPtr parser, xmlNode* node);
  // Pops the top node as xmlSAX2EndElementNs does, with the same caution for the next text.
  static void pop_node(xmlParserCtxtPtr parser);

  // After a recoverable error libxml2 stops passing entity references (even "&amp;") on to the
  // text that follows; marking the document well-formed again at each event keeps them coming.
  static void keep_entity_references(xmlParserCtxtPtr parser);
  // True once the parser has stopped for good: at the end of the input, by xmlStopParser, or at
  // a limit or fatal fault.
  static bool stopped(xmlParserCtxtPtr parser);
  // True when the parser calls no more callbacks. With recovery on, that happens only at a limit,
  // a fatal fault or xmlStopParser, never at a fault it reads past.
  static bool callbacks_off(xmlParserCtxtPtr parser);
  // True when the last document parsed with `parser` is well-formed, namespaces included.
  static bool parsed_well_formed(xmlParserCtxtPtr parser);

  // Sends the parser's messages to `handler` (a structured handler) instead of the console.
  static void set_error_handler(xmlParserCtxtPtr parser, xmlStructuredErrorFunc handler);
  // Builds no comment and no processing instruction nodes.
  static void drop_comments_and_instructions(xmlParserCtxtPtr parser);

  // The node list libxml2 built of the declared `entity` when a value in the tree referred to it
  // (texts and references to other entities), which attribute values are expanded from; null
  // when it has none, or while libxml2 is still building it (it then marks it with the address
  // -1).
  static const xmlNode* entity_nodes(const xmlEntity* entity);

  // True when libxml2 had to rewrite the value of `attribute` (five fields of startElementNs's
  // attribute array: name, prefix, URI, value, end of value): it then hands over a copy that ends
  // in a zero byte, in which "&#38;" stands for '&' and "&name;" for a reference to an entity.
  // A value that needed no rewriting points into the input, ending at its closing quote, and
  // holds no '&'.
  static bool value_rewritten(const xmlChar** attribute);
};
