#include "modules/dat/xml_stream.hpp"

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "dat_reader_test_support.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using dat_reader_test::fixture;
using test_support::TempDir;
using test_support::write_file;

namespace {

// --- lenient parser and namespaces --------------------------------------------------------

TEST(LenientParser, RecoversAndDropsCommentsAndInstructions) {
  XmlParser parser = define_xml_parser();
  EXPECT_TRUE(parser.options() & XML_PARSE_RECOVER);
  EXPECT_TRUE(parser.options() & XML_PARSE_NONET);
  EXPECT_FALSE(parser.options() & XML_PARSE_NOENT);
  EXPECT_FALSE(parser.options() & XML_PARSE_DTDLOAD);

  XmlDocument document = parser.parse("<a>one<!-- note --><?pi x?><![CDATA[ <two> ]]><b>three</a>");
  ASSERT_TRUE(document);
  xmlNode* root = xmlDocGetRootElement(document.get());
  int comments = 0;
  for (xmlNode* child = root->children; child; child = child->next)
    if (child->type == XML_COMMENT_NODE || child->type == XML_PI_NODE) ++comments;
  EXPECT_EQ(comments, 0);
  xmlChar* text = xmlNodeGetContent(root);
  EXPECT_STREQ(reinterpret_cast<char*>(text), "one <two> three");
  xmlFree(text);

  EXPECT_FALSE(parser.parse("</only-an-end-tag>"));
  EXPECT_FALSE(parser.parse(""));
}

TEST(LenientParser, NeverReadsExternalEntities) {
  TempDir dir;
  write_file(dir / "secret.txt", "SECRET");
  std::string uri = "file://" + (dir / "secret.txt").string();
  XmlDocument document = define_xml_parser().parse("<!DOCTYPE a [<!ENTITY e SYSTEM \"" + uri + "\">]><a>x&e;y</a>");
  ASSERT_TRUE(document);
  xmlChar* text = xmlNodeGetContent(xmlDocGetRootElement(document.get()));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text)).find("SECRET"), std::string::npos);
  xmlFree(text);
}

TEST(CleanNamespaces, DropsNamespacedAttributesAndUnusedDeclarations) {
  XmlDocument document = define_xml_parser().parse(
      "<x:top xmlns:x=\"urn:x\" xmlns:y=\"urn:y\" xmlns:z=\"urn:z\" y:gone=\"1\" kept=\"2\">"
      "<inner xmlns:w=\"urn:w\" z:stays=\"3\"/></x:top>");
  ASSERT_TRUE(document);
  xmlNode* root = clean_namespaces(xmlDocGetRootElement(document.get()));
  std::vector<std::string> declared;
  for (xmlNs* ns = root->nsDef; ns; ns = ns->next) declared.emplace_back(reinterpret_cast<const char*>(ns->prefix));
  EXPECT_EQ(declared, (std::vector<std::string>{"x", "z"})) << "x names the element, z an inner attribute";
  EXPECT_EQ(xmlHasProp(root, reinterpret_cast<const xmlChar*>("gone")), nullptr);
  EXPECT_NE(xmlHasProp(root, reinterpret_cast<const xmlChar*>("kept")), nullptr);
  xmlNode* inner = root->children;
  EXPECT_EQ(inner->nsDef, nullptr) << "the unused w declaration of the inner element";
  EXPECT_NE(inner->properties, nullptr) << "only the element's own namespaced attributes go";
}

// --- streaming ----------------------------------------------------------------------------

TEST(FastXmlIter, HoldsOneTitleAndThePathAboveIt) {
  TempDir dir;
  std::string contents = "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>N</name></header>\n";
  for (int i = 0; i < 200; ++i)
    contents += "<game name=\"G" + std::to_string(i) + "\"><description>D</description><rom name=\"r\" crc=\"" +
                std::to_string(i) + "\"/></game>\n";
  contents += "</datafile>\n";
  write_file(dir / "many.dat", contents);

  int reported = 0;
  std::size_t most_earlier_siblings = 0;
  bool earlier_sibling_kept_contents = false;
  fast_xml_iter({dir / "many.dat", {"game"}}, [&](xmlNode* element) {
    ++reported;
    std::size_t earlier = 0;
    for (xmlNode* sibling = element->prev; sibling; sibling = sibling->prev) {
      ++earlier;
      bool earlier_title = sibling->type == XML_ELEMENT_NODE && xmlStrEqual(sibling->name, element->name);
      if (earlier_title && (sibling->children || sibling->properties)) earlier_sibling_kept_contents = true;
    }
    most_earlier_siblings = std::max(most_earlier_siblings, earlier);
    EXPECT_EQ(element->parent->prev, nullptr) << "nothing stays before the root";
  });
  EXPECT_EQ(reported, 200);
  EXPECT_LE(most_earlier_siblings, 1u) << "only the previous, cleared title (or the header) may remain";
  EXPECT_FALSE(earlier_sibling_kept_contents);
}

TEST(FastXmlIter, ErrorOfTheCallbackStopsTheParse) {
  int reported = 0;
  EXPECT_THROW(fast_xml_iter({fixture("titles_malformed.dat"), {"game"}},
                             [&](xmlNode*) {
                               if (++reported == 2) throw std::runtime_error("stop");
                             }),
               std::runtime_error);
  EXPECT_EQ(reported, 2);
}

}  // namespace
