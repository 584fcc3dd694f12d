/*
 * Pins down the text helpers with tables of inputs and expected results, and compares them with an
 * independent way to the answer where there is one: a byte loop for the lowering check, the
 * standard library's find for the search, the whole-text cleaning for the stream cleaner. One
 * table of XML cases serves both cleaners, and the stream cleaner gets it cut into pieces of every
 * size. Its changes are asked for by rising places in the cleaned output, and asking takes them
 * away, so the order of those calls matters. The last tests cover console output, HTML references
 * and line wrapping.
 */
#include "modules/base/text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "test_support.hpp"

TEST(TextTest, LowerIsFullUnicodeLowerCasing) {
  struct Case {
    std::string input, expected;
  };
  const Case cases[] = {
      {"Super MARIO", "super mario"},
      {"ÉCOLE", "école"},
      {"İstanbul", "i̇stanbul"},  // dotted capital I lower-cases to i + combining dot
      {"ΣΟΦΊΑ", "σοφία"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(Text::lower(c.input), c.expected);
  }
}

namespace {

// The byte-by-byte reading of may_change_in_lowering's rule, the slow twin of its word-wise one.
bool has_capital_or_high_byte(std::string_view text) {
  // Where char is signed, a byte from 0x80 up is negative; without the cast it would never pass
  // the first comparison.
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80 || (c >= 'A' && c <= 'Z')) return true;
  return false;
}

}  // namespace

TEST(TextTest, MayChangeInLoweringIsFalseOnlyWhereLoweringKeepsTheText) {
  // Every character alone, against full lowering: an ASCII one is judged exactly, every other
  // one may change (its bytes are from 0x80 up), so a false answer never hides a change.
  for (char32_t code_point = 0; code_point <= 0x10FFFF; ++code_point) {
    // Surrogates are not characters and have no well-formed UTF-8, so they are left out of the
    // walk.
    if (code_point >= 0xD800 && code_point <= 0xDFFF) continue;
    const std::string text = Text::encode(std::u32string(1, code_point));
    const bool changes = Text::lower(text) != text;
    const bool may_change = Text::may_change_in_lowering(text);
    if (code_point < 0x80) {
      ASSERT_EQ(may_change, changes) << "U+" << std::hex << static_cast<std::uint32_t>(code_point);
    } else {
      ASSERT_TRUE(may_change) << "U+" << std::hex << static_cast<std::uint32_t>(code_point);
    }
  }
  // Bytes that are no character (a lone continuation byte, a cut-off start) may change too.
  for (const std::string text : {"\x80", "\xBF", "\xC3", "\xFF", "abcdefg\xE2"})
    EXPECT_TRUE(Text::may_change_in_lowering(text));
  EXPECT_FALSE(Text::may_change_in_lowering(""));
  EXPECT_FALSE(Text::may_change_in_lowering("d41d8cd98f00b204e9800998ecf8427e"));
  // Differs from the text above in its last byte alone, so a reader that stops before the end of
  // the text would miss the capital.
  EXPECT_TRUE(Text::may_change_in_lowering("d41d8cd98f00b204e9800998ecf8427E"));
}

TEST(TextTest, MayChangeInLoweringReadsEveryByteOfAWordAsTheByteWiseRuleDoes) {
  // Each pair of neighbouring bytes at each place of the first word and the tail: a carry from
  // one byte into the next, or a byte the word-wise test misses, shows as a difference.
  std::string text(19, 'a');
  // The pair takes the places `at` and `at + 1`, so the last start in 19 bytes is 17. With words
  // of eight bytes, 19 bytes make two words and a tail of three.
  for (std::size_t at = 0; at + 1 < text.size(); ++at) {
    for (int first = 0; first < 256; ++first) {
      // While the first byte is ASCII the second can decide the answer, so all 256 values are
      // tried. From 0x80 up the first byte alone makes the answer true, and seven samples (0, 37,
      // 74 up to 222) are enough.
      for (int second = 0; second < 256; second += (first < 0x80 ? 1 : 37)) {
        text[at] = static_cast<char>(first);
        text[at + 1] = static_cast<char>(second);
        ASSERT_EQ(Text::may_change_in_lowering(text), has_capital_or_high_byte(text))
            << "bytes " << first << ", " << second << " at " << at;
      }
    }
    // Without this the 0xFF left at `at` would stay in the text, both answers would be true from
    // then on, and the later places would test nothing.
    text[at] = text[at + 1] = 'a';
  }
  for (std::size_t length = 0; length <= 17; ++length) {
    SCOPED_TRACE(length);
    EXPECT_FALSE(Text::may_change_in_lowering(std::string(length, 'z')));
    // '@' and '[' are the neighbours of 'A' and 'Z' in ASCII, so a range that is off by one at
    // either end shows here. The lengths 0 to 17 try it with and without a tail.
    EXPECT_FALSE(Text::may_change_in_lowering(std::string(length, '@')));
    EXPECT_FALSE(Text::may_change_in_lowering(std::string(length, '[')));
  }
}

TEST(TextTest, StripRemovesUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(Text::strip("  a b \t\n"), "a b");
  // U+3000 takes three bytes and U+00A0 two, so stripping has to step over whole characters, from
  // the back as well.
  EXPECT_EQ(Text::strip("\u3000title\u00a0"), "title");
  // The control characters U+001C and U+001F count as white space here.
  EXPECT_EQ(Text::strip("\x1c"
                        "x"
                        "\x1f"),
            "x");
  EXPECT_EQ(Text::strip("   "), "");
}

TEST(TextTest, StripEndsMixingAsciiAndOtherWhiteSpaceOrInvalidBytes) {
  struct Case {
    std::string input, left, right;
  };
  // Stripping stops at the first thing that is no white space: in "a \xE3" the bad last byte also
  // protects the space before it.
  const Case cases[] = {
      {"a\u00a0 ", "a\u00a0 ", "a"},
      {" \u2003 a \u2003 \t", "a \u2003 \t", " \u2003 a"},
      {"\u00e9  ", "\u00e9  ", "\u00e9"},
      {"a \xE3", "a \xE3", "a \xE3"},                   // an invalid byte is no white space
      {"\xE3\x81 ", "\xE3\x81 ", "\xE3\x81"},           // nor is a cut-off sequence
      {"\xC2\x85x\xC2\x85", "x\xC2\x85", "\xC2\x85x"},  // U+0085 is white space
      {" \u3000 ", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(Text::lstrip(c.input), c.left);
    EXPECT_EQ(Text::rstrip(c.input), c.right);
    // Ties the three functions together: stripping both ends must equal stripping the left end and
    // then the right.
    EXPECT_EQ(Text::strip(c.input), Text::rstrip(Text::lstrip(c.input)));
  }
}

TEST(TextTest, EraseAllTakesOutWhatReplacingWithNothingWould) {
  struct Case {
    std::string text, needle;
  };
  // The opening run gives 2500 matches of "((" that don't overlap, while " (USA)" matches just
  // twice, far apart, with long stretches to be moved between.
  const std::string long_text = std::string(5000, '(') + " (USA)" + std::string(3000, 'x') + " (USA)";
  // Matches don't overlap: taking "aa" out of "aaa" leaves one "a", and out of "aaaa" nothing.
  const Case cases[] = {
      {"Game (USA)", " (USA)"},
      {"Game (USA) (USA)", " (USA)"},
      {" (USA)Game (USA)", " (USA)"},
      {"Game", " (USA)"},
      {"aaaa", "aa"},
      {"aaa", "aa"},
      {"abcabc", "abcabc"},
      {"Game ()", " ()"},
      {long_text, " (USA)"},
      {long_text, "(("},
      {"Game", ""},
      {"", "x"},
  };
  for (const Case& c : cases) {
    // Cut to 40 characters, as the long text has 8012 and would flood a failure message.
    SCOPED_TRACE(c.text.substr(0, 40) + " / " + c.needle);
    std::string text = c.text;
    const bool erased = Text::erase_all(text, c.needle);
    // An empty needle must leave the text as it was; that case is decided here without asking
    // replace_all.
    EXPECT_EQ(text, c.needle.empty() ? c.text : Text::replace_all(c.text, c.needle, ""));
    // std::string::find reports an empty needle at 0 in any text, so the emptiness test is needed
    // to expect false there.
    EXPECT_EQ(erased, !c.needle.empty() && c.text.find(c.needle) != std::string::npos);
  }
}

TEST(TextTest, CodePointLengthAndSlicing) {
  // Three code points in nine bytes.
  EXPECT_EQ(Text::length("•│─"), 3u);
  // Start and count are in code points: the é at index 3 takes two bytes, and counting bytes would
  // cut "ém" short.
  EXPECT_EQ(Text::slice("Pokémon", 3, 2), "ém");
  EXPECT_EQ(Text::slice("Pokémon", 5), "on");
  // A start past the end gives an empty text, where std::string::substr would throw.
  EXPECT_EQ(Text::slice("abc", 10), "");
}

TEST(TextTest, SplitJoinReplace) {
  // Splitting at a separator keeps the empty field between two commas and the spaces around
  // fields, whereas split_whitespace takes a run of white space as one break and gives no empty
  // fields.
  EXPECT_EQ(Text::split("a, b,, c", ","), (std::vector<std::string>{"a", " b", "", " c"}));
  EXPECT_EQ(Text::split_whitespace("  a  b\tc "), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(Text::join({"En", "Fr"}, ","), "En,Fr");
  EXPECT_EQ(Text::replace_all("a  b  c", "  ", " "), "a b c");
  // Digits of other scripts count too, here the Arabic-Indic three. A character that is no digit
  // gives -1, which can't be mistaken for the value 0.
  EXPECT_EQ(Text::digit_value(U'٣'), 3);
  EXPECT_EQ(Text::digit_value(U'x'), -1);
}

TEST(TextTest, FindGivesTheLibrarySearchAnswersOnLongTexts) {
  // Long texts full of a needle's first or rarest character, or of its near misses.
  const std::string opening(10'000, '(');
  // Ends as 1667 copies of six characters, 10,002 in all; each copy agrees with "(Disc A)" for six
  // characters and then fails.
  std::string near_misses;
  while (near_misses.size() < 10'000) near_misses += "(Disc ";
  struct Case {
    std::string label;
    std::string text;
    std::string needle;
    std::size_t from;
  };
  // The offsets matter as much as the texts: "(Disc (" starts at every multiple of 6, so a search
  // from 7 gives 12; an empty needle from 5 gives 5; a start of 10,001 in 10,000 characters gives
  // npos.
  const Case cases[] = {
      {"needle at the end", opening + "(Disc A)", "(Disc A)", 0},
      {"needle absent", opening, "(Disc A)", 0},
      {"near misses then the needle", near_misses + "(Disc A)", "(Disc A)", 0},
      {"near misses only", near_misses, "(Disc A)", 0},
      {"needle at the start", "(Disc A)" + opening, "(Disc A)", 0},
      {"needle before the offset only", "(Disc A)" + opening, "(Disc A)", 1},
      {"offset at the needle", opening + "(Disc A)" + opening, "(Disc A)", 10'000},
      {"offset past the end", opening, "((", 10'001},
      {"one character", opening + "x", "x", 0},
      {"empty needle", opening, "", 5},
      {"repeated needle", near_misses, "(Disc (", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Text::find(c.text, c.needle, c.from), std::string_view(c.text).find(c.needle, c.from));
  }
  std::string expected = near_misses;
  // Builds the expected text one match at a time. The next search starts at `at + 2`, just behind
  // the "[D" that was written, so replaced text is not searched again.
  for (std::size_t at = expected.find("(Disc "); at != std::string::npos; at = expected.find("(Disc ", at + 2))
    expected.replace(at, 6, "[D");
  EXPECT_EQ(Text::replace_all(near_misses, "(Disc ", "[D"), expected);
}

namespace {

// The UTF-8 form of U+FFFD, the replacement character, which stands in the expected texts for
// bytes that are not well-formed.
const std::string FFFD = "\xEF\xBF\xBD";

// Where `input` equals `expected` there is nothing to clean, and the tests derive the expected
// "was changed" answers from that comparison.
struct XmlCase {
  std::string label;
  std::string input;
  std::string expected;
};

// Texts a DAT may carry, and what the XML rule makes of them.
const std::vector<XmlCase>& xml_cases() {
  // Well-formed characters that XML can't hold are dropped, ill-formed bytes are replaced. One
  // U+FFFD stands for the longest start of a possible character: \xe2\x82 could still become one
  // and gives a single mark, whereas \xa0 can't follow \xed, so the three bytes of an encoded
  // surrogate give three. The text with a NUL needs its length spelled out, as a plain literal
  // would end there.
  static const std::vector<XmlCase> cases = {
      {"plain title", "Game (USA) (Rev 1)", "Game (USA) (Rev 1)"},
      {"tab, line feed and carriage return stay", "a\tb\nc\rd", "a\tb\nc\rd"},
      {"C0 control dropped", "Ctl\x01 A (USA)", "Ctl A (USA)"},
      {"escape sequence loses its escape", "Sys\x1b[31mtem", "Sys[31mtem"},
      {"NUL dropped", std::string("A\0B", 3), "AB"},
      {"Latin-1 byte replaced", "Caf\xe9 (France)", "Caf" + FFFD + " (France)"},
      {"well-formed UTF-8 stays", "Pok\xc3\xa9mon \xe2\x80\xa2 \xf0\x9f\x8e\xae",
       "Pok\xc3\xa9mon \xe2\x80\xa2 \xf0\x9f\x8e\xae"},
      {"U+FFFE and U+FFFF dropped",
       "a\xef\xbf\xbe"
       "b\xef\xbf\xbf"
       "c",
       "abc"},
      {"a real U+FFFD stays", "a" + FFFD + "b", "a" + FFFD + "b"},
      {"other noncharacters stay", "\xef\xb7\x90", "\xef\xb7\x90"},
      {"DEL and C1 controls are XML characters",
       "a\x7f"
       "b\xc2\x9b"
       "c",
       "a\x7f"
       "b\xc2\x9b"
       "c"},
      {"encoded surrogate is ill-formed", "x\xed\xa0\x80y", "x" + FFFD + FFFD + FFFD + "y"},
      {"overlong form is ill-formed", "\xc0\xaf", FFFD + FFFD},
      {"beyond U+10FFFF is ill-formed", "\xf4\x90\x80\x80", FFFD + FFFD + FFFD + FFFD},
      {"cut-off character at the end", "end\xe2\x82", "end" + FFFD},
      {"cut-off character in the middle",
       "a\xe2\x82"
       "b",
       "a" + FFFD + "b"},
      {"lone continuation byte", "\x80", FFFD},
      {"empty", "", ""},
  };
  return cases;
}

}  // namespace

TEST(TextTest, CleanXmlReplacesIllFormedUtf8AndDropsWhatXmlCannotHold) {
  for (const XmlCase& c : xml_cases()) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Text::clean_xml(c.input), c.expected);
    const std::size_t first = Text::find_unclean_xml(c.input);
    if (c.input == c.expected) {
      EXPECT_EQ(first, std::string::npos);
    } else {
      ASSERT_NE(first, std::string::npos);
      // Everything before the reported place must already be as the cleaning leaves it, so a place
      // behind the first change fails.
      EXPECT_EQ(c.input.substr(0, first), c.expected.substr(0, first));
    }
    // Cleaning twice changes nothing more.
    EXPECT_EQ(Text::clean_xml(c.expected), c.expected);
    // In place, after a kept prefix, the same cleaning.
    const std::string prefix = "<game name=\"\x01\">";
    // The prefix holds a \x01 that cleaning would drop; its survival shows that bytes before the
    // given offset are left alone.
    std::string in_place = prefix + c.input;
    EXPECT_EQ(Text::clean_xml_in_place(in_place, prefix.size()), c.input != c.expected);
    EXPECT_EQ(in_place, prefix + c.expected);
  }
}

TEST(TextTest, ABytePassedAsCleanIsKeptByTheCleaning) {
  // The writer and the stream cleaner skip the bytes this passes; the cleaning itself must keep
  // each of them, and change every ASCII byte it does not pass.
  for (int value = 0; value < 256; ++value) {
    const auto byte = static_cast<unsigned char>(value);
    SCOPED_TRACE(value);
    // ASCII neighbours on both sides keep the byte alone, since neither can complete a multi-byte
    // character.
    const std::string text = "a" + std::string(1, static_cast<char>(byte)) + "b";
    if (!Text::may_need_xml_cleaning(byte)) {
      EXPECT_EQ(Text::clean_xml(text), text);
    } else if (byte < 0x80) {
      EXPECT_EQ(Text::clean_xml(text), "ab");
    } else {
      EXPECT_NE(Text::clean_xml(text), text);  // alone, a non-ASCII byte is never well-formed UTF-8
    }
  }
}

TEST(TextTest, StreamCleanerGivesTheSameTextWhereverThePiecesAreCut) {
  for (const XmlCase& c : xml_cases()) {
    SCOPED_TRACE(c.label);
    const std::string text = "<game name=\"" + c.input + "\">" + c.input + "</game>";
    // Pieces of one byte cut each multi-byte character at all its inner places; the largest size
    // passes the whole text at once.
    for (std::size_t size = 1; size <= text.size(); ++size) {
      SCOPED_TRACE(size);
      XmlStreamCleaner cleaner;
      std::string out;
      for (std::size_t start = 0; start < text.size(); start += size) {
        // False says that more will follow, so a character cut off by the end of the piece must
        // not yet be judged ill-formed.
        out += cleaner.feed(text.substr(start, size), false);
      }
      // Ends the stream, so that anything held back comes out before the totals are compared.
      out += cleaner.feed("", true);
      EXPECT_EQ(out, Text::clean_xml(text));
      EXPECT_EQ(cleaner.cleaned_size(), out.size());
      // Places count bytes of the cleaned output and the limit itself is excluded; one past the
      // end therefore includes a change at the very end.
      EXPECT_EQ(cleaner.take_changes_before(out.size() + 1), c.input != c.expected);
      // The first call took the changes, so the same question now gets false.
      EXPECT_FALSE(cleaner.take_changes_before(out.size() + 1));
    }
  }
}

TEST(TextTest, StreamCleanerFindsACharacterAnywhereInALongPlainRun) {
  // Plain runs are checked several bytes at a time; a character to clean or to keep must be found
  // at any place in and around such a group, and next to another one.
  const std::string characters[] = {"\x01", "\x1f", "\t",   "\n",       "\r",           " ",        "\x7f",
                                    "\x80", "\xe9", "\xff", "\xc3\xa9", "\xef\xbf\xbe", "\x01\x01", "\x1f\xc3\xa9"};
  for (const std::string& character : characters) {
    // Places 0 to 24 in 32 plain bytes put the character at each offset of a group of eight and
    // leave at least eight plain bytes behind it.
    for (std::size_t at = 0; at <= 24; ++at) {
      // Escaped for the message, since several of these characters are controls or broken UTF-8.
      SCOPED_TRACE(testing::Message() << "character " << Text::printable(character) << " at " << at);
      std::string text(32, 'a');
      text.insert(at, character);
      XmlStreamCleaner cleaner;
      const std::string out = std::string(cleaner.feed(text, true));
      EXPECT_EQ(out, Text::clean_xml(text));
      EXPECT_EQ(cleaner.take_changes_before(out.size() + 1), Text::clean_xml(text) != text);
    }
  }
}

TEST(TextTest, StreamCleanerTellsWhichStretchOfTheStreamWasCleaned) {
  struct Case {
    std::string label;
    std::vector<std::string> parts;  // consecutive stretches of one stream
    std::vector<bool> cleaned;       // whether each stretch held something to clean
  };
  const std::string two = "<game name=\"Two\x01\"/>";
  const Case cases[] = {
      {"only the second", {"<game name=\"One\"/>", two, "<game name=\"Three\"/>"}, {false, true, false}},
      {"first and last", {"<a>\xe9</a>", "<b>ok</b>", "<c>\x02</c>"}, {true, false, true}},
      {"a run of bad bytes at the end of a stretch",
       {"<a>" + std::string(50, '\xff'), "</a>", "<b/>"},
       {true, false, false}},
      {"dropped character right at a boundary", {"<a/>", "\x01<b/>", "<c/>"}, {false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string whole;
    for (const std::string& part : c.parts) whole += part;
    XmlStreamCleaner cleaner;
    const std::string out = std::string(cleaner.feed(whole, true));
    // Stretch ends in the cleaned stream: each part cleaned on its own gives its length.
    std::size_t end = 0;
    for (std::size_t n = 0; n < c.parts.size(); ++n) {
      SCOPED_TRACE(n);
      // The parts may be cleaned one by one because no character runs across their ends. In the
      // third case the first part gives 3 + 50 * 3 = 153 bytes, and the check of the total below
      // confirms the sums.
      end += Text::clean_xml(c.parts[n]).size();
      // Each call must take all changes of its own stretch and none of the next. With "<a/>" then
      // "\x01<b/>", the dropped byte sits at place 4 of the output: a limit of 4 leaves it, and
      // the next limit, 8, takes it.
      EXPECT_EQ(cleaner.take_changes_before(end), c.cleaned[n]);
    }
    EXPECT_EQ(end, out.size());
  }
}

TEST(TextTest, PrintableEscapesControlsForTheConsole) {
  struct Case {
    std::string input, expected;
  };
  const Case cases[] = {
      {"Nintendo - Game Boy", "Nintendo - Game Boy"},
      {"tab\tstays", "tab\tstays"},
      {"Sys\x1b[31mtem", "Sys\\x1b[31mtem"},
      {"line\nbreak\r", "line\\x0abreak\\x0d"},
      {"del\x7f", "del\\x7f"},
      {"csi\xc2\x9b"
       "31m",
       "csi\\u009b31m"},
      {"nel\xc2\x85", "nel\\u0085"},
      {"bad \x9b byte", "bad " + FFFD + " byte"},
      {"Pok\xc3\xa9mon " + FFFD, "Pok\xc3\xa9mon " + FFFD},
      // A right-to-left override would show "Sky\u202enosj.exe" as "Skyexe.json".
      {"Sky\xe2\x80\xaenosj.exe", "Sky\\u202enosj.exe"},
      {"embed \xe2\x80\xaa pop \xe2\x80\xac", "embed \\u202a pop \\u202c"},
      {"isolate \xe2\x81\xa6 \xe2\x81\xa9", "isolate \\u2066 \\u2069"},
      // Marks and joiners, which change no order of whole runs, stay.
      {"mark \xe2\x80\x8f joiner \xe2\x80\x8d", "mark \xe2\x80\x8f joiner \xe2\x80\x8d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(Text::printable(c.input), c.expected);
  }
}

TEST(TextTest, SingleLineWritesEachLineBreakAsOneSpace) {
  struct Case {
    std::string input, expected;
  };
  // "\r\n" counts as one break but "\r\r" as two, so "\n\r\n" gives two spaces.
  const Case cases[] = {
      {"Plain (USA)", "Plain (USA)"},
      {"Line\nBreak (USA)", "Line Break (USA)"},
      {"Car\rReturn (USA)", "Car Return (USA)"},
      {"Both\r\nEnds (USA)", "Both Ends (USA)"},
      {"Two\n\nLines\r\r", "Two  Lines  "},
      {"\n\r\n", "  "},
      {"tab\tstays", "tab\tstays"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(Text::single_line(c.input), c.expected);
  }
}

TEST(TextTest, HtmlUnescapeDecodesCharacterReferences) {
  struct Case {
    std::string text;
    std::string decoded;
  };
  // Numbers 128 and 0x99 follow the HTML rule that reads them as windows-1252, while 0x81 has no
  // character there and stays. Zero, surrogates and numbers past U+10FFFF give U+FFFD, even one
  // too long for an integer. Decoding runs once, so "&amp;amp;" keeps its second reference.
  const Case cases[] = {
      {"Tom &amp; Jerry", "Tom & Jerry"},
      {"Tom &amp Jerry", "Tom & Jerry"},  // legacy name, no semicolon
      {"&AMP;&lt;&GT;&quot;", "&<>\""},
      {"Pok&eacute;mon", "Pok\u00e9mon"},
      {"&notit;", "\u00acit;"},  // longest legacy prefix
      {"&notin;", "\u2209"},
      {"&CounterClockwiseContourIntegral;", "\u2233"},
      {"&NotNestedGreaterGreater;", "\u2aa2\u0338"},
      {"&#233;&#xE9;&#XE9", "\u00e9\u00e9\u00e9"},
      {"&#128;&#x99;&#x81;", "\u20ac\u2122\u0081"},
      {"&#0;&#xD800;&#x110000;&#99999999999999999999;", "\ufffd\ufffd\ufffd\ufffd"},
      {"&#x1F600;", "\U0001F600"},
      {"&unknown; & &; &# &#x; &#;", "&unknown; & &; &# &#x; &#;"},
      {"AT&T", "AT&T"},
      {"trailing &", "trailing &"},
      {"&amp;amp;", "&amp;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Text::html_unescape(c.text), c.decoded);
  }
}

TEST(TextTest, HtmlUnescapeLeavesEveryOtherByteAsItIs) {
  struct Case {
    std::string text;
    std::string decoded;
  };
  // The lengths 7 and 4 are given by hand because the NUL would otherwise end the literal.
  const Case cases[] = {
      {"\u98a8&amp;\u98a8", "\u98a8&\u98a8"},
      {"&\u00e9acute;", "&\u00e9acute;"},          // a name is ASCII letters and digits only
      {"&eacute\u00e9", "\u00e9\u00e9"},           // a legacy name ends where the letters do
      {"\xE9 &amp; \xFF\xC3", "\xE9 & \xFF\xC3"},  // bytes that are not UTF-8 stay
      {std::string("a\0&lt;b", 7), std::string("a\0<b", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decoded);
    EXPECT_EQ(Text::html_unescape(c.text), c.decoded);
  }
}

// The compiled table against the list it is generated from: every name of the list, alone,
// decodes to its code points.
TEST(TextTest, HtmlUnescapeKnowsEveryNameOfTheStandardsList) {
  std::istringstream list(test_support::read_file(test_support::source_dir() / "scripts" / "html-entities.txt"));
  std::size_t names = 0;
  std::string line;
  while (std::getline(list, line)) {
    if (line.empty() || line.starts_with("#")) continue;
    std::istringstream fields(line);
    std::string name;
    std::string code_point;
    std::u32string value;
    // A line holds a name and then one or more code points; the loop below drops the two
    // characters in front of each and reads the rest as hexadecimal.
    fields >> name;
    while (fields >> code_point) value += static_cast<char32_t>(std::stoul(code_point.substr(2), nullptr, 16));
    SCOPED_TRACE(line);
    // No semicolon is added, so a name is tested with or without one just as the list writes it.
    EXPECT_EQ(Text::html_unescape("&" + name), Text::encode(value));
    ++names;
  }
  // Without this an empty list would pass with nothing checked.
  EXPECT_GT(names, 0u);
}

TEST(UtilsWrap, Rules) {
  struct Case {
    std::string name;
    std::string text;
    std::size_t width;
    std::string indent;
    std::string expected;
  };
  // Widths count code points, and the indent goes before all lines but the first and uses up
  // width. With width 9, "..bbbbbbb" fits exactly and "cc" moves on. A line break in the text
  // takes one column like a space: "aaaa\nbbbb" is 9 wide, and " c" would make 11, past 10.
  const std::vector<Case> cases = {
      {"greedy filling", "aaa bbb ccc", 10, "", "aaa bbb\nccc"},
      {"exact fit", "aaaa bbbbb", 10, "", "aaaa bbbbb"},
      {"hyphen is no break", "aaaa bbb-ccccc", 10, "", "aaaa\nbbb-ccccc"},
      {"long word whole", "a bbbbbbbbbbbbbb c", 10, "", "a\nbbbbbbbbbbbbbb\nc"},
      {"line break counts one column", "aaaa\nbbbb c", 10, "", "aaaa\nbbbb\nc"},
      {"line break kept inside line", "ab\ncd ef", 10, "", "ab\ncd ef"},
      {"spaces inside kept", "a   b", 10, "", "a   b"},
      {"white space dropped at breaks", "aaaaa     bbbbb", 8, "", "aaaaa\nbbbbb"},
      {"leading space of the first line kept", "  aa", 10, "", "  aa"},
      {"code points, not bytes", "ééééé ééééé x", 11, "", "ééééé ééééé\nx"},
      {"indent counts", "aaaa bbbb cccc", 9, "..", "aaaa bbbb\n..cccc"},
      {"indent pushes a word down", "aaaa bbbbbbb cc", 9, "..", "aaaa\n..bbbbbbb\n..cc"},
      {"no-break space is no break", "aaaa\u00a0bbbb cc", 9, "", "aaaa\u00a0bbbb\ncc"},
      {"only white space", "   ", 10, "", ""},
      {"empty", "", 10, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wrap_text(c.text, c.width, c.indent), c.expected);
  }
}

TEST(UtilsSmartFormatter, MarkerKeepsLineBreaks) {
  // After the "R|" marker lines break only where the text does: " three" stays whole though it is
  // 6 wide and the width is 5. The final line break adds no further empty line.
  EXPECT_EQ(SmartFormatter::split_lines("R|one\n\ntwo \n three\n\n", 5),
            (std::vector<std::string>{"one", "", "two ", " three", ""}));
  // Without the marker the width rules: "one two" takes 7 of 9, and "three" would bring it to 13.
  EXPECT_EQ(SmartFormatter::split_lines("one two\nthree", 9), (std::vector<std::string>{"one two", "three"}));
}
