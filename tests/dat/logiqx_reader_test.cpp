/*
 * Runs the Logiqx DAT reader on fixtures and small written files, and checks the titles handed on,
 * the warnings printed and the DatReadError that refuses a file. Titles come as a vector from
 * get_logiqx_titles, or one by one through a TitleSink from the plain reading and the reading
 * through the tree. The tree reading is the yardstick: reading() turns a run into text, and both
 * runs must give the same. reading_in_pieces() builds that text from a frame and separately read
 * pieces, and is compared with the plain run. Warnings can be checked because a
 * PlainConsoleCapture is alive during the reading.
 */
#include "modules/dat/logiqx_reader.hpp"

#include <gtest/gtest.h>

#include <libxml/tree.h>

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "dat_reader_test_support.hpp"
#include "modules/dat/dat_source.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using dat_reader_test::FFFD;
using dat_reader_test::fixture;
using dat_reader_test::names_of;
using dat_reader_test::title_named;
using dat_reader_test::TITLE_TAGS;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

namespace {

TEST(LogiqxTitles, TitleFieldsAttributesAndFiles) {
  std::vector<TitleData> titles = get_logiqx_titles(fixture("titles_logiqx.dat"), TITLE_TAGS);
  EXPECT_EQ(names_of(titles),
            (std::vector<std::string>{"Bramble Knights (USA, Europe) (En,Fr,De)", "Pocket System BIOS (World)",
                                      "Deep Tide (Japan) (Proto)", "Deep Tide (Japan) (Proto)"}))
      << "no title without a name or without a file with a digest; same-named titles stay";

  const TitleData& game = titles[0];
  EXPECT_EQ(game.tag_name, "game");
  EXPECT_EQ(game.description, "Bramble Knights (USA, Europe) (En,Fr,De)") << "the first description";
  // A std::set holds a repeated category once and in sorted order, so the order in the file does
  // not show here.
  EXPECT_EQ(game.categories, (std::set<std::string>{"Demos", "Games"}));
  EXPECT_EQ(game.tag_attribs, (TagAttribs{{"id", "0042"}, {"status", "verified"}}));
  ASSERT_EQ(game.files.size(), 2u);
  // The expected record sets just the values the rom should have. An unset value equals an empty
  // one, so the comparison also fails if the reader fills sha1, sha256, mia or header.
  FileDetails rom;
  rom.set(FileDetails::NAME, "Bramble Knights (USA, Europe) (En,Fr,De).pks");
  rom.set(FileDetails::SIZE, "524288");
  rom.set(FileDetails::CRC, "1B2C3D4E");
  rom.set(FileDetails::MD5, "AA112233445566778899AABBCCDDEEFF");
  rom.set(FileDetails::TYPE, "rom");
  EXPECT_EQ(game.files[0], rom) << "values as written, before any lower-casing";
  FileDetails disk;
  disk.set(FileDetails::NAME, "Bramble Knights (Track 2)");
  disk.set(FileDetails::SHA1, "BB112233445566778899AABBCCDDEEFF00112233");
  disk.set(FileDetails::TYPE, "disk");
  disk.set(FileDetails::MIA, "yes");
  disk.set(FileDetails::HEADER, "No-Intro_PKS.xml");
  EXPECT_EQ(game.files[1], disk);

  const TitleData& bios = titles[1];
  EXPECT_EQ(bios.tag_name, "machine");
  EXPECT_EQ(bios.description, "") << "an empty description";
  EXPECT_TRUE(bios.categories.empty());
  EXPECT_EQ(bios.files.at(0).sha256(), "cc112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
}

TEST(LogiqxTitles, UnrecognisedChildrenAreAsciiXml) {
  std::vector<TitleData> titles = get_logiqx_titles(fixture("titles_logiqx.dat"), TITLE_TAGS);
  // Children the title has no field for come back as serialised XML in ASCII: U+00E8 is written as
  // &#232; and U+00F6 as &#246;, while markup characters in text stay escaped.
  EXPECT_EQ(titles.at(0).unrecognized_children,
            (std::vector<std::string>{
                "<video screen=\"raster\" orientation=\"vertical\" width=\"160\"/>",
                "<trurip><publisher>Caff&#232; &amp; S&#246;hne &lt;GmbH&gt;</publisher>cut &lt;here&gt;</trurip>"}))
      << "release children are dropped; CDATA becomes text; comments go";
  EXPECT_TRUE(titles.at(1).unrecognized_children.empty());
}

TEST(LogiqxTitles, OnlyTheRequestedElementNamesAreTitles) {
  std::vector<TitleData> games = get_logiqx_titles(fixture("titles_logiqx.dat"), {"game"});
  // The same fixture gives four titles with TITLE_TAGS. One of them is a machine element, which is
  // not asked for here, so three remain.
  EXPECT_EQ(games.size(), 3u);
  EXPECT_TRUE(std::none_of(games.begin(), games.end(), [](const TitleData& t) { return t.tag_name == "machine"; }));
}

TEST(LogiqxTitles, NestedAndNamespacedElements) {
  TempDir dir;
  // The first game lies inside a group element and must still be found. The o:game has a title's
  // local name but lies in a namespace, so it must not be read. The last game carries an attribute
  // and a child from that namespace, and both must be kept.
  write_file(dir / "nested.dat",
             "<?xml version=\"1.0\"?>\n<datafile xmlns:o=\"urn:other\">\n<header><name>N</name></header>\n"
             "<group><game name=\"Inside (USA)\"><rom name=\"i\" crc=\"1\"/></game></group>\n"
             "<o:game name=\"Other (USA)\"><rom name=\"o\" crc=\"2\"/></o:game>\n"
             "<game name=\"Ns (USA)\" o:flag=\"x\"><o:note>hi</o:note><rom name=\"n\" crc=\"3\"/></game>\n"
             "</datafile>\n");
  std::vector<TitleData> titles;
  {
    // Keeps the warning about the o:game element out of the test's output; its wording is checked
    // in the next test.
    test_support::PlainConsoleCapture capture;
    titles = get_logiqx_titles(dir / "nested.dat", TITLE_TAGS);
  }
  EXPECT_EQ(names_of(titles), (std::vector<std::string>{"Inside (USA)", "Ns (USA)"}));
  // No xmlns:o entry is expected beside o:flag, because the datafile tag already declares that
  // prefix and is written out as it was read. The name attribute is not repeated here either: it
  // becomes the title's name.
  EXPECT_EQ(titles.at(1).tag_attribs, (TagAttribs{{"o:flag", "x"}}));
  ASSERT_EQ(titles.at(1).unrecognized_children.size(), 1u);
  // Matches just the end of the child, which leaves open how its start tag is written.
  EXPECT_NE(titles.at(1).unrecognized_children[0].find(">hi</o:note>"), std::string::npos);
}

TEST(LogiqxTitles, ElementsNamedLikeTitlesInANamespaceAreNotReadAndAWarningNamesThem) {
  // A Logiqx title lies in no namespace. An element of that name in one (or with a prefix bound
  // to nothing) is no title, and the reading says which it passed over; inside a title it is
  // one of the title's unrecognised children.
  TempDir dir;
  // Four elements share a title's local name: o:game with a declared prefix, machine in a default
  // namespace, u:game with a prefix bound to nothing, and an o:game inside a real title. The first
  // three must be named in the warning and the fourth kept as a child. The o:other element is not
  // named like a title, so it must stay out of this warning.
  write_file(dir / "in.dat",
             "<?xml version=\"1.0\"?>\n<datafile xmlns:o=\"urn:other\">\n<header><name>N</name></header>\n"
             "<o:game name=\"Other (USA)\"><rom name=\"o\" crc=\"2\"/></o:game>\n"
             "<machine xmlns=\"urn:d\" name=\"Default (USA)\"><rom name=\"d\" crc=\"3\"/></machine>\n"
             "<u:game name=\"Unbound (USA)\"><rom name=\"u\" crc=\"4\"/></u:game>\n"
             "<game name=\"Kept (USA)\"><o:game name=\"Inside\"/><rom name=\"k\" crc=\"5\"/></game>\n"
             "<o:other name=\"No title\"/>\n</datafile>\n");
  // Each entry gives the element's name as written, its name attribute and, where the prefix is
  // bound, the namespace. For u:game there is no namespace to give, so its line ends after the
  // title's name.
  const std::string expected =
      "• These elements of the input DAT are named like titles, but lie in an XML namespace\n"
      "  or carry a prefix, so they aren't Logiqx titles and weren't read:\n\n"
      "  • o:game \"Other (USA)\" in \"urn:other\"\n"
      "  • machine \"Default (USA)\" in \"urn:d\"\n"
      "  • u:game \"Unbound (USA)\"\n";
  // Both readings get the same file and the same expectations, so neither the titles nor the
  // warning may depend on which of them ran.
  for (const bool through_tree : {false, true}) {
    SCOPED_TRACE(through_tree ? "through the tree" : "plainly");
    std::vector<TitleData> titles;
    const TitleSink sink = [&](TitleData&& title) { titles.push_back(std::move(title)); };
    // Made anew in each round, so that text() holds the output of this reading alone.
    test_support::PlainConsoleCapture capture;
    if (through_tree) {
      read_logiqx_titles_through_tree(dir / "in.dat", TITLE_TAGS, sink);
    } else {
      read_logiqx_titles(dir / "in.dat", TITLE_TAGS, sink);
    }
    EXPECT_EQ(names_of(titles), std::vector<std::string>{"Kept (USA)"});
    // The one child is the o:game inside the kept title; its own rom goes into the title's files
    // instead.
    ASSERT_EQ(titles.at(0).unrecognized_children.size(), 1u);
    // Compares just the start of the output: the o:other element is passed over as well, and the
    // warning for that comes after this one.
    EXPECT_EQ(capture.text().substr(0, expected.size()), expected);
  }
}

TEST(LogiqxTitles, KeptAttributesAndChildrenKeepTheDeclarationsTheyUse) {
  // The title is written apart from the elements that declared its prefixes: what it keeps is
  // declared on it again, unless the datafile tag (written as read) binds the prefix the same
  // way. A prefix the input never bound cannot be declared, so what carries one is not kept.
  const std::string rom = "<rom name=\"r\" size=\"1\" crc=\"00000001\"/>";
  // Puts one title, or an element around it, under a root tag chosen by the case. The end tag is
  // fixed, so `root` must open an element named datafile; the case with another root writes its
  // whole file itself.
  const auto file = [&](const std::string& root, const std::string& title) {
    return "<?xml version=\"1.0\"?>\n" + root + "\n<header><name>N</name></header>\n" + title + "\n</datafile>\n";
  };
  // `attributes` is compared in order, with the declarations first and the title's own attributes
  // after them; `children` holds the serialised elements.
  struct Case {
    std::string label;
    std::string contents;
    TagAttribs attributes;
    std::vector<std::string> children;
  };
  // Most pairs differ in one point. With xmlns:p="urn:p" on both the datafile tag and the title,
  // the title's copy is dropped; with "urn:other" on the title it must stay, or p:id would change
  // its namespace. A declaration nothing uses goes: of xmlns:q and xmlns:n, only q is on a kept
  // attribute. When a prefix is bound to nothing, the element or attribute carrying it goes and
  // its surroundings stay, so <x u:a="1" b="2"><u:y/>t</x> becomes <x b="2">t</x>.
  const std::vector<Case> cases = {
      {"declared on the title",
       file("<datafile>", "<game name=\"A (USA)\" xmlns:p=\"urn:p\" p:id=\"1\"><p:extra>x</p:extra>" + rom + "</game>"),
       {{"xmlns:p", "urn:p"}, {"p:id", "1"}},
       {"<p:extra>x</p:extra>"}},
      {"used by a child only",
       file("<datafile>",
            "<game name=\"A (USA)\" xmlns:q=\"urn:q\" xmlns:n=\"urn:unused\"><x q:a=\"1\"/>" + rom + "</game>"),
       {{"xmlns:q", "urn:q"}},
       {"<x q:a=\"1\"/>"}},
      {"declared on the datafile tag",
       file("<datafile xmlns:p=\"urn:p\">", "<game name=\"A (USA)\" p:id=\"1\"><p:extra>x</p:extra>" + rom + "</game>"),
       {{"p:id", "1"}},
       {"<p:extra>x</p:extra>"}},
      {"declared again the same way on the title",
       file("<datafile xmlns:p=\"urn:p\">", "<game name=\"A (USA)\" xmlns:p=\"urn:p\" p:id=\"1\">" + rom + "</game>"),
       {{"p:id", "1"}},
       {}},
      {"the title binds the datafile tag's prefix elsewhere",
       file("<datafile xmlns:p=\"urn:p\">",
            "<game name=\"A (USA)\" xmlns:p=\"urn:other\" p:id=\"1\">" + rom + "</game>"),
       {{"xmlns:p", "urn:other"}, {"p:id", "1"}},
       {}},
      {"declared on an element around the title",
       file("<datafile>", "<group xmlns:g=\"urn:g\"><game name=\"A (USA)\" g:v=\"1\"><g:w/>" + rom + "</game></group>"),
       {{"xmlns:g", "urn:g"}, {"g:v", "1"}},
       {"<g:w/>"}},
      {"a root that is no datafile element",
       "<?xml version=\"1.0\"?>\n<set xmlns:p=\"urn:p\"><game name=\"A (USA)\" p:id=\"1\">" + rom + "</game></set>\n",
       {{"xmlns:p", "urn:p"}, {"p:id", "1"}},
       {}},
      {"a child that declares its own, default namespace included",
       file("<datafile>",
            "<game name=\"A (USA)\"><x xmlns=\"urn:d\"><y/></x><s:k xmlns:s=\"urn:s\"><s:l/></s:k>" + rom + "</game>"),
       {},
       {"<x xmlns=\"urn:d\"><y/></x>", "<s:k xmlns:s=\"urn:s\"><s:l/></s:k>"}},
      // A title lies in no namespace: under a datafile tag that binds the default namespace, the
      // written title unbinds it as the input did.
      {"the datafile tag binds the default namespace",
       file("<datafile xmlns=\"urn:d\">",
            "<game xmlns=\"\" name=\"A (USA)\" xmlns:p=\"urn:p\" p:id=\"1\"><x/>" + rom + "</game>"),
       {{"xmlns", ""}, {"xmlns:p", "urn:p"}, {"p:id", "1"}},
       {"<x/>"}},
      {"an element around the title binds the default namespace",
       file("<datafile>", "<set xmlns=\"urn:d\"><game xmlns=\"\" name=\"A (USA)\">" + rom + "</game></set>"),
       {},
       {}},
      // Two prefixes bound to one namespace give two attributes of one name, which a
      // namespace-aware reader refuses: the first is kept.
      {"two prefixes bound to one namespace",
       file("<datafile>",
            "<game name=\"A (USA)\" xmlns:a=\"urn:x\" xmlns:b=\"urn:x\" a:id=\"1\" b:id=\"2\" b:v=\"3\">" + rom +
                "</game>"),
       {{"xmlns:a", "urn:x"}, {"xmlns:b", "urn:x"}, {"a:id", "1"}, {"b:v", "3"}},
       {}},
      {"two prefixes bound to one namespace in a child",
       file("<datafile>", "<game name=\"A (USA)\"><x xmlns:a=\"urn:x\" xmlns:b=\"urn:x\"><y a:k=\"1\" b:k=\"2\"/></x>" +
                              rom + "</game>"),
       {},
       {"<x xmlns:a=\"urn:x\"><y a:k=\"1\"/></x>"}},
      {"two prefixes the datafile tag binds to one namespace",
       file("<datafile xmlns:a=\"urn:x\" xmlns:b=\"urn:x\">",
            "<game name=\"A (USA)\" a:id=\"1\" b:id=\"2\"><x a:k=\"1\" b:k=\"2\"/>" + rom + "</game>"),
       {{"a:id", "1"}},
       {"<x a:k=\"1\"/>"}},
      {"two prefixes bound to one namespace under a default one",
       file("<datafile xmlns=\"urn:d\" xmlns:a=\"urn:x\" xmlns:b=\"urn:x\">",
            "<game xmlns=\"\" name=\"A (USA)\" a:id=\"1\" b:id=\"2\"><x a:k=\"1\" b:k=\"2\"/>" + rom + "</game>"),
       {{"xmlns", ""}, {"a:id", "1"}},
       {"<x a:k=\"1\"/>"}},
      {"the xml prefix needs no declaration",
       file("<datafile>", "<game name=\"A (USA)\" xml:lang=\"en\">" + rom + "</game>"),
       {{"xml:lang", "en"}},
       {}},
      {"prefixes bound to nothing",
       file("<datafile>",
            "<game name=\"A (USA)\" u:id=\"2\" id=\"3\"><u:extra>z</u:extra><x u:a=\"1\" b=\"2\"><u:y/>t</x>" + rom +
                "</game>"),
       {{"id", "3"}},
       {"<x b=\"2\">t</x>"}},
      {"names whose prefix cannot be parsed, held as bound to nothing",
       file("<datafile>", "<game name=\"A (USA)\" id:=\"4\" :k=\"5\" id=\"3\"><x:>z</x:><y/>" + rom + "</game>"),
       {{"id", "3"}},
       {"<y/>"}},
      {"names outside ASCII, which no character reference can stand for",
       file("<datafile>",
            "<game name=\"A (USA)\"><\u00e9 a=\"1\">\u00fc</\u00e9><x \u00f1=\"2\"/><z>\u00fc</z>" + rom + "</game>"),
       {},
       {"<\u00e9 a=\"1\">\u00fc</\u00e9>", "<x \u00f1=\"2\"/>", "<z>&#252;</z>"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.dat", c.contents);
    // The file is written once and read twice, so a difference between the rounds can come only
    // from the way of reading.
    for (const bool through_tree : {false, true}) {
      SCOPED_TRACE(through_tree ? "through the tree" : "plainly");
      std::vector<TitleData> titles;
      // Absorbs whatever is printed; the text is not compared, since this test is about what the
      // titles keep.
      test_support::PlainConsoleCapture capture;
      const TitleSink sink = [&](TitleData&& title) { titles.push_back(std::move(title)); };
      if (through_tree) {
        read_logiqx_titles_through_tree(dir / "in.dat", TITLE_TAGS, sink);
      } else {
        read_logiqx_titles(dir / "in.dat", TITLE_TAGS, sink);
      }
      // An ASSERT, because the next two lines index the first title and would read past the end of
      // an empty vector.
      ASSERT_EQ(titles.size(), 1u);
      EXPECT_EQ(titles[0].tag_attribs, c.attributes);
      EXPECT_EQ(titles[0].unrecognized_children, c.children);
    }
  }
}

TEST(LogiqxTitles, MalformedXmlKeepsItsTitlesAndATruncatedFileIsRefused) {
  // The fixture is cut short inside its last title: the titles before the cut are no whole DAT.
  const fs::path truncated = fixture("titles_malformed.dat");
  // Read as raw bytes, both to count its lines and to build the completed copy further down.
  const std::string contents = read_file(truncated);
  try {
    get_logiqx_titles(truncated, TITLE_TAGS);
    ADD_FAILURE() << "read to the end";
  } catch (const DatReadError& error) {
    EXPECT_EQ(error.reason, "the file ends before its root element is closed");
    // The fixture is cut right after a line feed inside a start tag, so the refusal names the line
    // behind that line feed: the number of line feeds plus one.
    EXPECT_EQ(error.line, static_cast<long>(std::count(contents.begin(), contents.end(), '\n')) + 1);
  }
  // Completed, it keeps every title the faults leave readable.
  TempDir dir;
  // Guards the edit below, which relies on the fixture ending within the size value. If the
  // fixture is changed, this fails here instead of producing a puzzling title list.
  ASSERT_TRUE(contents.ends_with("size=\"262\n"));
  // Drops the final line feed and goes on with the number, so that size="262 becomes
  // size="262144", then closes the rom, the game and the datafile. The added text brings a digest
  // as well, without which the last title would be left out.
  write_file(dir / "completed.dat",
             contents.substr(0, contents.size() - 1) + "144\" crc=\"0000000a\"/>\n\t</game>\n</datafile>\n");
  std::vector<TitleData> titles = get_logiqx_titles(dir / "completed.dat", TITLE_TAGS);
  EXPECT_EQ(names_of(titles),
            (std::vector<std::string>{"Echo Garden (World)", "Frostline  Hockey (USA) (Unl)", "Moss & Marrow (USA)",
                                      "Nimbus Pinball (Korea)", "Orbit Chefs (Europe)", "Truncated (USA)"}));
  // After the first error, entity references in text must still come through.
  EXPECT_EQ(title_named(titles, "Moss & Marrow (USA)").description, "Moss & Marrow (USA)");
  // This title comes after faults in the markup, so the ampersand in its description shows that
  // references are still resolved at that point.
  EXPECT_EQ(title_named(titles, "Orbit Chefs (Europe)").description, "Orbit Chefs & Co");
}

TEST(LogiqxTitles, ADeclarationOfAnotherEncodingThatIsUtf8IsReadAsUtf8) {
  // The fixture declares ISO-8859-1 but is UTF-8, as DAT files are.
  std::vector<TitleData> titles = get_logiqx_titles(fixture("titles_logiqx.dat"), TITLE_TAGS);
  // Read as ISO-8859-1, the two UTF-8 bytes 0xC3 0xA8 would become two characters, &#195;&#168;.
  // The single reference &#232; shows that they were taken as one UTF-8 character, whatever the
  // declaration says.
  EXPECT_NE(titles.at(0).unrecognized_children.at(1).find("Caff&#232;"), std::string::npos);
}

TEST(LogiqxTitles, TitlesAreReadInTheEncodingTheDeclarationNames) {
  // Bytes that are not all UTF-8 are converted from the declared encoding; a byte that is not of
  // that encoding either becomes U+FFFD with the usual warning; an encoding Pellix can't read the
  // file in is refused, naming it.
  const auto dat = [](const std::string& encoding, const std::vector<std::string>& names) {
    // Puts each name in four places: the title's name, its description, an unknown child and the
    // name of its rom. One conversion thus has to hold for attributes, text and serialised
    // children alike.
    std::string games;
    for (const std::string& name : names)
      games += "<game name=\"" + name + "\"><description>" + name + "</description><extra>" + name +
               "</extra><rom name=\"" + name + ".bin\" size=\"1\" crc=\"00000001\"/></game>\n";
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n<datafile>\n<header><name>N</name></header>\n" +
           games + "</datafile>\n";
  };
  struct Case {
    std::string label;
    std::string contents;
    std::vector<std::string> names;  // as read, in UTF-8
    std::string console;             // a part of what the reading prints
    std::string refused;             // the reason, when the reading is refused
  };
  const std::string cleaned = "These titles in the input DAT held characters that XML files can't hold";
  // The byte pair 0x83 0x68 is one Shift_JIS character, U+30C9, while 0xFF is none and becomes
  // U+FFFD. The byte 0x5C, a backslash in ASCII, becomes the yen sign U+00A5 under Shift_JIS, so a
  // file of plain ASCII bytes still has to go through the declared encoding. In UTF-7 "+-" stands
  // for a plus sign, so "1+-1" reads as "1+1". The literal after \xdf is split because the letter
  // e would otherwise count as a digit of the escape.
  const Case cases[] = {
      {"ISO-8859-1",
       dat("ISO-8859-1", {"Caf\xe9 (USA)",
                          "Gr\xfc\xdf"
                          "e (Germany)"}),
       {"Caf\u00e9 (USA)", "Gr\u00fc\u00dfe (Germany)"},
       "",
       ""},
      {"latin1, as named in lower case", dat("latin1", {"Caf\xe9 (USA)"}), {"Caf\u00e9 (USA)"}, "", ""},
      {"Shift_JIS",
       dat("Shift_JIS", {"\x83\x68\x83\x89\x83\x53\x83\x93 (Japan)"}),
       {"\u30c9\u30e9\u30b4\u30f3 (Japan)"},
       "",
       ""},
      {"a byte that is not Shift_JIS",
       dat("Shift_JIS", {"\x83\x68\xff (Japan)", "\x83\x68 (Japan)"}),
       {"\u30c9" + FFFD + " (Japan)", "\u30c9 (Japan)"},
       cleaned,
       ""},
      // Bytes that are all ASCII mean what the declared encoding makes of them.
      {"ISO-2022-JP",
       dat("ISO-2022-JP", {"\x1b$B%I%i%4%s\x1b(B (Japan)", "Plain (Japan)"}),
       {"\u30c9\u30e9\u30b4\u30f3 (Japan)", "Plain (Japan)"},
       "",
       ""},
      {"UTF-7",
       dat("UTF-7", {"+MMkw6TC0MPM- (Japan)", "1+-1 (Japan)"}),
       {"\u30c9\u30e9\u30b4\u30f3 (Japan)", "1+1 (Japan)"},
       "",
       ""},
      {"Shift_JIS that is ASCII", dat("Shift_JIS", {"A\\B (Japan)"}), {"A\u00a5B (Japan)"}, "", ""},
      {"UTF-8", dat("UTF-8", {"Caf\u00e9 (USA)"}), {"Caf\u00e9 (USA)"}, "", ""},
      {"UTF-8 that is not", dat("UTF-8", {"Caf\xe9 (USA)"}), {"Caf" + FFFD + " (USA)"}, cleaned, ""},
      {"an encoding nobody knows",
       dat("nonsense-42", {"Caf\xe9 (USA)"}),
       {},
       "",
       "the XML declaration names the encoding \"nonsense-42\", which Pellix can't read the file in"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.dat", c.contents);
    for (const bool through_tree : {false, true}) {
      SCOPED_TRACE(through_tree ? "through the tree" : "plainly");
      std::vector<TitleData> titles;
      const TitleSink sink = [&](TitleData&& title) { titles.push_back(std::move(title)); };
      // Declared before the try block, so its text can still be checked after a refusal.
      test_support::PlainConsoleCapture capture;
      try {
        if (through_tree) {
          read_logiqx_titles_through_tree(dir / "in.dat", TITLE_TAGS, sink);
        } else {
          read_logiqx_titles(dir / "in.dat", TITLE_TAGS, sink);
        }
        // Reached when nothing was thrown, so a case that expects a refusal fails here.
        EXPECT_TRUE(c.refused.empty()) << "read";
      } catch (const DatReadError& error) {
        // For a case that expects to be read, `refused` is empty, so an unexpected refusal fails
        // on this comparison and shows its reason.
        EXPECT_EQ(error.reason, c.refused);
        // The encoding is named in the XML declaration, which stands on the first line.
        EXPECT_EQ(error.line, 1);
      }
      // Runs after a refusal too: the names are then expected to be empty, which shows that no
      // title reached the sink first.
      EXPECT_EQ(names_of(titles), c.names);
      for (const TitleData& title : titles) {
        // The four copies of the name were written from the same bytes, so they must still agree
        // once converted.
        EXPECT_EQ(title.description, title.name);
        EXPECT_EQ(title.files.at(0).name(), title.name + ".bin");
        ASSERT_EQ(title.unrecognized_children.size(), 1u);
        EXPECT_EQ(title.unrecognized_children[0].find('\xe9'), std::string::npos) << "written as references";
      }
      // A case without expected output demands silence, so a needless warning about replaced
      // characters fails the test.
      if (c.console.empty()) {
        EXPECT_EQ(capture.text(), "");
      } else {
        EXPECT_NE(capture.text().find(c.console), std::string::npos) << capture.text();
      }
    }
  }
}

// --- limits and entities ------------------------------------------------------------------

TEST(LogiqxTitles, ReadingThatStopsBeforeTheEndIsAnError) {
  // Titles after the place where the parser stops would be lost: such a file is refused with
  // the reason and the line, while faults the parser reads past keep every title it makes out.
  const std::string rom = "<rom name=\"r\" size=\"1\" crc=\"00000001\"/>";
  // Writes a title on one line, unless `inside` holds line feeds, which keeps the line numbers of
  // the cases easy to count.
  const auto game = [&](const std::string& name, const std::string& inside = "") {
    return "<game name=\"" + name + "\">" + inside + rom + "</game>\n";
  };
  const std::string start = "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>N</name></header>\n";
  const std::string later = game("Later (USA)") + "</datafile>\n";
  std::string deep;
  // The datafile and game elements are open around these 257, which makes 259 levels and exceeds
  // the limit.
  for (int i = 0; i < 257; ++i) deep += "<x>";
  for (int i = 0; i < 257; ++i) deep += "</x>";
  std::string shallow;
  // With datafile and game around them this makes 252 levels, which stays within the limit.
  for (int i = 0; i < 250; ++i) shallow += "<x>";
  for (int i = 0; i < 250; ++i) shallow += "</x>";
  struct Case {
    std::string label;
    std::string contents;
    std::string reason;  // empty: read to the end
    long line;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"nesting within the limit", start + game("A (USA)", shallow) + later, "", 0, {"A (USA)", "Later (USA)"}},
      {"nesting beyond the limit",
       start + game("A (USA)") + game("B (USA)", deep) + later,
       "elements are nested more than 256 levels deep",
       5,
       {}},
      {"text beyond the limit",
       start + game("A (USA)") + game("B (USA)", "<description>" + std::string(10'000'001, 'd') + "</description>") +
           later,
       "a text is longer than 10,000,000 bytes",
       5,
       {}},
      // The parser reads on after this one, but the title is lost all the same.
      {"attribute value beyond the limit",
       start + game("A (USA)") + game(std::string(10'000'001, 'n')) + later,
       "an attribute value is longer than 10,000,000 bytes",
       5,
       {}},
      // With recovery on, a file cut short reads as a smaller DAT; only the root left open tells.
      {"a file cut short inside a title",
       start + game("A (USA)") + "<game name=\"B (USA)\"><rom na",
       "the file ends before its root element is closed",
       5,
       {}},
      {"a file cut short between titles",
       start + game("A (USA)") + game("B (USA)"),
       "the file ends before its root element is closed",
       5,
       {}},
      {"a file cut short after its header", start, "the file ends before its root element is closed", 3, {}},
      // The parser closes an element at any end tag; here none is left to lose.
      {"a file cut short inside the root's end tag", start + game("A (USA)") + "</datafi", "", 0, {"A (USA)"}},
      // After the root element the parser stops at anything but white space, comments and
      // instructions: what stands there could be titles, and is not read.
      {"white space, a comment and an instruction after the root element",
       start + game("A (USA)") + "</datafile>\n\n<!-- end -->\n<?done?>\n  \n",
       "",
       0,
       {"A (USA)"}},
      {"text after the root element",
       start + game("A (USA)") + "</datafile>\nrubbish<game/>\n",
       "the file goes on after its root element is closed, so it is not one XML document",
       6,
       {}},
      {"a title after the root element",
       start + game("A (USA)") + "</datafile>\n" + game("Stray (USA)"),
       "the file goes on after its root element is closed, so it is not one XML document",
       6,
       {}},
      {"two DATs joined",
       start + game("A (USA)") + "</datafile>\n" + start + game("B (USA)") + "</datafile>\n",
       "the file goes on after its root element is closed, so it is not one XML document",
       7,
       {}},
      {"mismatched tags are read past", start + game("A (USA)", "<x></y>") + later, "", 0, {"A (USA)", "Later (USA)"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.dat", c.contents);
    // An empty reason means the file must be read to its end, so an exception here leaves the test
    // as a failure.
    if (c.reason.empty()) {
      EXPECT_EQ(names_of(get_logiqx_titles(dir / "in.dat", TITLE_TAGS)), c.names);
      continue;
    }
    try {
      get_logiqx_titles(dir / "in.dat", TITLE_TAGS);
      // Without this a file that is read in full would pass, since the checks below run only when
      // an error is caught.
      ADD_FAILURE() << "read to the end";
    } catch (const DatReadError& error) {
      EXPECT_EQ(error.reason, c.reason);
      EXPECT_EQ(error.line, c.line);
      EXPECT_EQ(std::string(error.what()), "reading stopped at line " + std::to_string(c.line) + ", where " + c.reason);
    }
  }
}

TEST(LogiqxTitles, AnErrorOfTheSinkStopsTheReadingAndAReadErrorGetsTheTitlesLine) {
  // Both readings hand a title on at its end tag (line 7 for the second title here): an error of
  // the sink stops the reading there, and a read error that names no line is given that one.
  TempDir dir;
  write_file(dir / "in.dat",
             "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>N</name></header>\n"
             "<game name=\"A (USA)\"><rom name=\"a\" crc=\"1\"/></game>\n<game name=\"B (USA)\">\n"
             "<rom name=\"b\" crc=\"2\"/>\n</game>\n<game name=\"C (USA)\"><rom name=\"c\" crc=\"3\"/></game>\n"
             "</datafile>\n");
  struct Case {
    std::string label;
    // Zero is the value of a read error that carries no line, which is why another kind of error
    // needs a negative number here.
    long line_raised;  // the line of the read error the sink raises; -1: another error
    std::string what;
  };
  const Case cases[] = {
      {"a read error without a line", 0, "reading stopped at line 7, where the sink refuses"},
      {"a read error with a line", 3, "reading stopped at line 3, where the sink refuses"},
      {"another error", -1, "the sink fails"},
  };
  for (const bool through_tree : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(through_tree ? "through the tree: " : "from the events: ") + c.label);
      std::vector<std::string> names;
      // Records the name before it throws, so the list shows B as handed on and would show C if
      // the reading went on after the error.
      const TitleSink sink = [&](TitleData&& title) {
        names.push_back(title.name);
        if (names.size() < 2) return;
        if (c.line_raised < 0) throw std::runtime_error("the sink fails");
        throw DatReadError("the sink refuses", c.line_raised);
      };
      try {
        if (through_tree) read_logiqx_titles_through_tree(dir / "in.dat", TITLE_TAGS, sink);
        else read_logiqx_titles(dir / "in.dat", TITLE_TAGS, sink);
        ADD_FAILURE() << "read to the end";
      } catch (const std::runtime_error& error) {
        // Caught by the base class, so one handler covers the read errors and the plain
        // runtime_error, whose message must arrive unchanged.
        EXPECT_EQ(std::string(error.what()), c.what);
      }
      EXPECT_EQ(names, (std::vector<std::string>{"A (USA)", "B (USA)"})) << "no title after the error";
    }
  }
}

TEST(LogiqxTitles, EntitiesInAttributeValuesNeverMultiplyTheFile) {
  // Declared entities still expand in attribute values, but what they bring in is bounded by the
  // file's size; libxml2's own check on nested entities refuses the file as well.
  const std::string rom = "<rom name=\"r\" size=\"1\" crc=\"00000001\"/>";
  const auto file = [&](const std::string& entities, const std::string& games) {
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile [\n" + entities +
           "]>\n<datafile>\n<header><name>N</name></header>\n" + games + "</datafile>\n";
  };
  const auto game = [&](const std::string& name) { return "<game name=\"" + name + "\">" + rom + "</game>\n"; };
  std::string many_values;
  for (int i = 0; i < 100; ++i) many_values += game("G" + std::to_string(i) + " &big;");
  std::string nested = "<!ENTITY e0 \"xxxxxxxxxx\">\n";
  // Each entity refers ten times to the one before it, so the length grows tenfold at every step:
  // e0 has 10 characters, e1 has 100 and e6 has 10,000,000, all from a few hundred bytes of
  // declarations.
  for (int i = 1; i < 7; ++i) {
    nested += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) nested += "&e" + std::to_string(i - 1) + ";";
    nested += "\">\n";
  }
  struct Case {
    std::string label;
    std::string contents;
    std::vector<std::string> names;  // when read to the end
    long first_line;                 // when refused: the lines where reading may stop
    long last_line;
  };
  const Case cases[] = {
      {"a declared entity", file("<!ENTITY co \"Company\">\n", game("Game &co; (USA)")), {"Game Company (USA)"}, 0, 0},
      {"declared entities within entities",
       file("<!ENTITY a \"A&b;\">\n<!ENTITY b \"B\">\n", game("&a;&a; (USA)")),
       {"ABAB (USA)"},
       0,
       0},
      {"predefined entities and character references",
       file("", game("A &amp; B &#233; &lt;C&gt; (USA)")),
       {"A & B \xc3\xa9 <C> (USA)"},
       0,
       0},
      // 100 values of 100 kB from a file of about 100 kB: the budget runs out within the titles.
      {"one entity in many values",
       file("<!ENTITY big \"" + std::string(100'000, 'x') + "\">\n", many_values),
       {},
       8,
       105},
      {"entities nested six deep", file(nested, game("&e6;")), {}, 13, 13},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.dat", c.contents);
    // A case that lists names must be read to its end; the others go on to the refusal below.
    if (!c.names.empty()) {
      EXPECT_EQ(names_of(get_logiqx_titles(dir / "in.dat", TITLE_TAGS)), c.names);
      continue;
    }
    try {
      get_logiqx_titles(dir / "in.dat", TITLE_TAGS);
      ADD_FAILURE() << "read to the end";
    } catch (const DatReadError& error) {
      EXPECT_EQ(error.reason, "entity references expand beyond the permitted limit");
      // Checks a range because the exact reference at which the limit is reached depends on how
      // the reader counts, which this test leaves open.
      EXPECT_GE(error.line, c.first_line);
      EXPECT_LE(error.line, c.last_line);
    }
  }
}

TEST(LogiqxTitles, EntityRefusalGivesTheLineOfTheReference) {
  // An entity's text is parsed on its own, with lines of its own: the refusal must name the line
  // of the DAT where the reference stands, wherever that is.
  std::string entities = "<!DOCTYPE datafile [\n<!ENTITY e0 \"xxxxxxxxxx\">\n";
  // The same tenfold chain as above, two steps longer: e8 would expand to 1,000,000,000
  // characters. Each declaration takes one line, which keeps the line numbers below countable.
  for (int i = 1; i < 9; ++i) {
    entities += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) entities += "&e" + std::to_string(i - 1) + ";";
    entities += "\">\n";
  }
  entities += "]>\n";  // lines 2 to 11
  const std::string rom = "\t\t<rom name=\"r\" size=\"1\" crc=\"00000001\"/>\n";
  // `header` is added inside the header element behind its name, and `games` after the header.
  // Text passed in `header` moves the titles down.
  const auto file = [&](const std::string& header, const std::string& games) {
    return "<?xml version=\"1.0\"?>\n" + entities + "<datafile>\n\t<header>\n\t\t<name>N</name>\n" + header +
           "\t</header>\n" + games + "</datafile>\n";
  };
  const std::string first = "\t<game name=\"A (USA)\">\n" + rom + "\t</game>\n";
  struct Case {
    std::string label;
    std::string contents;
    long line;
  };
  const Case cases[] = {
      {"in a description",
       file("", first + "\t<game name=\"B (USA)\">\n\t\t<description>&e8;</description>\n" + rom + "\t</game>\n"), 21},
      {"in the header", file("\t\t<comment>\n\t\t&e8;</comment>\n", first), 17},
      {"in an unknown child",
       file("", first + first + "\t<game name=\"C (USA)\">\n\t\t<x>&e8;</x>\n" + rom + "\t</game>\n"), 24},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.dat", c.contents);
    for (const bool through_tree : {false, true}) {
      SCOPED_TRACE(through_tree ? "through the tree" : "plainly");
      try {
        if (through_tree) {
          // The sink drops the titles, since the ones before the refusal do not matter here.
          read_logiqx_titles_through_tree(dir / "in.dat", TITLE_TAGS, [](TitleData&&) {});
        } else {
          read_logiqx_titles(dir / "in.dat", TITLE_TAGS, [](TitleData&&) {});
        }
        ADD_FAILURE() << "read to the end";
      } catch (const DatReadError& error) {
        EXPECT_EQ(error.reason, "entity references expand beyond the permitted limit");
        EXPECT_EQ(error.line, c.line);
      }
    }
  }
}

TEST(LogiqxTitles, NeverLoadExternalEntitiesOrDtds) {
  TempDir dir;
  const std::string secret = "SECRET-7731";
  write_file(dir / "secret.txt", secret);
  // Gives the marker three ways in if this DTD were loaded: as the text of the entity, as a
  // default id on the game element and as a default status on the rom element.
  write_file(dir / "secret.dtd", "<!ENTITY leak \"" + secret + "\">\n<!ATTLIST game id CDATA \"" + secret +
                                     "\">\n<!ATTLIST rom status CDATA \"" + secret + "\">\n");
  // Holds the path without its ending, so that one string serves the text file and the DTD below.
  const std::string uri = "file://" + (dir / "secret").string();
  // Refers to the entity in a description and in an unknown child, so a loaded text would show in
  // a plain field or in serialised XML.
  const std::string body =
      "<datafile>\n<header><name>N</name></header>\n<game name=\"A (USA)\">"
      "<description>&leak;</description><extra>&leak;</extra>"
      "<rom name=\"r\" size=\"1\" crc=\"00000001\"/></game>\n</datafile>\n";
  // Covers an external DTD alone, an external entity declared inside the document, and both at
  // once.
  const std::string doctypes[] = {
      "<!DOCTYPE datafile SYSTEM \"" + uri + ".dtd\">\n",
      "<!DOCTYPE datafile [\n<!ENTITY leak SYSTEM \"" + uri + ".txt\">\n]>\n",
      "<!DOCTYPE datafile SYSTEM \"" + uri + ".dtd\" [\n<!ENTITY leak SYSTEM \"" + uri + ".txt\">\n]>\n",
  };
  for (const std::string& doctype : doctypes) {
    SCOPED_TRACE(doctype);
    write_file(dir / "in.dat", "<?xml version=\"1.0\"?>\n" + doctype + body);
    const std::vector<TitleData> titles = get_logiqx_titles(dir / "in.dat", TITLE_TAGS);
    // The title must still be read: what cannot be resolved is left out and the file is not
    // refused.
    ASSERT_EQ(names_of(titles), std::vector<std::string>{"A (USA)"});
    const TitleData& title = titles[0];
    // Joins the texts gathered from the title, so that one search covers them and a failure prints
    // them all.
    std::string everything = title.description;
    for (const auto& [name, value] : title.tag_attribs) everything += name + value;
    for (const std::string& child : title.unrecognized_children) everything += child;
    for (const FileDetails& file : title.files)
      for (const std::string_view text : {file.name(), file.mia(), file.header()}) everything += text;
    EXPECT_EQ(everything.find(secret), std::string::npos) << everything;
    // The body gives the game no attribute besides its name, so an entry here would come from the
    // defaults in the DTD.
    EXPECT_TRUE(title.tag_attribs.empty());
  }
}

// --- the event reader against the tree reading --------------------------------------------

// Every field of a title, one per line, for comparing two readings.
std::string describe(const TitleData& title) {
  // Each value carries its label, so a text that lands in the wrong field changes the result even
  // when the same texts are present.
  std::string text = title.tag_name + " name=" + title.name + "\ndescription=" + title.description + "\n";
  for (const std::string& category : title.categories) text += "category=" + category + "\n";
  for (const auto& [name, value] : title.tag_attribs) text += "attribute " + name + "=" + value + "\n";
  for (const FileDetails& file : title.files) {
    text += "file";
    // Writes empty values as well, which makes a missing value visible as "sha1=" in a failure
    // message.
    for (std::string_view key : FileDetails::KEYS) text += " " + std::string(key) + "=" + std::string(file.field(key));
    text += "\n";
  }
  for (const std::string& child : title.unrecognized_children) text += "child " + child + "\n";
  return text;
}

// The titles, the console and the refusal of one reading of `path`.
std::string reading(const fs::path& path, bool through_tree) {
  std::string text;
  test_support::PlainConsoleCapture capture;
  // Appends each title as it arrives, so titles handed on before a refusal stay in the text, and
  // two readings must agree on those too.
  const TitleSink sink = [&](TitleData&& title) { text += describe(title); };
  try {
    if (through_tree) {
      read_logiqx_titles_through_tree(path, TITLE_TAGS, sink);
    } else {
      read_logiqx_titles(path, TITLE_TAGS, sink);
    }
  } catch (const DatReadError& error) {
    // The message holds the line and the reason, so both readings have to stop at the same place
    // for the same cause.
    text += std::string("refused: ") + error.what() + "\n";
  }
  // The console text goes last, after the titles and the refusal, and thereby makes the wording
  // and order of warnings part of the comparison.
  return text + "console: " + capture.text();
}

struct MarkupCase {
  std::string label;
  std::string contents;
};

// Files whose markup real DATs do not have, or have only now and then: where blanks count as
// text, where text and references stop, where limits and namespaces apply depends on the tree
// libxml2 would build, and pieces cut anywhere must read as the whole file does.
std::vector<MarkupCase> markup_cases() {
  // Has a name and a digest, so a title that contains it is not left out for want of a usable
  // file.
  const std::string rom = "<rom name=\"r\" size=\"1\" crc=\"00000001\"/>";
  // Puts the rom behind `inside`, so markup that disturbs the reader's state also has an element
  // after it in the same title. Passing `attributes` replaces the name as well, so it has to be
  // given again there.
  const auto game = [&](const std::string& inside, const std::string& attributes = "name=\"A (USA)\"") {
    return "<game " + attributes + ">" + inside + rom + "</game>\n";
  };
  // Adds one more title behind the body. Its description starts with a reference, so a case that
  // leaves the parser in an error state shows whether references after it still come through.
  const auto file = [](const std::string& body, const std::string& doctype = "") {
    return "<?xml version=\"1.0\"?>\n" + doctype + "<datafile>\n<header><name>N</name></header>\n" + body +
           "<game name=\"Last (USA)\">" +
           "<description>&amp; last</description><rom name=\"l\" crc=\"2\"/></game>\n"
           "</datafile>\n";
  };
  // The elements hold no text, so these cases test the depth alone.
  const auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<x>";
    for (int i = 0; i < depth; ++i) text += "</x>";
    return text;
  };
  // In the nesting cases datafile, game and rom are open around the x elements: 254 of them give
  // 257 open elements, the deepest stack allowed, and 255 give one too many. The long text comes
  // in runs of 6,000,000 and 5,000,000 bytes with a comment between them, where neither run alone
  // passes 10,000,000. The file cut after 120 bytes ends inside the crc value of its first title's
  // rom.
  return {
      {"indented titles", file("<game name=\"A (USA)\">\n\t<category>Games</category>\n\t<description>A</description>\n"
                               "\t" +
                               rom + "\n\t<release name=\"A\" region=\"USA\"/>\n</game>\n")},
      {"CRLF line ends",
       file("<game name=\"A (USA)\">\r\n\t<description>A\r\n\t</description>\r\n\t" + rom + "\r\n</game>\r\n")},
      {"blank descriptions and categories",
       file(game("<description> </description><category>\n</category><category></category>") +
            game("<description/><description>second</description>", "name=\"B (USA)\""))},
      {"blanks after text before an element", file(game("<description>A\r\n  <b/>tail</description>"))},
      {"blanks after a comment", file(game("<description>A<!-- c --> </description>") +
                                      game("<description>A<!--c-->\n <b/>x</description>", "name=\"B (USA)\""))},
      {"CDATA and character references", file(game("<description>A <![CDATA[<b> & c]]> &#233; &lt;</description>",
                                                   "name=\"T &amp; J &#233;\" id=\"1\t2\" cloneofid=\"9\""))},
      {"error before a reference in an unknown child",
       file(game("junk&bogus;\n<x>&amp; y</x>") + game("<x>&amp; z</x>", "name=\"B (USA)\""))},
      {"undeclared reference in a description", file(game("<description>A &bogus; B</description>"))},
      {"declared entities",
       file(game("<description>&co; A</description>", "name=\"&co; (USA)\"") + game("<x>&co;</x>", "name=\"B (USA)\""),
            "<!DOCTYPE datafile [\n<!ENTITY co \"Company\">\n]>\n")},
      {"attribute declarations",
       file(game("", "name=\"A (USA)\""), "<!DOCTYPE datafile [\n<!ATTLIST game status CDATA \"good\">\n]>\n")},
      {"element declarations", file(game("\n<description>\n</description>\n"),
                                    "<!DOCTYPE datafile [\n<!ELEMENT description (#PCDATA)>\n"
                                    "<!ELEMENT game (description|rom)*>\n]>\n")},
      {"preserved space", "<?xml version=\"1.0\"?>\n<datafile xml:space=\"preserve\">\n" +
                              game("\n  <description> </description>\n  ") + "</datafile>\n"},
      {"namespaces",
       "<?xml version=\"1.0\"?>\n<datafile xmlns:o=\"urn:o\">\n" +
           game("<o:note o:a=\"1\" b=\"2\">t</o:note><q:x xmlns:q=\"urn:q\"/><o:rom name=\"o\" crc=\"3\"/>",
                "xmlns:p=\"urn:p\" name=\"A (USA)\" o:name=\"x\" p:id=\"2\"") +
           game("<p:note>u</p:note><rom name=\"s\" crc=\"4\" p:crc=\"9\" u:size=\"2\"/>",
                "name=\"B (USA)\" u:flag=\"1\"") +
           "</datafile>\n"},
      {"a title inside a title", file(game("<description>outer</description>" + rom + "<machine name=\"In (USA)\">" +
                                           rom + "</machine><description>later</description>"))},
      {"a title inside a description",
       file(game("<description>A<game name=\"In (USA)\">" + rom + "</game></description>"))},
      {"a title inside an unknown child", file(game("<x><y/><game name=\"In (USA)\">" + rom + "</game>z</x>"))},
      {"known names inside other elements",
       file(game("<trurip><description>x</description>" + rom +
                 "</trurip><description>A<rom name=\"q\" crc=\"5\"/>B"
                 "</description><rom name=\"t\" crc=\"6\"><description>in</description>text</rom>"))},
      {"xml:id", file(game("<rom name=\"i\" crc=\"7\" xml:id=\"a1\"/><rom name=\"j\" crc=\"8\" xml:id=\"a1\"/>"))},
      {"a malformed start tag", file(game("<rom name=\"m\" crc=\"9\"<description>D</description>"))},
      {"the root element is a title", "<game name=\"Root (USA)\"><description>R</description>\n" + rom + "</game>\n"},
      {"titles without a name or a file",
       file(game("<rom name=\"\" crc=\"1\"/>", "id=\"1\"") + "<game name=\"B (USA)\"><rom name=\"b\"/></game>\n")},
      {"bytes cleaned in a title and in the header",
       "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>N\x01</name></header>\n" +
           game("<description>D\x02</description>", "name=\"C\x03 (USA)\"") + game("", "name=\"B (USA)\"") +
           "</datafile>\n"},
      {"a file cut short inside a title", file(game("")).substr(0, 120)},
      {"a file cut short after text in a title",
       "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>N</name></header>\n" + game("") + "<game name=\"B (USA)\">" +
           rom + "datafile>"},
      {"text in a file beyond the limit", file(game("<rom name=\"h\" crc=\"1\">" + std::string(6'000'000, 'h') +
                                                    "<!-- -->" + std::string(5'000'000, 'h') + "</rom>"))},
      {"nesting in a file up to the limit", file(game("<rom name=\"d\" crc=\"1\">" + nested(254) + "</rom>"))},
      {"nesting in a file beyond the limit", file(game("<rom name=\"d\" crc=\"1\">" + nested(255) + "</rom>"))},
      {"a root that is a title, with bytes to clean",
       "<game name=\"Root (USA)\"><description>\x01</description>" + rom + "</game>\n"},
      {"titles in a comment",
       file(game("") + "<!-- old:\n<game name=\"C (USA)\">" + rom + "</game>\n-->\n" + game("", "name=\"B (USA)\""))},
      {"a title in a section",
       file(game("<description><![CDATA[x>\n<game name=\"S (USA)\">]]></description>") + game("", "name=\"B (USA)\""))},
      {"titles in an element around them",
       file("<set>\n" + game("") + game("", "name=\"B (USA)\"") + "</set>\n" + game("", "name=\"C (USA)\""))},
      {"bytes cleaned between titles",
       file(game("") + "<!-- \x01 -->\n" + game("", "name=\"B (USA)\"") + "\x02\n" + game("", "name=\"C (USA)\""))},
      {"a header after the titles",
       file(game("") + "<header><name>M\x01</name></header>\n" + game("", "name=\"B (USA)\""))},
      {"text between the titles", file(game("") + "loose text>\n" + game("", "name=\"B (USA)\""))},
      {"elements that are no titles between and after the titles",
       file(game("") + "<gaem name=\"G (USA)\">" + rom + "</gaem>\n<resource>\n<x/>\n</resource>\n" +
            game("", "name=\"B (USA)\"") + "<" + std::string(50, 'w') + "/>\n")},
      {"a root with namespaces and attributes",
       "<?xml version=\"1.0\"?>\n<!-- c -->\n<?pi x?>\n<datafile xmlns:o=\"urn:o\" note=\"a>b\">\n" + game("<o:x/>") +
           game("", "name=\"B (USA)\" o:id=\"1\"") + "</datafile>\n"},
      {"a root in a namespace", "<?xml version=\"1.0\"?>\n<datafile xmlns=\"urn:d\">\n" + game("") +
                                    game("", "name=\"B (USA)\"") + "</datafile>\n"},
      {"what follows the root", file(game("") + game("", "name=\"B (USA)\"")) + "<!-- end -->\n"},
      {"markup after the root", file(game("")) + "<game name=\"After (USA)\">" + rom + "</game>\n"},
      {"a title that never closes", file(game("") + "<game name=\"Open (USA)\">" + rom + "\n")},
      {"an external document type", file(game("") + game("<description>&amp;</description>", "name=\"B (USA)\""),
                                         "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
                                         "\"http://www.logiqx.com/Dats/datafile.dtd\">\n")},
      {"a byte-order mark", "\xEF\xBB\xBF" + file(game("") + game("", "name=\"B (USA)\""))},
      {"titles in the root's default namespace beside prefixed ones",
       "<?xml version=\"1.0\"?>\n<datafile xmlns=\"urn:d\" xmlns:p=\"urn:d\">\n<header><name>N</name></header>\n" +
           game("<x><y/></x>") + "<p:game name=\"P (USA)\">" + rom + "</p:game>\n" +
           game("", "xmlns=\"\" name=\"B (USA)\"") + "</datafile>\n"},
      {"a second XML declaration", file(game("") + "<?xml version=\"1.0\"?>\n" + game("", "name=\"B (USA)\""))},
      {"an external entity in a name",
       file(game("", "name=\"A&ext; (USA)\""), "<!DOCTYPE datafile [\n<!ENTITY ext SYSTEM \"ext.txt\">\n]>\n")},
      {"a file on one line", "<?xml version=\"1.0\"?><datafile><header><name>N</name></header>" +
                                 game("<description>A</description>") + game("", "name=\"B (USA)\"") + "</datafile>"},
  };
}

TEST(LogiqxTitles, ReadsAsTheTreeDoesWhateverTheMarkup) {
  // The titles are read from the parser's events without a tree where the markup allows; where
  // blanks count as text, where text and references stop, where limits and namespaces apply
  // depends on the tree libxml2 would build, so each case must read as it does through the tree.
  TempDir dir;
  for (const MarkupCase& c : markup_cases()) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.dat", c.contents);
    // States no expected text of its own: the tree reading supplies it, so a new case needs
    // nothing but its markup.
    EXPECT_EQ(reading(dir / "in.dat", false), reading(dir / "in.dat", true));
  }
}

// Reads `path` plainly and through the tree, each time checking the names of the titles read and
// the lines of the console that `c` gives (and a silent console where it gives none).
void expect_warned_reading(const fs::path& path, const dat_reader_test::WarnedReading& c) {
  // The expectations in `c` are shared by the two readings, so a warning printed by one of them
  // alone fails here.
  for (const bool through_tree : {false, true}) {
    SCOPED_TRACE(through_tree ? "through the tree" : "plainly");
    std::vector<std::string> names;
    const TitleSink sink = [&](TitleData&& title) { names.push_back(title.name); };
    // Made within the loop, so the second reading is not checked against output left by the first.
    test_support::PlainConsoleCapture capture;
    if (through_tree) {
      read_logiqx_titles_through_tree(path, TITLE_TAGS, sink);
    } else {
      read_logiqx_titles(path, TITLE_TAGS, sink);
    }
    EXPECT_EQ(names, c.names);
    // A case without console lines requires silence, which keeps needless warnings from slipping
    // through.
    if (c.console.empty()) {
      EXPECT_EQ(capture.text(), "");
    } else {
      dat_reader_test::expect_console_lines(capture.text(), c.console);
    }
  }
}

TEST(LogiqxTitles, WhatIsLeftOutOrReadPastIsCountedAndNamedByLine) {
  // A title without a name or a usable file is left out, and a warning counts those left out
  // and names the first ten by the line of their start tag; what the XML reader reads past
  // (a second XML declaration, a reference to an external entity) is named the same way.
  const std::string rom = "<rom name=\"r\" size=\"1\" crc=\"00000001\"/>";
  std::string many;
  // These files have a name but no digest, so none of the twelve titles can be read.
  for (int n = 0; n < 12; ++n) many += "<game name=\"Bare " + std::to_string(n) + "\"><rom name=\"b\"/></game>\n";
  const std::vector<dat_reader_test::WarnedReading> cases = {
      {"a title without a name and one without a digest",
       "<game>" + rom + "</game>\n<machine name=\"B (USA)\"><rom name=\"b\" size=\"1\"/></machine>\n<game name=\"C\">" +
           rom + "</game>\n",
       {"C"},
       {"• 2 titles of the input DAT weren't read: a title needs a name and a file with a name and a digest.",
        "  • line 4: a game element without a name",
        "  • line 5: \"B (USA)\", which has no file with a name and a digest"}},
      {"more than ten",
       many,
       {},
       {"• 12 titles of the input DAT weren't read", "  • line 13: \"Bare 9\"", "  • ... and 2 more"}},
      {"a second XML declaration",
       "<game name=\"A\">" + rom + "</game>\n<?xml version=\"1.0\"?>\n<game name=\"B\">" + rom + "</game>\n",
       {"A", "B"},
       {"• The XML reader read past 1 place of the input DAT that XML doesn't allow:",
        "  • line 5: an XML declaration after the start of the file, which is ignored"}},
      {"an external entity in a name",
       "<game name=\"A&ext;B\">" + rom + "</game>\n",
       {"AB"},
       {"  • line 7: a reference to the external entity \"ext\" in a value, which is left out of it"},
       "<!DOCTYPE datafile [\n<!ENTITY ext SYSTEM \"ext.txt\">\n]>\n"},
  };
  TempDir dir;
  for (const dat_reader_test::WarnedReading& c : cases) {
    SCOPED_TRACE(c.label);
    // `before_root` goes between the declaration and the datafile tag, the one place where a
    // document type may stand; it moves the lines of the body down.
    write_file(dir / "in.dat", "<?xml version=\"1.0\"?>\n" + c.before_root +
                                   "<datafile>\n<header><name>N</name></header>\n" + c.body + "</datafile>\n");
    expect_warned_reading(dir / "in.dat", c);
  }
}

// --- pieces -------------------------------------------------------------------------------

// The titles and the console of `path` read piece by piece, cut wherever a piece may end after
// `piece_size` bytes, in the form of reading(); nothing when the file has no frame or a piece
// does not read as a part of the whole file would.
std::optional<std::string> reading_in_pieces(const fs::path& path, std::size_t piece_size) {
  const DatSource source(path);
  // The frame is what stands around the titles: the text up to and including the root's start tag,
  // and the end tag to match. Without one the file cannot be cut, and the caller falls back on the
  // whole reading.
  const std::optional<LogiqxFrame> frame = logiqx_frame(source.start(), TITLE_TAGS);
  if (!frame) return std::nullopt;
  std::string text;
  test_support::PlainConsoleCapture capture;
  const TitleSink sink = [&](TitleData&& title) { text += describe(title); };
  // Shared by the pieces, so that counts and named lines add up over the file instead of being
  // reported once for each piece.
  ReadNotes notes;
  // Binds the title names, so the cutter can ask for the next end with nothing but the text and a
  // position.
  const auto find_end = [](std::string_view body, std::size_t from) {
    return logiqx_piece_end(body, from, TITLE_TAGS);
  };
  // The line on which the root's start tag ends: a prefix with one line feed, such as a
  // declaration followed by the datafile tag, gives 2.
  const long frame_line = 1 + static_cast<long>(std::count(frame->prefix.begin(), frame->prefix.end(), '\n'));
  // Starts right behind the prefix, since the frame supplies the prolog and the root tag to each
  // piece by itself. The line number has to start from the same place as the offset, or lines in
  // warnings would be shifted.
  const bool whole = dat_reader_test::read_in_pieces(
      source, frame->prefix.size(), frame_line, piece_size, find_end, PieceCutter::LineEnds::line_feeds,
      [&](std::string piece, bool last, long line) {
        // Passes the distance from the frame's line instead of a line of the file, because the
        // piece is read with the prefix in front of it and so already counts the prefix's lines.
        return read_logiqx_piece(*frame, piece, last, line - frame_line, TITLE_TAGS, sink, notes);
      });
  // Throws away the titles collected so far: once a piece cannot be read as part of the file, the
  // result of the earlier ones does not count either.
  if (!whole) return std::nullopt;
  // Has to run before the console is read below, as the collected warnings are printed here.
  notes.warn();
  return text + "console: " + capture.text();
}

TEST(LogiqxPieces, TheFrameRunsThroughTheRootStartTag) {
  const std::string doctype =
      "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
      "\"http://www.logiqx.com/Dats/datafile.dtd\">\n";
  // No `prefix` means that no frame may be found. The default suffix fits the cases whose root is
  // an unprefixed datafile element.
  struct Case {
    std::string label;
    std::string start;
    std::optional<std::string> prefix;
    std::string suffix = "</datafile>";
  };
  // The prefix ends with the '>' of the root's start tag, so text behind it is left out and a '>'
  // inside quotes must not end it early. The "<game>" in the comment of the second case must not
  // be taken for the root. A prefixed root needs the prefix in its end tag too, hence
  // "</d:datafile>".
  const std::vector<Case> cases = {
      {"a declaration and a root", "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>",
       "<?xml version=\"1.0\"?>\n<datafile>"},
      {"a document type, comments and instructions",
       "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n" + doctype + "<!-- <game> -->\n<?pi <x> ?>\n<datafile>\n<game",
       "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n" + doctype + "<!-- <game> -->\n<?pi <x> ?>\n<datafile>"},
      {"quoted '>' in the root's attributes", "<datafile a=\"x>y\" b='>'>\n", "<datafile a=\"x>y\" b='>'>"},
      {"a prefixed root", "<d:datafile xmlns:d=\"urn:d\">\n", "<d:datafile xmlns:d=\"urn:d\">", "</d:datafile>"},
      {"an internal subset", "<!DOCTYPE datafile [\n<!ENTITY e \"x\">\n]>\n<datafile>\n", std::nullopt},
      {"an empty root", "<?xml version=\"1.0\"?>\n<datafile/>\n", std::nullopt},
      {"a title as the root", "<game name=\"A\">\n<rom/>", std::nullopt},
      {"a prefixed title as the root", "<p:machine name=\"A\">\n", std::nullopt},
      {"a root start tag beyond the start", "<?xml version=\"1.0\"?>\n<datafile a=\"", std::nullopt},
      {"an unclosed comment", "<!-- <datafile>\n", std::nullopt},
      {"bytes to clean before the root", "<?xml version=\"1.0\"?>\n<!-- \x01 -->\n<datafile>\n", std::nullopt},
      {"two document types", doctype + doctype + "<datafile>", std::nullopt},
      {"a UTF-16 byte-order mark", "\xFF\xFE<\0d\0", std::nullopt},
      {"text first", "datafile\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::optional<LogiqxFrame> frame = logiqx_frame(c.start, TITLE_TAGS);
    // Stops here when the two disagree, since the prefix could not be compared after that.
    ASSERT_EQ(frame.has_value(), c.prefix.has_value());
    if (!frame) continue;
    EXPECT_EQ(frame->prefix, *c.prefix);
    EXPECT_EQ(frame->suffix, c.suffix);
  }
}

TEST(LogiqxPieces, APieceEndsOnlyBeforeATitleBetweenElements) {
  // Holds six places that look like a title: one after an element and white space, one after text,
  // one with a longer name, a machine element that fits, and a name cut off at the end. The
  // header, at the front, is an element that ends but is no title.
  const std::string body = "\n<header/>\n\t<game name=\"A\"><rom/></game>text <game/>\n<games/>\n<machine>\n<game";
  const std::size_t first = body.find("<game name");
  // The '>' of the header is at position 9 and the white space behind it leads to the '<' at
  // position 12, which is where a piece may end.
  EXPECT_EQ(logiqx_piece_end(body, 0, TITLE_TAGS), first);
  // After the first: text comes before the next "<game", "<games" is another name, and the
  // last is cut off too soon to tell.
  EXPECT_EQ(logiqx_piece_end(body, first + 1, TITLE_TAGS), body.find("<machine>"));
  // Behind the machine tag just "<game" is left. With no character after the name it could still
  // turn out to be "<games", so no end is reported.
  EXPECT_EQ(logiqx_piece_end(body, body.find("<machine>") + 1, TITLE_TAGS), std::string::npos);
  // The '>' must lie after the place the search starts from.
  EXPECT_EQ(logiqx_piece_end(body, first - 1, TITLE_TAGS), body.find("<machine>"));
}

TEST(LogiqxPieces, PiecesCutAnywhereReadAsTheWholeFile) {
  // Every piece reads as its own document with the file's prolog and root around it. Where the
  // markup would read otherwise in a piece than in the whole file, some piece must refuse, and
  // the file is read whole; where every piece reads, the titles, their order and the warnings
  // are the whole file's.
  TempDir dir;
  // Collects the labels of the cases that were read in pieces at one size or more, for the check
  // at the end.
  std::set<std::string> read_in_pieces;
  for (const MarkupCase& c : markup_cases()) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.dat", c.contents);
    const std::string whole = reading(dir / "in.dat", false);
    // A size of 1 cuts at the first place allowed each time, 60 joins some titles, and 1,000,000
    // is larger than the case files apart from the one with the long text, so most go through as a
    // single piece inside the frame.
    for (const std::size_t piece_size : {1, 60, 1000000}) {
      const std::optional<std::string> pieces = reading_in_pieces(dir / "in.dat", piece_size);
      // Refusing to read in pieces is a valid result for a case. The list of labels below keeps
      // the test from passing because everything was refused.
      if (!pieces) continue;
      // The text includes the console, so warnings must name the lines of the file and not those
      // of the piece.
      EXPECT_EQ(*pieces, whole) << "pieces of " << piece_size << " bytes";
      read_in_pieces.insert(c.label);
    }
  }
  // The markup of real DATs, and the odd bytes they may hold, is read in pieces.
  for (const std::string label :
       {"indented titles", "CRLF line ends", "blank descriptions and categories", "CDATA and character references",
        "titles without a name or a file", "bytes cleaned in a title and in the header", "a header after the titles",
        "elements that are no titles between and after the titles", "a root with namespaces and attributes",
        "an external document type", "a byte-order mark", "what follows the root"})
    EXPECT_EQ(read_in_pieces.count(label), 1u) << label;
}

TEST(LogiqxTitles, WhatIsNoTitleIsCountedAndNamedByLine) {
  // A child of the root that is neither a title nor the header is passed over: a misspelt title
  // would vanish, so the warning names where each begins. What is named like a title in a
  // namespace has its own warning, and an element that held titles was read for them. Read in
  // pieces, the warning is the same, with the file's own lines.
  const std::string rom = "<rom name=\"r\" size=\"1\" crc=\"00000001\"/>";
  const auto game = [&](const std::string& name) { return "<game name=\"" + name + "\">" + rom + "</game>\n"; };
  // The wording for a single part; the case with two parts spells out the plural form.
  const std::string head =
      "• 1 part of the input DAT is no title and was passed over: a title is a \"game\" or \"machine\" element.";
  const std::vector<dat_reader_test::WarnedReading> cases = {
      {"a misspelt title element",
       "<gaem name=\"Gamma (USA)\">\n\t" + rom + "\n</gaem>\n" + game("A (USA)"),
       {"A (USA)"},
       {head, "  • line 4: a \"gaem\" element"}},
      {"unknown elements between and after the titles, by the line where their start tag ends",
       game("A (USA)") + "<resource\n\tname=\"r\">\n" + rom + "\n</resource>\n" + game("B (USA)") + "<emulator/>\n",
       {"A (USA)", "B (USA)"},
       {"• 2 parts of the input DAT are no titles and were passed over: a title is a \"game\" or \"machine\" element.",
        "  • line 6: a \"resource\" element", "  • line 10: a \"emulator\" element"}},
      {"a long name is cut",
       game("A (USA)") + "<" + std::string(50, 'w') + ">" + rom + "</" + std::string(50, 'w') + ">\n",
       {"A (USA)"},
       {head, "  • line 5: a \"" + std::string(40, 'w') + "...\" element"}},
      {"named like a title in a namespace: warned once, by its own warning",
       "<o:game name=\"O (USA)\">" + rom + "</o:game>\n<machine xmlns=\"urn:m\" name=\"M (USA)\">" + rom +
           "</machine>\n<o:other/>\n" + game("A (USA)"),
       {"A (USA)"},
       {"  • o:game \"O (USA)\" in \"urn:o\"", "  • machine \"M (USA)\" in \"urn:m\"", head,
        "  • line 6: a \"o:other\" element"}},
      {"an element that held titles is no part passed over, one that held none is",
       "<group>\n" + game("A (USA)") + "</group>\n<group>\n<gaem/>\n</group>\n",
       {"A (USA)"},
       {head, "  • line 7: a \"group\" element"}},
      {"white space, comments, instructions and headers are no parts passed over",
       "<!-- a comment -->\n<?pi x?>\n  \n" + game("A (USA)") + "<header><name>M</name></header>\n",
       {"A (USA)"},
       {}},
  };
  TempDir dir;
  std::set<std::string> read_in_pieces;
  for (const dat_reader_test::WarnedReading& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.dat",
               "<?xml version=\"1.0\"?>\n<datafile xmlns:o=\"urn:o\">\n<header><name>N</name></header>\n" + c.body +
                   "</datafile>\n");
    // Checks the whole-file readings against the listed lines first, so the text compared below is
    // known to hold the right warnings.
    expect_warned_reading(dir / "in.dat", c);
    // Read once more to get the full text with titles and console, which the check above does not
    // return.
    const std::string whole = reading(dir / "in.dat", false);
    for (const std::size_t piece_size : {1, 60}) {
      const std::optional<std::string> pieces = reading_in_pieces(dir / "in.dat", piece_size);
      // A file that cannot be cut is skipped here; the loop at the end names the cases for which
      // that would be a failure.
      if (!pieces) continue;
      EXPECT_EQ(*pieces, whole) << "pieces of " << piece_size << " bytes";
      read_in_pieces.insert(c.label);
    }
  }
  // Elements around titles are cut by the pieces, and what is named like a title in a namespace is
  // warned about in the order of the file: either leaves the file to the whole reading.
  for (const std::size_t n : {0, 1, 2, 5}) EXPECT_EQ(read_in_pieces.count(cases[n].label), 1u) << cases[n].label;
}

TEST(LogiqxTitles, WhatIsNoTitleIsNamedAsTheTitleElementsAreNamed) {
  // The warning says which element names the reading takes as titles.
  TempDir dir;
  // The file holds a single machine element, so both readings below return no titles and differ
  // only in the names they are asked for.
  write_file(dir / "in.dat",
             "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>N</name></header>\n<machine name=\"M\">"
             "<rom name=\"r\" crc=\"1\"/></machine>\n</datafile>\n");
  {
    // The inner block ends this capture before the next one starts, so the two outputs stay apart.
    test_support::PlainConsoleCapture capture;
    // A machine is a title under TITLE_TAGS, but with just "game" requested it counts as a part
    // passed over, and the warning must then leave "machine" out of its list.
    EXPECT_TRUE(get_logiqx_titles(dir / "in.dat", {"game"}).empty());
    dat_reader_test::expect_console_lines(
        capture.text(), {"• 1 part of the input DAT is no title and was passed over: a title is a \"game\" element.",
                         "  • line 4: a \"machine\" element"});
  }
  test_support::PlainConsoleCapture capture;
  // Three names show how the list is joined: a comma between the first two, "or" before the last,
  // in the order in which they were passed.
  EXPECT_TRUE(get_logiqx_titles(dir / "in.dat", {"set", "game", "software"}).empty());
  dat_reader_test::expect_console_lines(capture.text(), {"a title is a \"set\", \"game\" or \"software\" element."});
}

// --- file records -------------------------------------------------------------------------

TEST(LogiqxFileDetails, ReadsTheKnownAttributes) {
  // The status attribute has no place in the record, and the type attribute competes with the type
  // that is passed to the function.
  XmlDocument document = define_xml_parser().parse(
      "<rom name=\"a.bin\" size=\"10\" crc=\"AB\" md5=\"CD\" sha1=\"EF\" sha256=\"01\" mia=\"yes\" header=\"H\" "
      "status=\"baddump\" type=\"other\"/>");
  ASSERT_TRUE(document);
  // The second argument decides the type: "disk" is expected although the element is a rom and
  // says type="other".
  FileDetails file = get_logiqx_file_details(xmlDocGetRootElement(document.get()), "disk");
  // Filled by position, with "disk" in the seventh place, the type, followed by mia and header.
  // The digests stay in upper case as they are written in the element.
  FileDetails expected({"a.bin", "10", "AB", "CD", "EF", "01", "disk", "yes", "H"});
  EXPECT_EQ(file, expected);
}

}  // namespace
