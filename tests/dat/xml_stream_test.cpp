/*
 * Exercises the reading layers under the DAT readers: the lenient XML parser, the namespace
 * clean-up, the element-by-element iteration over a file, the line reader, and the limit on a
 * title's name in both DAT formats. Most inputs are built in the test and written to a temporary
 * folder, then read back through a callback or sink that records what arrives. The limit tests
 * share one rule: a text of MAX_TEXT_BYTES passes, and a longer one ends the reading with a
 * DatReadError that carries a reason and a line number.
 */
#include "modules/dat/xml_stream.hpp"

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dat_reader_test_support.hpp"
#include "modules/dat/clrmamepro_reader.hpp"
#include "modules/dat/dat_source.hpp"
#include "modules/dat/logiqx_reader.hpp"
#include "modules/dat/xml_stream_internal.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using dat_reader_test::fixture;
using dat_reader_test::TITLE_TAGS;
using test_support::TempDir;
using test_support::write_file;

namespace {

// --- lenient parser and namespaces --------------------------------------------------------

TEST(LenientParser, RecoversAndDropsCommentsAndInstructions) {
  // Recovery is on and the network off. Entity substitution and the loading of external DTDs stay
  // off, which the external entity test below relies on as well.
  XmlParser parser = define_xml_parser();
  EXPECT_TRUE(parser.options() & XML_PARSE_RECOVER);
  EXPECT_TRUE(parser.options() & XML_PARSE_NONET);
  EXPECT_FALSE(parser.options() & XML_PARSE_NOENT);
  EXPECT_FALSE(parser.options() & XML_PARSE_DTDLOAD);

  // The b element is never closed, so this parses only through recovery. The CDATA section keeps
  // its own spaces and its angle brackets as text: "one", " <two> " and "three" join to "one <two>
  // three".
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

  // Recovery has its limit: input without any element gives a null document, which callers have to
  // check for.
  EXPECT_FALSE(parser.parse("</only-an-end-tag>"));
  EXPECT_FALSE(parser.parse(""));
}

TEST(LenientParser, NeverReadsExternalEntities) {
  TempDir dir;
  write_file(dir / "secret.txt", "SECRET");
  std::string uri = "file://" + (dir / "secret.txt").string();
  // The entity names a file that exists and can be read, so its text would appear between x and y
  // if the parser followed the reference.
  XmlDocument document = define_xml_parser().parse("<!DOCTYPE a [<!ENTITY e SYSTEM \"" + uri + "\">]><a>x&e;y</a>");
  ASSERT_TRUE(document);
  xmlChar* text = xmlNodeGetContent(xmlDocGetRootElement(document.get()));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text)).find("SECRET"), std::string::npos);
  xmlFree(text);
}

TEST(CleanNamespaces, DropsNamespacedAttributesAndUnusedDeclarations) {
  // Of the three prefixes on the root, x is used by the element's own name, y only by an attribute
  // that is to be dropped, and z only by the inner element. So y loses its last use during the
  // clean-up, and z has to survive although the root doesn't use it.
  XmlDocument document = define_xml_parser().parse(
      "<x:top xmlns:x=\"urn:x\" xmlns:y=\"urn:y\" xmlns:z=\"urn:z\" y:gone=\"1\" kept=\"2\">"
      "<inner xmlns:w=\"urn:w\" z:stays=\"3\"/></x:top>");
  ASSERT_TRUE(document);
  xmlNode* root = clean_namespaces(xmlDocGetRootElement(document.get()));
  std::vector<std::string> declared;
  for (xmlNs* ns = root->nsDef; ns; ns = ns->next) declared.emplace_back(reinterpret_cast<const char*>(ns->prefix));
  EXPECT_EQ(declared, (std::vector<std::string>{"x", "z"})) << "x names the element, z an inner attribute";
  // xmlHasProp looks at the local name without regard to the namespace, so it would still find
  // y:gone under "gone".
  EXPECT_EQ(xmlHasProp(root, reinterpret_cast<const xmlChar*>("gone")), nullptr);
  EXPECT_NE(xmlHasProp(root, reinterpret_cast<const xmlChar*>("kept")), nullptr);
  // The markup has no white space between the two tags, so the first child is the inner element
  // and not a text node.
  xmlNode* inner = root->children;
  EXPECT_EQ(inner->nsDef, nullptr) << "the unused w declaration of the inner element";
  EXPECT_NE(inner->properties, nullptr) << "only the element's own namespaced attributes go";
}

// --- streaming ----------------------------------------------------------------------------

TEST(FastXmlIter, HoldsOneTitleAndThePathAboveIt) {
  TempDir dir;
  std::string contents = "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>N</name></header>\n";
  // Each title is followed by a line feed, which gives the parser text nodes between titles. They
  // have to be cleared away too, or the sibling count below would grow with the file.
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
    // Counts nodes of every type, not just elements. A title that is still there is acceptable
    // only once its children and attributes are gone.
    for (xmlNode* sibling = element->prev; sibling; sibling = sibling->prev) {
      ++earlier;
      bool earlier_title = sibling->type == XML_ELEMENT_NODE && xmlStrEqual(sibling->name, element->name);
      if (earlier_title && (sibling->children || sibling->properties)) earlier_sibling_kept_contents = true;
    }
    most_earlier_siblings = std::max(most_earlier_siblings, earlier);
    // The parent of a title is the root element here, so this looks at what precedes the root in
    // the document.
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
                               // Throws from inside the second report. The count of 2 afterwards
                               // shows that no further title was reported, and the exception
                               // reaches the caller as it was thrown.
                               if (++reported == 2) throw std::runtime_error("stop");
                             }),
               std::runtime_error);
  EXPECT_EQ(reported, 2);
}

// --- lines ---------------------------------------------------------------------------------

TEST(TextLines, ALineLongerThanTheLongestTextIsRefusedWithItsNumber) {
  // The limit applies to the line without its ending. The cases mix "\n", "\r\n" and a lone "\r":
  // each ends one line, so in "a\\r\\nb\\r" followed by the long text, the long line is number 3.
  const std::string longest(MAX_TEXT_BYTES, 'x');
  struct Case {
    std::string label;
    std::string contents;
    std::vector<std::size_t> sizes;  // of the lines read before the end or the refusal
    long refused_at;                 // 0: read to the end
  };
  const Case cases[] = {
      {"lines as long as the longest text",
       "a\n" + longest + "\r\n" + longest + "\rb",
       {1, MAX_TEXT_BYTES, MAX_TEXT_BYTES, 1},
       0},
      {"a line one byte longer", "a\n" + longest + "x\nb\n", {1}, 2},
      {"a longer line that ends the file", "a\r\nb\r" + longest + "x", {1, 1}, 3},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "lines.txt", c.contents);
    for (const bool in_memory : {false, true}) {
      SCOPED_TRACE(in_memory ? "from memory" : "from the file");
      // Declared before the reader, so that the source outlives it when the lines come from the
      // file.
      std::optional<DatSource> source;
      if (!in_memory) source.emplace(dir / "lines.txt");
      TextLines lines = in_memory ? TextLines(c.contents) : TextLines(*source);
      std::vector<std::size_t> sizes;
      std::string line;
      try {
        while (lines.next(line)) sizes.push_back(line.size());
        // Reached only when the reading got to the end, so a case that expects a refusal fails
        // here if none comes.
        EXPECT_EQ(c.refused_at, 0);
      } catch (const DatReadError& error) {
        EXPECT_EQ(error.reason, LONG_LINE_REASON);
        EXPECT_EQ(error.line, c.refused_at);
      }
      // Checked after a refusal as well: the lines before the long one must have been delivered.
      EXPECT_EQ(sizes, c.sizes);
    }
  }
}

TEST(TextLines, HoldNoMoreThanALineWhateverTheFileHolds) {
  // A gibibyte of NUL bytes and then a line feed, as a file made at its full size and only partly
  // written holds: the reading refuses it within a few times the longest line.
  if (dat_reader_test::SANITIZED) GTEST_SKIP() << "a sanitizer's own memory counts against the limit";
  TempDir dir;
  dat_reader_test::write_sparse(dir / "lines.txt", "a\n", dat_reader_test::GIBIBYTE, "\nb\n");
  // The limit is 64 MiB against a gibibyte of input, so reading the whole line into memory can't
  // succeed. The status tells the failures apart: 1 for a wrong first line, 2 for a wrong error, 3
  // for no error at all.
  const int status = dat_reader_test::run_within_memory(64 << 20, [&] {
    const DatSource source(dir / "lines.txt");
    TextLines lines(source);
    std::string line;
    if (!lines.next(line) || line != "a") return 1;
    try {
      lines.next(line);
    } catch (const DatReadError& error) {
      return error.line == 2 && error.reason == LONG_LINE_REASON ? 0 : 2;
    }
    return 3;
  });
  EXPECT_EQ(status, 0);
}

// --- title names ---------------------------------------------------------------------------

TEST(TitleNames, ANameLongerThanTheLongestTextRefusesTheDatInEitherFormat) {
  // One rule in both formats: a title whose name is longer than MAX_TEXT_BYTES refuses the DAT
  // at the title's end. In a CLRMamePro DAT the line that holds the name is longer still; a
  // Logiqx name can grow through entities beyond what the parser takes as one value.
  const std::string rom = "<rom name=\"r\" size=\"1\" crc=\"00000001\"/>";
  const std::string entity(1'000'000, 'n');
  const auto logiqx = [&](int references) {
    std::string name;
    for (int i = 0; i < references; ++i) name += "&e;";
    // The padding lets entity references expand as far as the name needs.
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile [\n<!ENTITY e \"" + entity +
           "\">\n]>\n<datafile>\n<header><name>N</name></header>\n<!-- " + std::string(2'500'000, 'p') +
           " -->\n<game name=\"" + name + "\">" + rom + "</game>\n<game name=\"B (USA)\">" + rom +
           "</game>\n</datafile>\n";
  };
  const auto clrmamepro = [](std::size_t name_size) {
    return "clrmamepro (\n\tname \"N\"\n)\n\ngame (\n\tname \"" + std::string(name_size, 'n') +
           "\"\n\trom ( name r size 1 crc 00000001 )\n)\n";
  };
  struct Case {
    std::string label;
    std::string contents;
    bool is_clrmamepro;
    std::string reason;  // empty: read to the end
    long line;
  };
  const Case cases[] = {
      {"a Logiqx name as long as the longest text", logiqx(10), false, "", 0},
      {"a Logiqx name longer than the longest text", logiqx(11), false, LONG_NAME_REASON, 8},
      {"a CLRMamePro name as long as a line may hold", clrmamepro(MAX_TEXT_BYTES - 8), true, "", 0},
      {"a CLRMamePro name longer than the longest text", clrmamepro(MAX_TEXT_BYTES + 1), true, LONG_LINE_REASON, 6},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.dat", c.contents);
    for (const bool through_tree : {false, true}) {
      // The second route through a tree exists for the XML format only.
      if (c.is_clrmamepro && through_tree) continue;
      SCOPED_TRACE(through_tree ? "through the tree" : "plainly");
      std::vector<std::size_t> sizes;
      const TitleSink sink = [&](TitleData&& title) { sizes.push_back(title.name.size()); };
      try {
        if (c.is_clrmamepro) {
          read_clrmamepro_titles(dir / "in.dat", Dat{}, sink);
        } else if (through_tree) {
          read_logiqx_titles_through_tree(dir / "in.dat", TITLE_TAGS, sink);
        } else {
          read_logiqx_titles(dir / "in.dat", TITLE_TAGS, sink);
        }
        EXPECT_TRUE(c.reason.empty()) << "read to the end";
        // The first title is the one with the long name, so its size is the one to hold against
        // the limit.
        ASSERT_FALSE(sizes.empty());
        EXPECT_LE(sizes[0], MAX_TEXT_BYTES);
      } catch (const DatReadError& error) {
        EXPECT_EQ(error.reason, c.reason);
        EXPECT_EQ(error.line, c.line);
      }
    }
  }
}

}  // namespace
