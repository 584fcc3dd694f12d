/*
 * Checks how full title names are turned into file-safe names, short names and group names, and
 * how titles are compared and drawn out of compilations. Tables hold the names with their expected
 * results under the shared test configuration. Where a function also takes compiled lists or tag
 * matches, its answers are held against those of the plain Config call. The last test calls the
 * short-name code from several threads at once.
 */
#include "modules/title_names.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "modules/title_lists.hpp"
#include "modules/title_tags.hpp"
#include "title_test_config.hpp"

using title_test::shared_config;
using title_test::tags_of;

TEST(TitleNamesTest, ReplaceInvalidCharacters) {
  struct Case {
    std::string name;
    bool header;
    std::string expected;
  };
  // A colon followed by white space becomes " - ", a bare one "-". The header flag decides the
  // rest: with it, slashes and backslashes become "-" and a leading dot stays; without it, they
  // stay and a leading dot becomes the full-width U+FF0E.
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
    EXPECT_EQ(TitleNames::replace_invalid_characters(c.name, shared_config(), c.header), c.expected);
  }
}

TEST(TitleNamesTest, NormalizeDiscsAppliesEntriesInOrder) {
  EXPECT_EQ(TitleNames::normalize_discs("Title (USA) (Disk 1)", shared_config()), "Title (USA) (Disc 1)");
  // Every occurrence is renamed, not just the first.
  EXPECT_EQ(TitleNames::normalize_discs("Title (Disk 2) (Disk 2)", shared_config()), "Title (Disc 2) (Disc 2)");
  EXPECT_EQ(TitleNames::normalize_discs("Title (USA)", shared_config()), "Title (USA)");
}

TEST(TitleNamesTest, NormalizeDiscsWithTheListsRenamesAsWithout) {
  // The compiled lists pass over a name that holds no variant: every name, the near misses among
  // them, comes out as the plain entry-by-entry renaming gives it; so it does with renames the
  // pass cannot tell (a variant of one byte), and with a list that changed since the last.
  Config renames = shared_config();
  // Besides real variants, the names include beginnings of one, such as "(Di)" and "(Dis)", and
  // texts too short to hold one, down to the empty name.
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
    // The pair is added to the same Config whose lists the first round already compiled, so the
    // second round also tests that the change is noticed.
    if (one_byte) renames.tags_disc_rename.emplace_back("U", "V");
    const auto lists = TitleLists::compiled_lists(renames);
    for (const std::string& name : names) {
      SCOPED_TRACE(name + (one_byte ? " [one-byte variant]" : ""));
      // The plain Config call is the reference: it must give the same name as the call with
      // compiled lists.
      EXPECT_EQ(TitleNames::normalize_discs(name, *lists), TitleNames::normalize_discs(name, renames));
    }
  }
  // The added pair is still in place after the loop. The literal answer shows that the rename
  // really ran, which two equal but unchanged names would not.
  EXPECT_EQ(TitleNames::normalize_discs("Title (USA)", *TitleLists::compiled_lists(renames)), "Title (VSA)");
}

TEST(TitleNamesTest, ShortNamesWithTheNamesTagMatchesAsWithout) {
  // The tag matches of the name spare the tag removal a look at its tags, but only while the
  // disc renames left the name as it was: "(Disk 1)" becomes "(Disc 1)", of the same size, and a
  // rule that takes "(Disc 1)" must still run.
  Config rules = shared_config();
  // The rule names the spelling after renaming, so it matches nothing in "Title (USA) (Disk 1)"
  // until the disc rename has run.
  rules.tags_ignore.insert(rules.tags_ignore.begin(), TagRule{"(Disc 1)", "string"});
  const auto lists = TitleLists::compiled_lists(rules);
  const std::string names[] = {"Title (USA) (Disk 1)", "Title (USA) (Disc 1)", "Title (Europe) (En,Fr) (Rev 1)",
                               "Title (USA) (Virtual Console)", "Title"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // The matches are taken from the name as given, before any disc rename.
    const TagMatches matches = TitleTags::tag_matches(name, *lists);
    EXPECT_EQ(TitleNames::get_short_name(name, tags_of(name), *lists, &matches),
              TitleNames::get_short_name(name, tags_of(name), rules));
  }
  const std::string disk = "Title (USA) (Disk 1)";
  const TagMatches disk_matches = TitleTags::tag_matches(disk, *lists);
  // "(Disk 1)" and "(Disc 1)" are equally long, so comparing sizes would not reveal the rename.
  // Trusting the old matches would skip the rule and leave "title (disc 1)".
  EXPECT_EQ(TitleNames::get_short_name(disk, tags_of(disk), *lists, &disk_matches), "title");
}

TEST(TitleNamesTest, ShortNames) {
  struct Case {
    std::string name;
    std::string expected;
  };
  // Short names are lower-cased and lose region, language, version and serial tags, but keep the
  // disc number and any tag that no rule takes, such as "(Demo)". Discs 1 and 2 therefore get
  // different short names, though they share one group name.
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
    // The tags are worked out from the same name and passed in beside it, so the two arguments
    // agree.
    EXPECT_EQ(TitleNames::get_short_name(c.name, tags_of(c.name), shared_config()), c.expected);
  }
}

TEST(TitleNamesTest, GroupNames) {
  struct Case {
    std::string name;
    std::string expected;
  };
  // A group name ends before the first "(", so the disc number goes with the other tags. Video
  // standards and versions in front of it are removed as well, but "Version 2-Player" stays
  // because it is part of the title. Four spaces come out as two here, where the short name ends
  // with one.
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
    EXPECT_EQ(TitleNames::get_group_name(c.name, shared_config()), c.expected);
  }
}

TEST(TitleNamesTest, TitleEquivalence) {
  // Builds a node with just the fields these checks vary; everything else stays as make_dat_node
  // leaves it.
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

  EXPECT_TRUE(TitleNames::check_title_equivalence(*a, *b));
  EXPECT_FALSE(TitleNames::check_title_equivalence(*a, *other));
  EXPECT_FALSE(TitleNames::check_title_equivalence(*a, *demo));
  EXPECT_FALSE(TitleNames::check_title_equivalence(*a, *bios));
  // A BIOS title is not equivalent even to itself, so its category alone rules out a match.
  EXPECT_FALSE(TitleNames::check_title_equivalence(*bios, *bios));

  TitleSet in_play{a, b};
  EXPECT_TRUE(TitleNames::check_title_equivalence(*a, *b, in_play));
  TitleSet only_a{a};
  // With a set given, both titles must be in it: b matches a in its fields but is missing here.
  EXPECT_FALSE(TitleNames::check_title_equivalence(*a, *b, only_a));
  // Membership is by identity: an equal copy is not a member.
  DatNodePtr copy_of_b = b->deep_copy();
  // The copy has the same field values as b, yet it is a different node, so the set does not hold
  // it.
  EXPECT_FALSE(TitleNames::check_title_equivalence(*a, *copy_of_b, in_play));
}

TEST(TitleNamesTest, VirtualTitlesOfCompilations) {
  DatNodePtr compilation = make_dat_node();
  compilation->full_name = "Game A + Game B (USA)";
  compilation->regions = {"USA"};
  compilation->languages = {"En"};
  compilation->contains_titles.edit()["Game A"] = ContainedTitle{1, 1};
  // The first number is the title's position in the compilation and the second its priority: Game
  // B is second here, and its virtual title gets priority 3.
  compilation->contains_titles.edit()["Game B"] = ContainedTitle{2, 3};

  DatNodePtr per_game = make_dat_node();
  per_game->full_name = "Game A + Game B (Europe) (En+Fr,De) (Beta)";
  per_game->regions = {"Europe"};
  per_game->languages = {"En", "Fr", "De"};
  // A "+" separates the languages of one contained game from those of the next. Position 1 has
  // "En" and position 2 has "Fr,De", so Game B takes French and German only.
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
  // The key is in lower case, unlike the others. It still matches the group, and the virtual
  // title's name shows it as written here.
  no_languages->contains_titles.edit()["game b"] = ContainedTitle{1, 5};

  DatNodePtr unrelated = make_dat_node();
  unrelated->full_name = "Game X + Game Y (USA)";
  // Holds no Game B, so it must add nothing to the group.
  unrelated->contains_titles.edit()["Game X"] = ContainedTitle{1, 1};

  TitleSet compilations{compilation, per_game, short_tag, no_languages, unrelated};
  TitleGroups groups;
  // Indexing creates the empty group that the conversion fills.
  groups["game b"];
  TitleNames::convert_to_virtual_titles(compilations, groups, "game b", shared_config());
  // The repeated call must add no duplicates: the group is still expected to hold four titles, one
  // for each compilation with Game B.
  TitleNames::convert_to_virtual_titles(compilations, groups, "game b", shared_config());

  struct Expected {
    std::string full_name;
    std::vector<std::string> languages;
    int priority;
  };
  // A virtual name is ":V:", the contained title, its tags and, after a bullet, the compilation's
  // full name. Languages are written in even where the compilation's name has none, as with "(En)"
  // in the first row; with no languages at all the list holds one empty string.
  const std::vector<Expected> expected = {
      {":V: Game B (USA) (En) \xE2\x80\xA2 Game A + Game B (USA)", {"En"}, 3},
      {":V: Game B (Europe) (Fr,De) (Beta) \xE2\x80\xA2 Game A + Game B (Europe) (En+Fr,De) (Beta)", {"Fr", "De"}, 2},
      // Position 3 has no part in a two-part tag: the compilation's languages stand in.
      {":V: Game B (Japan) (En,Ja) \xE2\x80\xA2 Game B + Game C + Game D (Japan) (En+Ja)", {"En", "Ja"}, 1},
      {":V: game b (Asia) \xE2\x80\xA2 Game B + Game E (Asia)", {""}, 5},
  };
  const TitleSet& group = groups.at("game b");
  // Stops the test on a wrong size, because the loop below indexes the expected rows by position.
  ASSERT_EQ(group.size(), expected.size());
  std::size_t i = 0;
  // The order counts too: virtual titles come in the order in which their compilations were
  // listed.
  for (const DatNodePtr& title : group) {
    SCOPED_TRACE(expected[i].full_name);
    EXPECT_EQ(title->full_name, expected[i].full_name);
    EXPECT_EQ(title->short_name, "game b");
    EXPECT_EQ(title->languages, expected[i].languages);
    EXPECT_EQ(title->clonelist_priority, expected[i].priority);
    // A virtual title is a node of its own, not the compilation put into the group.
    EXPECT_FALSE(compilations.contains(title.get()));
    ++i;
  }
  // The compilation itself must come through unchanged. This test never sets its short name or
  // priority, so those are the values it started with.
  EXPECT_EQ(compilation->full_name, "Game A + Game B (USA)");
  EXPECT_EQ(compilation->short_name, "");
  EXPECT_EQ(compilation->clonelist_priority, 1);
  // Game A and the other contained titles must not get groups of their own.
  EXPECT_EQ(groups.size(), 1u);
}

TEST(TitleNamesTest, SameResultsFromManyThreads) {
  // Nothing uses this configuration before the threads start, so whatever is prepared on first use
  // is prepared while they compete for it.
  Config fresh = title_test::make_config();
  const std::vector<std::string> names = {"Title (USA) (Virtual Console) (Rev 1)", "Tetris Version 2 Arcade (Japan)",
                                          "Title (Europe) (En,Fr,De) (v1.02)"};
  std::vector<std::string> expected;
  // The reference answers come from the shared configuration on one thread, which leaves the fresh
  // one untouched.
  for (const auto& name : names) expected.push_back(TitleNames::get_short_name(name, tags_of(name), shared_config()));
  std::vector<std::thread> threads;
  // One counter per thread, so no two threads write to the same element.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value, since the loop changes it while the threads run; the
    // rest is captured by reference and outlives them, as they are joined below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        for (std::size_t i = 0; i < names.size(); ++i) {
          if (TitleNames::get_short_name(names[i], tags_of(names[i]), fresh) != expected[i]) ++failures[t];
        }
      }
    });
  }
  // Joining first makes the counters final and safe to read.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}
