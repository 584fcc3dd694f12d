/*
 * Checks the functions that clean, shorten, group and compare title names, by passing literal
 * names in and comparing the exact text that comes back. Many tests walk a table of cases and put
 * the name or a label in the trace, so a failure points at its row. Settings come from one shared
 * read-only record; a test that needs other rules edits a copy, and some then check that lists
 * compiled from the settings follow the edit. Where a function also has a form that takes compiled
 * lists or ready tag matches, both forms must agree. The final test shortens names from several
 * threads at once.
 */
#include "modules/titletools.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "title_test_config.hpp"

namespace {

// The record is built on the first call and lives until the program ends; the language makes that
// build happen once, even with several threads calling. It is handed out as const because the
// tests share it: a test that changes rules takes a copy by value first.
const Config& config() {
  static const Config shared = title_test::make_config();
  return shared;
}

// The tags of a name as the title record forms them: the pieces after each " (", "(" put back.
std::vector<std::string> tags_of(const std::string& name) {
  std::vector<std::string> tags;
  std::size_t start = name.find(" (");
  while (start != std::string::npos) {
    // For "Title (USA) (Rev 1)" start is 5, the space before the first parenthesis, and next is
    // 11. The piece begins at start + 1 to leave the space out and is next - start - 1 = 5
    // characters long, which is "(USA)"; the last piece runs to the end of the name. A parenthesis
    // without a space in front opens no tag, so "(USA)" alone gives an empty list.
    std::size_t next = name.find(" (", start + 2);
    std::string tag = name.substr(start + 1, next == std::string::npos ? std::string::npos : next - start - 1);
    // A repeated tag is kept once, at its first place, so "(Disk 2) (Disk 2)" yields a single
    // entry and the order of the name is preserved.
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
    start = next;
  }
  return tags;
}

}  // namespace

TEST(TitleToolsTest, ReplaceInvalidCharacters) {
  struct Case {
    std::string name;
    // Switches the treatment of three characters. Without it, slashes and backslashes stay and a
    // leading period is replaced by another character; with it, both slashes become hyphens and
    // the leading period stays.
    bool header;
    std::string expected;
  };
  // What becomes of a colon depends on what follows it: before white space it turns into a hyphen
  // with one space on each side, otherwise into a bare hyphen. "A: B:C" has both and comes out as
  // "A - B-C". A space already in front of the colon is not doubled, and a tab behind it ends up
  // as a plain space.
  const std::vector<Case> cases = {
      {"Title: Sub: Part (USA)", false, "Title - Sub - Part (USA)"},
      {"A: B:C", false, "A - B-C"},
      {"Title:Sub", false, "Title-Sub"},
      {"Title : Sub", false, "Title - Sub"},
      {"Title:\tSub", false, "Title - Sub"},
      {"Say \"Cheese\" (Japan)", false, "Say 'Cheese' (Japan)"},
      {"AC/DC (USA)", false, "AC/DC (USA)"},
      {"AC/DC (USA)", true, "AC-DC (USA)"},
      {"Back\\Slash", false, "Back\\Slash"},
      {"Back\\Slash", true, "Back-Slash"},
      {".hack (Japan)", false,
       "\xEF\xBC\x8E"
       "hack (Japan)"},
      {".hack (Japan)", true, ".hack (Japan)"},
      {"Who? What* <x> | y", false, "Who- What- -x- - y"},
      {"Plain Title (Europe)", false, "Plain Title (Europe)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + (c.header ? " [header]" : ""));
    EXPECT_EQ(TitleTools::replace_invalid_characters(c.name, config(), c.header), c.expected);
  }
}

TEST(TitleToolsTest, NormalizeDiscsAppliesEntriesInOrder) {
  EXPECT_EQ(TitleTools::normalize_discs("Title (USA) (Disk 1)", config()), "Title (USA) (Disc 1)");
  // Both occurrences have to change: a rename that stopped after the first match would leave
  // "(Disk 2)" at the end.
  EXPECT_EQ(TitleTools::normalize_discs("Title (Disk 2) (Disk 2)", config()), "Title (Disc 2) (Disc 2)");
  EXPECT_EQ(TitleTools::normalize_discs("Title (USA)", config()), "Title (USA)");
}

TEST(TitleToolsTest, NormalizeDiscsWithTheListsRenamesAsWithout) {
  // The compiled lists pass over a name that holds no variant: every name, the near misses among
  // them, comes out as the plain entry-by-entry renaming gives it; so it does with renames the
  // pass cannot tell (a variant of one byte), and with a list that changed since the last.
  Config renames = config();
  const std::string names[] = {"Title (USA) (Disk 1)",
                               "Title (Disk 2) (Disk 2)",
                               "Title (USA)",
                               "Title (Di) (Dis) (Disk)",
                               "Title (Demo) (Disc A)",
                               "(Disk B)",
                               "D",
                               "",
                               "Title (USA) (Disc Three)"};
  for (const bool one_byte : {false, true}) {
    // The entry is added in the second round and stays in the copy, so the check after the loop
    // still works with it. It must go in before the lists are compiled, because they have to
    // reflect the renames as they stand at that moment.
    if (one_byte) renames.tags_disc_rename.emplace_back("U", "V");
    const auto lists = TitleTools::compiled_lists(renames);
    for (const std::string& name : names) {
      SCOPED_TRACE(name + (one_byte ? " [one-byte variant]" : ""));
      EXPECT_EQ(TitleTools::normalize_discs(name, renames, *lists), TitleTools::normalize_discs(name, renames));
    }
  }
  // The loop only shows that the two forms agree, which would also hold if both ignored the added
  // entry. The fixed text rules that out: the one capital U in the name becomes V, giving "Title
  // (VSA)".
  EXPECT_EQ(TitleTools::normalize_discs("Title (USA)", renames, *TitleTools::compiled_lists(renames)), "Title (VSA)");
}

TEST(TitleToolsTest, ShortNamesWithTheNamesTagMatchesAsWithout) {
  // The tag matches of the name spare the tag removal a look at its tags, but only while the
  // disc renames left the name as it was: "(Disk 1)" becomes "(Disc 1)", of the same size, and a
  // rule that takes "(Disc 1)" must still run.
  Config rules = config();
  // With the shared rules a disc tag survives in the short name. This copy gets a rule that takes
  // one, so a rule skipped by mistake shows up as a leftover "(disc 1)".
  rules.tags_ignore.insert(rules.tags_ignore.begin(), TagRule{"(Disc 1)", "string"});
  const auto lists = TitleTools::compiled_lists(rules);
  const std::string names[] = {"Title (USA) (Disk 1)", "Title (USA) (Disc 1)", "Title (Europe) (En,Fr) (Rev 1)",
                               "Title (USA) (Virtual Console)", "Title"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // The matches are taken from the name as given, before its disc tag is renamed. For "(Disk 1)"
    // they therefore know nothing of the "(Disc 1)" rule, which is the outdated state this test is
    // about.
    const TagMatches matches = TitleTools::tag_matches(name, *lists);
    EXPECT_EQ(TitleTools::get_short_name(name, tags_of(name), rules, *lists, matches),
              TitleTools::get_short_name(name, tags_of(name), rules));
  }
  // Pins the result itself: "(Disk 1)" is renamed, the added rule takes "(Disc 1)", the region
  // goes and the rest is lower-cased. The loop compares the two forms only with each other and
  // would miss an error they share.
  EXPECT_EQ(TitleTools::get_short_name("Title (USA) (Disk 1)", tags_of("Title (USA) (Disk 1)"), rules, *lists,
                                       TitleTools::tag_matches("Title (USA) (Disk 1)", *lists)),
            "title");
}

TEST(TitleToolsTest, Regions) {
  struct Case {
    std::string name;
    std::string got;
    std::string removed;
  };
  // "get" gives the region text without its parentheses, and "remove" gives the name with that tag
  // and the space before it cut out. One region tag is handled per call, the first that fits:
  // "(Europe) (USA)" gives Europe and leaves "(USA)" in the name. A tag nested in another counts
  // too, so "Title (Japan (USA))" yields USA and keeps "(Japan)".
  const std::vector<Case> cases = {
      {"Title (USA, Europe)", "USA, Europe", "Title"},
      {"Title (Export)", "World", "Title"},
      {"Title (Japan, Korea) (Rev 1)", "Japan, Korea", "Title (Rev 1)"},
      {"Title (Hong Kong) (En,Zh)", "Hong Kong", "Title (En,Zh)"},
      {"Title (En,Fr)", "", ""},
      {"Title", "", ""},
      // A tag at the very start has no space in front and stays.
      {"(USA) Title", "USA", "(USA) Title"},
      {"Title (Europe) (USA)", "Europe", "Title (USA)"},
      {"Title (Demo (Japan) (USA)", "Japan", "Title (Demo (USA)"},
      {"Title (Japan (USA))", "USA", "Title (Japan)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TitleTools::regions(c.name, config(), "get"), c.got);
    // When no region is found, "remove" returns empty text and not the unchanged name. Empty
    // therefore means "nothing found" here and must not be used as a name.
    EXPECT_EQ(TitleTools::regions(c.name, config(), "remove"), c.removed);
  }
}

TEST(TitleToolsTest, EachRegionOrderFindsItsOwnRegions) {
  // One thread that turns from one set of settings to another finds the regions of each.
  Config europe_only = config();
  // Copying the settings copies only the pointer to the pattern table, so both records refer to
  // the same one. The copy needs a table of its own before the region pattern is replaced;
  // otherwise the change would reach the shared settings and the tests that use them afterwards.
  europe_only.regex = std::make_shared<Regex>(*config().regex);
  europe_only.regex->region_order_default = std::make_shared<const Pattern>(Config::region_pattern_text({"Europe"}));
  // Running the pair of calls twice makes each record follow the other. A pattern remembered from
  // the previous call, without a check of which settings it came from, would give USA in the
  // second call or Europe at the start of the second round.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(TitleTools::regions("Title (USA) (Europe)", config(), "get"), "USA");
    EXPECT_EQ(TitleTools::regions("Title (USA) (Europe)", europe_only, "get"), "Europe");
  }
}

TEST(TitleToolsTest, Languages) {
  struct Case {
    std::string name;
    bool with_tags;
    std::string got;
    std::string removed;
  };
  // "get" returns the text of the first language tag as written, so "En, Ja" keeps its space and
  // "Pt-BR" its hyphen. "remove" does not stop at the first: of "(En,Fr,De) (En,De)" both tags go.
  const std::vector<Case> cases = {
      {"Title", false, "", "Title"},
      {"Title  (USA)", false, "", "Title (USA)"},
      {"Title (Europe) (En,Fr,De)", true, "En,Fr,De", "Title (Europe)"},
      {"Title (Europe) (En,Fr,De)", false, "En,Fr,De", "Title (Europe)"},
      {"Title (Europe) (En,Fr,De) (En,De)", true, "En,Fr,De", "Title (Europe)"},
      {"Title (Japan) (En, Ja) (Rev 1)", true, "En, Ja", "Title (Japan) (Rev 1)"},
      {"Game A + Game B (USA) (En+Ja)", true, "En+Ja", "Game A + Game B (USA)"},
      {"Title (Brazil) (Pt-BR)", true, "Pt-BR", "Title (Brazil)"},
      // Tags given but none is a language tag: nothing to return.
      {"Title (USA) (Rev 1)", true, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + (c.with_tags ? " [tags]" : ""));
    // An empty list does not mean that the name has no languages: the function then searches the
    // name itself and still finds "(En,Fr,De)". The two cases also differ when nothing is found.
    // "Title" without tags comes back from "remove" as it was, while a list without a language tag
    // gives empty text.
    std::vector<std::string> tags = c.with_tags ? tags_of(c.name) : std::vector<std::string>{};
    EXPECT_EQ(TitleTools::languages(c.name, tags, config(), "get"), c.got);
    EXPECT_EQ(TitleTools::languages(c.name, tags, config(), "remove"), c.removed);
  }
}

TEST(TitleToolsTest, RegionFreeNames) {
  struct Case {
    std::string name;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Title (Europe) (En,Fr,De) (Rev 1)", "Title (Rev 1)"},
      {"Title (USA)", "Title"},
      {"Title (USA) (En,Fr) (Disc 1)", "Title (Disc 1)"},
      {"Title (Unknown Region) (En,Fr)", "Title (Unknown Region)"},
      {"(USA)", "(USA)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The region and language removals must work independently, although each of them can report
    // "nothing found" as empty text. "Title (USA)" has no language tag and still has to give
    // "Title", and in "Title (Unknown Region) (En,Fr)" the languages go while the unlisted region
    // stays. "(USA)" has no space in front of its tag and is kept, so the result is not empty.
    EXPECT_EQ(TitleTools::get_region_free_name(c.name, tags_of(c.name), config()), c.expected);
  }
}

TEST(TitleToolsTest, ShortNames) {
  struct Case {
    std::string name;
    std::string expected;
  };
  // Disc tags are brought to one spelling before the removals, and the result is lower-cased:
  // "Title (USA) (Disk 1)" becomes "title (disc 1)", the same as for "(Disc 1)". Disc numbers and
  // "(Demo)" stay, which keeps such titles apart, while revisions, serials, dates and the listed
  // tags disappear. Text in square brackets is not treated as a tag.
  const std::vector<Case> cases = {
      {"Title (USA) (Disc 1)", "title (disc 1)"},
      {"Title (USA) (Disc 2)", "title (disc 2)"},
      {"Title (USA) (Disk 1)", "title (disc 1)"},
      {"Title (Japan) (En,Ja) (Rev 1)", "title"},
      {"Title (USA) (v1.1)", "title"},
      {"Title (Europe) (En,Fr) (Proto 2)", "title"},
      {"Title (USA) (Beta) (2001-05-12)", "title"},
      {"Title (Japan) (SLPS-01234)", "title"},
      // A serial that is one tag after a space, wherever the tag stands.
      {"Title (Japan) (4BC012 - 4BF13DCB)", "title"},
      {"Title (4BC012) (Japan)", "title"},
      {"Title (Brazil) (MPAL)", "title"},
      {"Title (Europe) (PAL 60Hz)", "title"},
      {"Title (USA) (Unl)", "title"},
      {"Title (USA) (Dell OEM)", "title"},
      {"Title (Japan) (Magazine)", "title"},
      {"Title (USA) (Review Code)", "title"},
      {"Title Version 1.2 (USA)", "title"},
      {"Title (USA) (Virtual Console)", "title"},
      {"Title (USA) (Wii U Virtual Console)", "title"},
      {"Title (Limited Edition) (USA)", "title"},
      {"Title (USA) (SGB Enhanced) (Rev 1)", "title"},
      // A rule of an unknown kind is skipped.
      {"Title (USA) (Club Nintendo)", "title (club nintendo)"},
      {"Title (USA) (Demo)", "title (demo)"},
      {"Title [b] (USA)", "title [b]"},
      // Every removal collapses one more level of a run of spaces.
      {"Title    Sub (USA)", "title sub"},
      // Version-ignore titles keep their long-version words and nothing else: their revision,
      // serial, preproduction and magazine tags go as on any other title.
      {"Tetris Version 2 Arcade (Japan) (Rev 1) (Magazine)", "tetris version 2 arcade"},
      {"Tetris Version 2 Arcade (Japan) (SLPS-01234) (Alt)", "tetris version 2 arcade"},
      {"Tetris Version 2 Arcade (Japan) (Beta)", "tetris version 2 arcade"},
      {"Tetra Version 2 Arcade (Japan) (Rev 1)", "tetra arcade"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The tags are cut from the name as given, so for "(Disk 1)" the list still has the old
    // spelling while the function goes on with the renamed text. The function must not assume that
    // the list and its working name stay equal.
    EXPECT_EQ(TitleTools::get_short_name(c.name, tags_of(c.name), config()), c.expected);
  }
}

TEST(TitleToolsTest, IgnoredTagsAreRemovedInRuleOrder) {
  // Each rule sees the name as the rules before it left it: a removal can join text that a later
  // rule then matches, or take away what it would have matched. Rules whose matches need not be
  // one whole tag (a match running over parentheses, around a tag, or looking outside itself)
  // are found wherever they match.
  struct Case {
    std::string label;
    std::vector<TagRule> rules;
    std::string name;
    std::string expected;
  };
  // In the first row the pattern cuts "(Box)" out of "(Limited(Box) Edition)" and leaves "(Limited
  // Edition)" for the text rule after it; in the opposite order the text rule would find nothing
  // and the tag would stay. In the preproduction row no listed rule takes "(Beta)": it appears
  // once "(Zoo)" is cut from "(Be(Zoo)ta)" and is removed by a step that must therefore come after
  // the listed rules.
  const std::vector<Case> cases = {
      {"a pattern's removal makes a text tag",
       {{R"(\(Box\))", "regex"}, {"(Limited Edition)", "string"}},
       "Game (Limited(Box) Edition) (USA)",
       "Game (USA)"},
      {"a text tag's removal makes a pattern's tag",
       {{"(Disc)", "string"}, {R"(\(Gentei Set\))", "regex"}},
       "Game (Gentei(Disc) Set)",
       "Game"},
      {"an earlier rule takes away what a later one would match",
       {{R"( \(Collector)", "regex"}, {"(Collector Edition)", "string"}},
       "Game (Collector Edition)",
       "Game Edition)"},
      {"a text tag's removal makes a preproduction tag", {{"(Zoo)", "string"}}, "Game (Be(Zoo)ta) (USA)", "Game (USA)"},
      {"a match over several tags", {{R"(\(Rev.*\))", "regex"}}, "Game (Rev (1) A) (USA)", "Game"},
      {"a lazy run to the first closing parenthesis, over an opening one",
       {{R"(\(Build.*?\))", "regex"}},
       "Game (Build (1) A) (USA)",
       "Game A) (USA)"},
      {"a lazy run that the text after it carries over a closing parenthesis",
       {{R"(\(Rev.*?b\))", "regex"}},
       "Game (Rev a) b) (USA)",
       "Game (USA)"},
      {"a lazy run after a class open to the closing parenthesis",
       {{R"(\([^x]+?Pack.*?\))", "regex"}},
       "Game (Big) Pack) (USA)",
       "Game (USA)"},
      {"a lazy run in an optional group", {{R"(\(Alt(?: .*?)?\))", "regex"}}, "Game (Alt 2) (Alt) (USA)", "Game (USA)"},
      {"a class open to an opening parenthesis", {{R"(\(Big [^)]*\))", "regex"}}, "Game (Big (x)", "Game"},
      {"a range over the parentheses", {{R"(\([ -~]+ Pack\))", "regex"}}, "Game (Big (x) Pack)", "Game"},
      {"a class of non-word characters", {{R"(\(Bonus\W+\))", "regex"}}, "Game (Bonus) )", "Game"},
      {"escaped parentheses inside", {{R"(\(A \(B\)\))", "regex"}}, "Game (A (B)) (USA)", "Game (USA)"},
      {"an alternative outside the tag", {{R"(\(Demo Disc\)|Trial)", "regex"}}, "Game Trial (USA)", "Game (USA)"},
      {"an optional opening parenthesis", {{R"(\(?Promo\))", "regex"}}, "Game Promo)", "Game"},
      {"a look beyond the match", {{R"(\(Set\)(?= \(USA\)))", "regex"}}, "Game (Set) (USA)", "Game (USA)"},
      {"a text rule that is not one tag", {{"Bonus) (", "string"}}, "Game (Bonus) (USA)", "Game (USA)"},
      {"every occurrence of a text tag", {{"(Hits)", "string"}}, "Game (Hits) (USA) (Hits)", "Game (USA)"},
      {"a look ahead inside the tag",
       {{R"(\((?![^()]*Best )[^()]*Collection\))", "regex"}},
       "Game (Sonic Collection) (Best Collection) (SNK Best Collection)",
       "Game (Best Collection) (SNK Best Collection)"},
      {"a look ahead past the tag",
       {{R"(\(Set\)(?= \(USA\)))", "regex"}, {R"(\((?=[^)]*\) \(Japan)Box\))", "regex"}},
       "Game (Set) (USA) (Box) (Japan)",
       "Game (USA) (Japan)"},
      {"an expression that matches nothing still strips the name for the rules after it",
       {{R"(\(Box\))", "regex"}, {" Game", "string"}},
       " Game (USA)",
       "Game (USA)"},
      {"an invalid expression strips nothing", {{"(", "regex"}, {" Game", "string"}}, " Game (USA)", "(USA)"},
      {"a white-space character before a tag", {{R"(\s\(Hits\))", "regex"}}, "Game (Hits) (USA)", "Game (USA)"},
      {"a white-space character before a lazy run over an opening parenthesis",
       {{R"(\s\(Build.*?\))", "regex"}},
       "Game (Build (1) A) (USA)",
       "Game A) (USA)"},
      {"a white-space character before a tag that a removal makes",
       {{"(Zoo)", "string"}, {R"(\s\(Hits\))", "regex"}},
       "Game (Hi(Zoo)ts) (USA)",
       "Game (USA)"},
      {"rules on both sides of one that is skipped",
       {{"(Hits)", "string"}, {"(Box)", "string"}, {R"(\(Disc \d\))", "regex"}},
       "Game (Disc 1) (Hits) (USA)",
       "Game (USA)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Config rules = config();
    // The whole list is replaced, so no ignore rule of the shared settings can take a tag before
    // the rules of the row do. Copying the settings anew for each row keeps the rows independent.
    rules.tags_ignore = c.rules;
    // A valid expression trims the name even when it matches nothing, an invalid one does not.
    // Given " Game (USA)", the valid rule for "(Box)" drops the leading space, so the text rule "
    // Game" finds nothing and "Game (USA)" remains. After the invalid rule the space is still
    // there, " Game" matches, and the final result is "(USA)".
    EXPECT_EQ(TitleTools::remove_tags(c.name, rules), c.expected);
  }
}

TEST(TitleToolsTest, TagsHoldTheirEntryAloneOrInACommaList) {
  struct Case {
    std::string tag;
    std::string entry;
    bool holds;
  };
  // A list is split at a comma followed by a space, and each item is put in parentheses of its own
  // before it is compared with the entry. "(A, , B)" has an empty item, which reads as "()", while
  // "(Evercade,GOG)" has no space and stays one item. A tag that lacks its closing parenthesis or
  // has others inside is not split, so "(A)" is not found in "(A, B". A tag equal to the entry
  // holds it whatever its form.
  const std::vector<Case> cases = {
      {"(Evercade)", "(Evercade)", true},
      {"(Evercade, GOG)", "(Evercade)", true},
      {"(GOG, Evercade)", "(Evercade)", true},
      {"(Steam, Evercade, GOG)", "(Evercade)", true},
      {"(Evercade Mini)", "(Evercade)", false},
      {"(Evercade,GOG)", "(Evercade)", false},
      {"(Super Evercade, GOG)", "(Evercade)", false},
      {"(Evercade)", "(Evercade, GOG)", false},
      {"(A, B)", "A, B", false},
      {"Bonus) (", "Bonus) (", true},
      {"(A, , B)", "()", true},
      {"(, )", "()", true},
      {"(A, B", "(A)", false},
      {"(A, (B), C)", "(C)", false},
      {"(A, B, )", "(B)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag + " / " + c.entry);
    EXPECT_EQ(TitleTools::tag_holds(c.tag, c.entry), c.holds);
    // The texts a tag holds, listed, hold the entry exactly when the tag does.
    std::unordered_set<std::string> held;
    TitleTools::add_held_texts({c.tag}, held);
    EXPECT_EQ(held.contains(c.entry), c.holds);
  }
  // Every tag and entry of the cases against each other.
  std::vector<std::string> tags, entries;
  for (const Case& c : cases) {
    tags.push_back(c.tag);
    entries.push_back(c.entry);
    // The tags serve as entries too, so that complete comma lists are looked up and not just the
    // single items.
    entries.push_back(c.tag);
  }
  std::unordered_set<std::string> all_held;
  // The set now joins the texts of all the tags, so an entry must be in it exactly when at least
  // one tag holds it. The pairwise check below reaches that answer separately; a text that came
  // from no tag, or was lost while the tags were joined, would show as a difference.
  TitleTools::add_held_texts(tags, all_held);
  for (const std::string& entry : entries) {
    SCOPED_TRACE(entry);
    const bool any = std::any_of(tags.begin(), tags.end(),
                                 [&](const std::string& tag) { return TitleTools::tag_holds(tag, entry); });
    EXPECT_EQ(all_held.contains(entry), any);
  }
}

TEST(TitleToolsTest, ATextRuleTakesACommaListOfListedTags) {
  // A comma list goes with a text rule only when every item of it is a tag that some rule takes
  // on its own: the list then says no more than where the copy came from.
  struct Case {
    std::string name;
    std::string expected;
  };
  // In "(Evercade, GOG)" the first item is covered by the shared settings and the second by the
  // pattern added below, so the list goes as a whole. "(Kiosk, Evercade)" stays as a whole,
  // because no rule takes "(Kiosk)": the list is not cut down to the items that are left.
  const std::vector<Case> cases = {
      {"Zero Tolerance (World) (Evercade, GOG)", "Zero Tolerance (World)"},
      {"Zero Tolerance (World) (GOG, Evercade) (Rev 1)", "Zero Tolerance (World)"},
      {"Ultracore (USA, Europe) (Evercade, Virtual Console)", "Ultracore (USA, Europe)"},
      {"Game (World) (Evercade, Limited Edition) (Evercade)", "Game (World)"},
      {"Game (World) (Kiosk, Evercade)", "Game (World) (Kiosk, Evercade)"},
      {"Game (World) (Evercade, Evercade Mini)", "Game (World) (Evercade, Evercade Mini)"},
      {"Game (World) (Evercade Mini)", "Game (World) (Evercade Mini)"},
  };
  Config rules = config();
  // This pattern takes "(GOG)" or "(Steam)" alone but no comma list, since the closing parenthesis
  // must follow the word directly. Standing last, it also shows that a text rule counts items
  // which only a later rule covers.
  rules.tags_ignore.push_back({R"(\((?:Steam|GOG)\))", "regex"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TitleTools::remove_tags(c.name, rules), c.expected);
    // Shortening has to treat comma lists as the plain removal does, so the full name and its
    // reduced form must meet in one short name. Comparing them this way keeps regions and
    // lower-casing out of the table.
    EXPECT_EQ(TitleTools::get_short_name(c.name, tags_of(c.name), rules),
              TitleTools::get_short_name(c.expected, tags_of(c.expected), rules));
  }
}

TEST(TitleToolsTest, GroupNames) {
  struct Case {
    std::string name;
    std::string expected;
  };
  // The name is cut at its first parenthesis, so regions, discs and revisions fall away together,
  // and version numbers, NTSC and PAL are dropped from what is left. "Version 2-Player" stays
  // because the number runs on into a word. Runs of spaces are halved only once here, unlike in
  // short names: four spaces become two. A colon is kept as it is.
  const std::vector<Case> cases = {
      {"Title (USA) (Rev 1)", "title"},
      {"Title (USA) (Disc 2)", "title"},
      {"Title Version 1.2 (USA)", "title"},
      {"Title NTSC (Japan)", "title"},
      {"Title [PAL] (Europe)", "title"},
      {"Title - PAL (Europe)", "title"},
      {"Title V1.1 L10 (Japan)", "title"},
      {"Title V10 L01 (Japan)", "title"},
      {"Title v2 (USA)", "title"},
      {"Title Version 2-Player (USA)", "title version 2-player"},
      {"Title: Sub (USA)", "title: sub"},
      {"Title - Sub  ", "title - sub"},
      {"Title    Sub (USA)", "title  sub"},
      // The character in front of the first "(" is dropped whatever its width.
      {"Title\xE3\x80\x80(Japan)", "title"},
      {"Tetris Version 2 Arcade (Japan)", "tetris version 2 arcade"},
      {"Tetris Version 2 Arcade NTSC (Japan)", "tetris version 2 arcade"},
      {"Tetra Version 2 Arcade (Japan)", "tetra arcade"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TitleTools::get_group_name(c.name, config()), c.expected);
  }
}

TEST(TitleToolsTest, TitleEquivalence) {
  // Sets the three fields these checks turn on: short name, demo flag and categories. The nodes
  // have no full name, so equivalence cannot depend on it here.
  auto title = [](std::string short_name, bool demo, std::vector<std::string> categories) {
    DatNodePtr node = make_dat_node();
    node->short_name = std::move(short_name);
    node->is_demo = demo;
    node->categories = std::move(categories);
    return node;
  };
  DatNodePtr a = title("title", false, {"Games"});
  DatNodePtr b = title("title", false, {"Games"});
  DatNodePtr other = title("other", false, {"Games"});
  DatNodePtr demo = title("title", true, {"Demos"});
  DatNodePtr bios = title("title", false, {"BIOS"});

  EXPECT_TRUE(TitleTools::check_title_equivalence(*a, *b));
  EXPECT_FALSE(TitleTools::check_title_equivalence(*a, *other));
  EXPECT_FALSE(TitleTools::check_title_equivalence(*a, *demo));
  EXPECT_FALSE(TitleTools::check_title_equivalence(*a, *bios));
  // A BIOS title is not even equivalent to itself, so its category has to be looked at before
  // equal fields can count as a match.
  EXPECT_FALSE(TitleTools::check_title_equivalence(*bios, *bios));

  TitleSet in_play{a, b};
  EXPECT_TRUE(TitleTools::check_title_equivalence(*a, *b, in_play));
  // When a set is passed, equal fields are not enough: both titles must be members. Leaving b out
  // makes the pair fail that passed just above.
  TitleSet only_a{a};
  EXPECT_FALSE(TitleTools::check_title_equivalence(*a, *b, only_a));
  // Membership is by identity: an equal copy is not a member.
  DatNodePtr copy_of_b = b->deep_copy();
  EXPECT_FALSE(TitleTools::check_title_equivalence(*a, *copy_of_b, in_play));
}

TEST(TitleToolsTest, VirtualTitlesOfCompilations) {
  DatNodePtr compilation = make_dat_node();
  compilation->full_name = "Game A + Game B (USA)";
  compilation->regions = {"USA"};
  compilation->languages = {"En"};
  compilation->contains_titles.edit()["Game A"] = ContainedTitle{1, 1};
  // The first number is the position of the game in the compilation, counted from 1; the second is
  // the priority its virtual title takes over. Game B is second and ends up with
  // clonelist_priority 3. Game A is an entry that the call for "game b" has to pass over.
  compilation->contains_titles.edit()["Game B"] = ContainedTitle{2, 3};

  DatNodePtr per_game = make_dat_node();
  per_game->full_name = "Game A + Game B (Europe) (En+Fr,De) (Beta)";
  per_game->regions = {"Europe"};
  per_game->languages = {"En", "Fr", "De"};
  // The plus separates the games and the comma the languages of one game, so position 2 picks
  // "Fr,De" out of "En+Fr,De". The flat list in languages cannot show which game has which.
  per_game->languages_title_orig_str = "En+Fr,De";
  per_game->contains_titles.edit()["Game A"] = ContainedTitle{1, 1};
  per_game->contains_titles.edit()["Game B"] = ContainedTitle{2, 2};

  DatNodePtr short_tag = make_dat_node();
  short_tag->full_name = "Game B + Game C + Game D (Japan) (En+Ja)";
  short_tag->regions = {"Japan"};
  short_tag->languages = {"En", "Ja"};
  short_tag->languages_title_orig_str = "En+Ja";
  short_tag->contains_titles.edit()["Game B"] = ContainedTitle{3, 1};

  DatNodePtr no_languages = make_dat_node();
  no_languages->full_name = "Game B + Game E (Asia)";
  no_languages->regions = {"Asia"};
  // The key is matched to the group without regard to case, and the virtual title takes its
  // spelling from the key: this one reads "game b" where the others read "Game B".
  no_languages->contains_titles.edit()["game b"] = ContainedTitle{1, 5};

  DatNodePtr unrelated = make_dat_node();
  unrelated->full_name = "Game X + Game Y (USA)";
  unrelated->contains_titles.edit()["Game X"] = ContainedTitle{1, 1};

  TitleSet compilations{compilation, per_game, short_tag, no_languages, unrelated};
  TitleGroups groups;
  groups["game b"];
  TitleTools::convert_to_virtual_titles(compilations, groups, "game b", config());
  // Repeating the call must add nothing. Four of the five compilations hold the game, so the group
  // has to stay at four titles; the size check below fails if the second call adds copies.
  TitleTools::convert_to_virtual_titles(compilations, groups, "game b", config());

  struct Expected {
    std::string full_name;
    std::vector<std::string> languages;
    int priority;
  };
  // A virtual name is made of the ":V:" mark, the title of the part, the compilation's tags with
  // the languages narrowed to that part, and the compilation's full name after a bullet. "(En)" in
  // the first row stands in no tag of the original and is built from its language list. Without
  // languages no tag is added, and the title gets a list with one empty text, not an empty list.
  const std::vector<Expected> expected = {
      {":V: Game B (USA) (En) \xE2\x80\xA2 Game A + Game B (USA)", {"En"}, 3},
      {":V: Game B (Europe) (Fr,De) (Beta) \xE2\x80\xA2 Game A + Game B (Europe) (En+Fr,De) (Beta)", {"Fr", "De"}, 2},
      // Position 3 has no part in a two-part tag: the compilation's languages stand in.
      {":V: Game B (Japan) (En,Ja) \xE2\x80\xA2 Game B + Game C + Game D (Japan) (En+Ja)", {"En", "Ja"}, 1},
      {":V: game b (Asia) \xE2\x80\xA2 Game B + Game E (Asia)", {""}, 5},
  };
  const TitleSet& group = groups.at("game b");
  // Ends the test on a wrong count, because the loop below indexes expected with i and would run
  // past its end. The rows are paired by position, so the group also has to keep the order of the
  // compilations.
  ASSERT_EQ(group.size(), expected.size());
  std::size_t i = 0;
  for (const DatNodePtr& title : group) {
    SCOPED_TRACE(expected[i].full_name);
    EXPECT_EQ(title->full_name, expected[i].full_name);
    EXPECT_EQ(title->short_name, "game b");
    EXPECT_EQ(title->languages, expected[i].languages);
    EXPECT_EQ(title->clonelist_priority, expected[i].priority);
    EXPECT_FALSE(compilations.contains(title.get()));
    ++i;
  }
  // The compilation itself must come through unchanged. Virtual titles are separate nodes, and a
  // short name or priority written into the original would carry over to the handling of its other
  // games.
  EXPECT_EQ(compilation->full_name, "Game A + Game B (USA)");
  EXPECT_EQ(compilation->short_name, "");
  EXPECT_EQ(compilation->clonelist_priority, 1);
  EXPECT_EQ(groups.size(), 1u);
}

TEST(TitleToolsTest, ProgramDataListChangesAreNoticed) {
  Config changed = config();
  const std::string name = "Title (USA) (Evercade)";
  EXPECT_EQ(TitleTools::get_short_name(name, tags_of(name), changed), "title");
  // The call above has already used this record, so lists made from the old rules may exist.
  // Clearing the rules in place has to put them out of use: no rule takes "(Evercade)" any more,
  // while the region still goes.
  changed.tags_ignore.clear();
  EXPECT_EQ(TitleTools::get_short_name(name, tags_of(name), changed), "title (evercade)");
  changed.version_ignore = {"^Tetra"};
  EXPECT_EQ(TitleTools::get_group_name("Tetra Version 2 Arcade (Japan)", changed), "tetra version 2 arcade");
  // The shared record still sees its own lists.
  EXPECT_EQ(TitleTools::get_short_name(name, tags_of(name), config()), "title");
  EXPECT_EQ(TitleTools::get_group_name("Tetra Version 2 Arcade (Japan)", config()), "tetra arcade");
}

TEST(TitleToolsTest, ANewPatternTableIsNoticed) {
  // The lists test tags with the table's own patterns: once the table is replaced (and the old
  // one gone), they are made again from the new one.
  Config changed = title_test::make_config();
  // The old lists are kept alive to the end of the test. If they were freed, the new ones could be
  // placed at the same address, and comparing the two pointers would prove nothing.
  const std::shared_ptr<const CompiledTitleLists> before = TitleTools::compiled_lists(changed);
  changed.regex = std::make_shared<Regex>(*title_test::make_config().regex);
  changed.regex->demos = {std::make_shared<const Pattern>(R"(\(Taster\))")};
  const std::shared_ptr<const CompiledTitleLists> after = TitleTools::compiled_lists(changed);
  EXPECT_NE(after.get(), before.get());
  const TagMatches matches = TitleTools::tag_matches("Title (Taster) (Unseen Tag 7)", *after);
  // The question is put with the pattern object of the new table, not with its text, so the lists
  // must have been made from that very table to answer it.
  EXPECT_TRUE(matches.may_contain(changed.regex->demos.front()));
}

TEST(TitleToolsTest, InvalidProgramDataExpressionsMatchNothing) {
  Config faulty = config();
  // The faulty rule stands in front, so an error that ended the whole list would leave "(Virtual
  // Console)" in the name. Both results have to come out as they would without the two faulty
  // entries.
  faulty.tags_ignore.insert(faulty.tags_ignore.begin(), TagRule{"(Unclosed", "regex"});
  faulty.version_ignore.push_back("[unclosed");
  const std::string name = "Title (USA) (Virtual Console) (Rev 1)";
  EXPECT_EQ(TitleTools::get_short_name(name, tags_of(name), faulty), "title");
  EXPECT_EQ(TitleTools::get_normalized_version(name, faulty), (NormalizedVersion{{"revision", "1"}}));
}

TEST(TitleToolsTest, SameResultsFromManyThreads) {
  // Nothing uses this record before the threads start, so their first calls can all arrive while
  // no lists exist for it. That is why the expected texts come from the shared settings: computing
  // them from this record would prepare its lists in advance.
  Config fresh = title_test::make_config();
  const std::vector<std::string> names = {"Title (USA) (Virtual Console) (Rev 1)", "Tetris Version 2 Arcade (Japan)",
                                          "Title (Europe) (En,Fr,De) (v1.02)"};
  std::vector<std::string> expected;
  for (const auto& name : names) expected.push_back(TitleTools::get_short_name(name, tags_of(name), config()));
  std::vector<std::thread> threads;
  // Each thread has a counter of its own. Different elements of a vector may be written at the
  // same time without a lock, and the counts are read only after the joins.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    // t is copied because the loop goes on changing it while the thread runs. The rest is captured
    // by reference and has to outlive the threads, which the joins below ensure.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        for (std::size_t i = 0; i < names.size(); ++i) {
          if (TitleTools::get_short_name(names[i], tags_of(names[i]), fresh) != expected[i]) ++failures[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}
