/*
 * Checks how DAT records are created, ordered, copied, named and analysed. The first half makes
 * records by hand with titled() and pins down identity and creation order, which the title sets
 * rely on. Most of the second half goes through raw() and build(), which turn a title name, its
 * files and optional metadata into a finished record under the settings of make_config(), and
 * compares the derived fields with tables of expected values. Several checks compare addresses
 * instead of values, because sharing a list or returning the stored field itself is the behaviour
 * under test. The orders set in make_config() feed the expected priorities and local names, so a
 * change there moves results in many tests.
 */
#include "modules/dat/dat_node.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "modules/base/console.hpp"
#include "modules/base/regex_engine.hpp"
#include "modules/base/shared_threads.hpp"
#include "modules/config/config.hpp"
#include "modules/dat/dat.hpp"
#include "modules/dat/title_data.hpp"
#include "modules/titletools.hpp"
#include "title_test_config.hpp"

namespace {

// Gives a record with a name and nothing derived from it: regions, languages and versions are not
// worked out here. Each call takes a new sequence number, so the order of the calls is the
// creation order that the set tests expect.
DatNodePtr titled(const std::string& full_name) {
  auto node = make_dat_node();
  node->full_name = full_name;
  return node;
}

using title_test::names_of;

// The three orders differ on purpose. Records are created as Zeta, Alpha, Mid and inserted in
// reverse, so neither an alphabetical nor an insertion-ordered set could give the expected list.
TEST(TitleSet, IteratesInCreationOrderWhateverTheInsertionOrder) {
  const auto zeta = titled("Zeta (USA)");
  const auto alpha = titled("Alpha (Europe)");
  const auto mid = titled("Mid (Japan)");
  TitleSet set;
  set.insert(mid);
  set.insert(alpha);
  set.insert(zeta);
  EXPECT_EQ(names_of(set), (std::vector<std::string>{"Zeta (USA)", "Alpha (Europe)", "Mid (Japan)"}));
}

// Two records with the same name are two members, so membership must not depend on any field.
// After the first is erased, the twin has to remain although its contents are equal.
TEST(TitleSet, HoldsRecordsByIdentityNotByContents) {
  const auto one = titled("Game (USA)");
  const auto twin = titled("Game (USA)");
  TitleSet set{one, twin};
  EXPECT_EQ(set.size(), 2u);
  // Inserting a member again is refused, and the false in the returned pair is how a caller learns
  // that the record was already there.
  EXPECT_FALSE(set.insert(one).second);
  EXPECT_TRUE(set.contains(twin));
  EXPECT_TRUE(set.contains(twin.get()));  // lookup by raw pointer
  EXPECT_EQ(set.erase(one), 1u);
  EXPECT_FALSE(set.contains(one));
  EXPECT_EQ(*set.begin(), twin);

  // Changing a member's contents does not change its membership.
  twin->full_name = "Renamed (USA)";
  EXPECT_TRUE(set.contains(twin));
}

TEST(DatNode, DeepCopyIsANewRecordWithALaterNumber) {
  const auto original = titled("Game (USA) (Rev 1)");
  original->regions = {"USA"};
  FileDetails file;
  file.set(FileDetails::NAME, "game.bin");
  file.set(FileDetails::SIZE, "1024");
  file.set(FileDetails::CRC, "abcd1234");
  original->roms.push_back(file);
  // Writing to this field goes through edit(), while reads use the arrow operator. That split
  // matters below, where an edit of the copy must not reach a map the original still reads.
  original->contains_titles.edit()["game b"] = ContainedTitle{2, 1};
  // Created between the original and its copy, so that the copy's number can be shown to come from
  // the moment of copying and not from a place next to the original.
  const auto later = titled("Later (USA)");

  const auto copy = original->deep_copy();
  EXPECT_NE(copy.get(), original.get());
  EXPECT_GT(copy->sequence, later->sequence);
  EXPECT_EQ(copy->full_name, original->full_name);
  EXPECT_EQ(copy->roms, original->roms);
  EXPECT_EQ(copy->contains_titles->at("game b"), (ContainedTitle{2, 1}));

  // The copy is independent of the original, and a set holds both.
  copy->cloneof = "Parent (USA)";
  // Rewriting a file inside the copy's list shows that the file details were copied too, not
  // merely the list that holds them.
  copy->roms[0].set(FileDetails::CRC, "ffffffff");
  copy->contains_titles.edit()["game c"] = ContainedTitle{3, 2};
  EXPECT_TRUE(original->cloneof.empty());
  EXPECT_EQ(original->roms[0].crc(), "abcd1234");
  EXPECT_FALSE(original->contains_titles->contains("game c"));
  // Inserted with the copy first. Iteration still runs original, later, copy, which puts the
  // original at begin() and the copy at rbegin().
  TitleSet set{copy, original, later};
  EXPECT_EQ(set.size(), 3u);
  EXPECT_EQ(*set.begin(), original);
  EXPECT_EQ(*set.rbegin(), copy);
}

// Four threads draw 2,000 numbers each, 8,000 in all. Every thread appends to its own vector and
// the outer vector is never resized while they run, so the test itself needs no lock.
TEST(DatNode, SequenceNumbersAreUniqueAcrossThreads) {
  constexpr int PER_THREAD = 2000;
  std::vector<std::vector<uint64_t>> numbers(4);
  std::vector<std::thread> threads;
  // The reference captured by each thread points at an element of numbers, so that vector must
  // keep its size until the threads have been joined.
  for (auto& list : numbers)
    threads.emplace_back([&list] {
      for (int i = 0; i < PER_THREAD; ++i) list.push_back(make_dat_node()->sequence);
    });
  // All threads must be joined before any list is read, and a std::thread that is destroyed while
  // still joinable ends the program.
  for (auto& thread : threads) thread.join();
  std::vector<uint64_t> all;
  for (const auto& list : numbers) {
    // Within one thread later records must get higher numbers. The check accepts equal neighbours,
    // so repeats are left to the search below.
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    all.insert(all.end(), list.begin(), list.end());
  }
  // adjacent_find compares neighbours alone, so the merged numbers have to be sorted first to
  // bring equal ones together, wherever they were drawn.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

TEST(DatNode, RenewedSequenceMovesARecordToTheEnd) {
  const auto first = titled("First");
  const auto second = titled("Second");
  // Renewed before either record enters the set. The set orders its members by this number, so the
  // position is settled at insertion from the final value.
  first->renew_sequence();
  TitleSet set{first, second};
  EXPECT_EQ(names_of(set), (std::vector<std::string>{"Second", "First"}));
}

// Pins down which name is written: the local name wins if it is asked for and present, then the
// numbered name in a numbered DAT, and otherwise the full name. An empty local name counts as
// absent.
TEST(WrittenName, NumberedOrFullAndLocalWhenAskedForAndPresent) {
  DatNode with_local;
  with_local.full_name = "Kaze (Japan)";
  with_local.numbered_name = "0042 - Kaze (Japan)";
  with_local.local_name = "Wind (Japan)";
  DatNode without_local;
  without_local.full_name = "Yama (Japan)";
  without_local.numbered_name = "0043 - Yama (Japan)";
  struct Case {
    const char* label;
    const DatNode* title;
    bool numbered;
    bool local_names;
    // A plain function pointer is enough because the lambdas below capture nothing.
    const std::string& (*field)(const DatNode&);  // the record's field that is written
  };
  // The return type is spelled out in all three lambdas. Without it a lambda would return a copy
  // of the string, which neither fits the pointer type in Case nor has the address of the record's
  // field.
  const auto full = [](const DatNode& t) -> const std::string& { return t.full_name; };
  const auto numbered = [](const DatNode& t) -> const std::string& { return t.numbered_name.get(); };
  const auto local = [](const DatNode& t) -> const std::string& { return t.local_name.get(); };
  const Case cases[] = {
      {"full name", &with_local, false, false, full},
      {"numbered name in a numbered DAT", &with_local, true, false, numbered},
      {"local name when asked for", &with_local, false, true, local},
      {"local name before the numbered name", &with_local, true, true, local},
      {"no local name: the full name", &without_local, false, true, full},
      {"no local name: the numbered name", &without_local, true, true, numbered},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string& name = written_name(*c.title, c.numbered, c.local_names);
    // The field itself, not a copy: the writer tells a local name by where the name lives, and a
    // Dupe number given to the field shows in the name.
    EXPECT_EQ(&name, &c.field(*c.title)) << name;
  }
  // Without local names asked for, which is how a clone's cloneof names its parent.
  EXPECT_EQ(&written_name(with_local, false), &with_local.full_name);
  // With the third argument left out the local name is ignored even though this record has one, so
  // the numbered name is the result.
  EXPECT_EQ(&written_name(with_local, true), &with_local.numbered_name.get());
}

// Groups keep the order in which their keys first appeared, while the titles inside a group follow
// creation order as in any TitleSet.
TEST(TitleGroups, KeepsGroupInsertionOrder) {
  TitleGroups groups;
  const auto b = titled("B (USA)");
  const auto a = titled("A (USA)");
  groups["b"].insert(b);
  groups["a"].insert(a);
  // Adding to a group that exists must not move its key to the end, so "b" stays ahead of "a". The
  // record has no other owner here, so the group has to keep it alive until its name is read.
  groups["b"].insert(titled("B (Europe)"));
  ASSERT_EQ(groups.keys(), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(names_of(groups.at("b")), (std::vector<std::string>{"B (USA)", "B (Europe)"}));
  groups.erase("b");
  EXPECT_EQ(groups.keys(), (std::vector<std::string>{"a"}));
}

// A category is added when at least one pattern of the tuple is found in the name, and not again
// if the list already has it. Categories present before the call stay in front.
TEST(CategoryAssign, AddsOnceWhenAnyPatternMatches) {
  const PatternTuple demos = {std::make_shared<const Pattern>("\\((?:\\w*\\s)?Demo\\)"),
                              std::make_shared<const Pattern>("\\(Sample\\)")};
  std::vector<std::string> categories = {"Games"};
  category_assign("Game (USA) (Sample)", categories, demos, "Demos");
  category_assign("Game (USA) (Sample)", categories, demos, "Demos");
  EXPECT_EQ(categories, (std::vector<std::string>{"Games", "Demos"}));
  category_assign("Game (USA)", categories, demos, "Other");
  EXPECT_EQ(categories.size(), 2u);

  // The same function also takes a single pattern. A null pattern matches nothing, so "Other"
  // never shows up in the final list.
  const PatternPtr bios = std::make_shared<const Pattern>("\\[BIOS\\]");
  category_assign("System [BIOS] (USA)", categories, bios, "BIOS");
  category_assign("System (USA)", categories, PatternPtr(), "Other");
  EXPECT_EQ(categories, (std::vector<std::string>{"Games", "Demos", "BIOS"}));
}

}  // namespace

namespace {

using Strings = std::vector<std::string>;

// A settings record with implied languages, user orders and localization order on top of the
// shared title-test settings.
Config make_config() {
  // Starts from the shared settings and sets just what these tests depend on. Each test gets its
  // own copy, so it can change an order without affecting the others.
  Config config = title_test::make_config();
  // The languages are patterns and not plain codes, so "En" and "En-US" both fall under the first
  // entry. Regions missing from this table, such as World, imply no language, which is why "Racer
  // (Export)" ends up with an empty list.
  title_test::imply_languages(config, {{"USA", "En(?:-US|-GB)?"},
                                       {"Europe", "En(?:-US|-GB)?"},
                                       {"UK", "En(?:-US|-GB)?"},
                                       {"Japan", "Ja"},
                                       {"France", "Fr(?:-CA)?"},
                                       {"Germany", "De"},
                                       {"Taiwan", "Zh(?:-Hans|-Hant)?"},
                                       {"China", "Zh(?:-Hans|-Hant)?"},
                                       {"Hong Kong", "Zh(?:-Hans|-Hant)?"},
                                       {"Korea", "Ko"}});
  config.region_order_user = {"USA", "Europe", "Japan", "World", "France"};
  // A position in this list becomes a language priority: a title in English gets 0, in Japanese 1
  // and in French 2. region_order_user above works the same way for regions.
  config.language_order_user = {"En(?:-US|-GB)?", "Ja", "Fr(?:-CA)?"};
  // Japanese alone is localised by default, so the tests that expect French local names have to
  // extend this order first.
  config.localization_order_user = {"Ja"};
  return config;
}

// Makes a file entry with fixed size and type. The MD5 is in capitals on purpose, so that a built
// record shows whether its digests were lowered.
FileDetails rom(const std::string& name, const std::string& crc, const std::string& mia = "") {
  FileDetails file;
  file.set(FileDetails::NAME, name);
  file.set(FileDetails::SIZE, "1024");
  file.set(FileDetails::CRC, crc);
  file.set(FileDetails::MD5, "D41D8CD98F00B204E9800998ECF8427E");
  file.set(FileDetails::TYPE, "rom");
  file.set(FileDetails::MIA, mia);
  return file;
}

// Description and name start out equal. Since only the name is cleaned up during the build, the
// description still shows the text as it was given.
TitleData raw(const std::string& name, std::vector<FileDetails> files = {rom("a.bin", "ABCD1234")},
              std::set<std::string> categories = {}) {
  TitleData title;
  title.name = name;
  title.description = name;
  title.files = std::move(files);
  title.categories = std::move(categories);
  return title;
}

// Builds one record as a DAT load would, from a Dat that carries nothing but the numbered flag.
// That Dat is gone when the function returns, so the record has to be complete without it.
DatNode build(const Config& config, TitleData title, const MetadataMap& metadata = {}, bool numbered = false) {
  Dat dat;
  dat.numbered = numbered;
  return DatNode(config, dat, metadata, std::move(title));
}

TEST(DatNodeBuild, DerivesNamesRegionsAndLanguagesFromRealLookingNames) {
  // One row per name, holding what each derived field must be. The short name is lower case and
  // loses region, language and revision tags. The group name also loses the disc tags, so "Duo
  // (USA) (Disc 1) (Disc 1)" gives "duo (disc 1) (disc 1)" and then "duo".
  struct Case {
    std::string name;
    std::string full_name;
    Strings tags;
    Strings regions;
    std::string primary_region;
    std::string secondary_region;
    std::string languages_title_orig_str;
    Strings languages;
    std::string region_free_name;
    std::string short_name;
    std::string group_name;
  };
  // The lists are not in the order of the title. "(Japan, USA)" gives USA before Japan, and
  // "(En,Fr,De)" gives De, En, Fr. The tag list drops a repeated tag while the names keep both
  // copies. Without a language tag the languages come from the region, and a name without any
  // region gets "Unknown".
  const Case cases[] = {
      {"Super Game (USA)",
       "Super Game (USA)",
       {"(USA)"},
       {"USA"},
       "USA",
       "",
       "",
       {"En"},
       "Super Game",
       "super game",
       "super game"},
      {"Super Game (Europe) (En,Fr,De) (Rev 1)",
       "Super Game (Europe) (En,Fr,De) (Rev 1)",
       {"(Europe)", "(En,Fr,De)", "(Rev 1)"},
       {"Europe"},
       "Europe",
       "",
       "En,Fr,De",
       {"De", "En", "Fr"},
       "Super Game (Rev 1)",
       "super game",
       "super game"},
      {"Quest: The Return (Japan, USA) (En,Ja)",
       "Quest - The Return (Japan, USA) (En,Ja)",
       {"(Japan, USA)", "(En,Ja)"},
       {"USA", "Japan"},
       "USA",
       "Japan",
       "En,Ja",
       {"En", "Ja"},
       "Quest - The Return",
       "quest - the return",
       "quest - the return"},
      // The region-free name keeps an Export tag; the short name loses it like any region tag.
      {"Racer (Export)",
       "Racer (Export)",
       {"(Export)"},
       {"World"},
       "World",
       "",
       "",
       {},
       "Racer (Export)",
       "racer",
       "racer"},
      {"Mystery Title",
       "Mystery Title",
       {},
       {"Unknown"},
       "Unknown",
       "",
       "",
       {},
       "Mystery Title",
       "mystery title",
       "mystery title"},
      {"Duo (USA) (Disc 1) (Disc 1)",
       "Duo (USA) (Disc 1) (Disc 1)",
       {"(USA)", "(Disc 1)"},
       {"USA"},
       "USA",
       "",
       "",
       {"En"},
       "Duo (Disc 1) (Disc 1)",
       "duo (disc 1) (disc 1)",
       "duo"},
  };
  const Config config = make_config();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DatNode node = build(config, raw(c.name));
    EXPECT_EQ(node.full_name, c.full_name);
    // Right after the build the fields ending in _original equal their plain counterparts for
    // these names, as nothing has changed the record yet.
    EXPECT_EQ(node.full_name_original, c.full_name);
    EXPECT_EQ(node.numbered_name, "");
    EXPECT_EQ(node.tags, c.tags);
    EXPECT_EQ(node.regions, c.regions);
    EXPECT_EQ(node.primary_region, c.primary_region);
    EXPECT_EQ(node.secondary_region, c.secondary_region);
    EXPECT_EQ(node.languages_title_orig_str, c.languages_title_orig_str);
    EXPECT_EQ(node.languages, c.languages);
    EXPECT_EQ(node.languages_original, c.languages);
    EXPECT_EQ(node.region_free_name, c.region_free_name);
    EXPECT_EQ(node.short_name, c.short_name);
    EXPECT_EQ(node.short_name_original, c.short_name);
    EXPECT_EQ(node.group_name, c.group_name);
    // The colon in "Quest: The Return" becomes " -" in the full name but has to survive in the
    // description.
    EXPECT_EQ(node.description, c.name);
  }
}

// In a numbered DAT the leading "0001 - " is taken off before anything else is derived, so the
// group name is "title" and matches the same game from a DAT without numbers.
TEST(DatNodeBuild, NumberedDatKeepsTheRawNameAndDropsTheNumber) {
  const DatNode node = build(make_config(), raw("0001 - Title (USA)"), {}, true);
  EXPECT_EQ(node.full_name, "Title (USA)");
  EXPECT_EQ(node.numbered_name, "0001 - Title (USA)");
  EXPECT_EQ(node.group_name, "title");
}

TEST(DatNodeBuild, PrimaryRegionFollowsTheEffectiveRegionOrder) {
  Config config = make_config();
  config.region_order_user = {"Europe", "USA"};
  const DatNode node = build(config, raw("Title (USA, Europe)"));
  // The region list keeps its own order whatever the user prefers. The user order decides just
  // which region is primary, here Europe, and the one left over becomes secondary.
  EXPECT_EQ(node.regions, (Strings{"USA", "Europe"}));
  EXPECT_EQ(node.primary_region, "Europe");
  EXPECT_EQ(node.primary_region_original, "USA");
  EXPECT_EQ(node.secondary_region, "USA");

  // A system order counts only with its override marker set to "true", and without the marker.
  config.region_order_user = {"USA", "Europe"};
  config.system_region_order_user = {SettingsEntry::map("override", "false"), SettingsEntry::text("Europe")};
  EXPECT_EQ(build(config, raw("Title (USA, Europe)")).primary_region, "USA");
  config.system_region_order_user = {SettingsEntry::map("override", "true"), SettingsEntry::text("Europe"),
                                     SettingsEntry::text("USA")};
  const DatNode overridden = build(config, raw("Title (USA, Europe)"));
  EXPECT_EQ(overridden.primary_region, "Europe");
  // Europe stands second in the setting, after the override entry, yet gets priority 0. The marker
  // is therefore taken out before positions are counted.
  EXPECT_EQ(overridden.region_priority, 0);
}

TEST(DatNodeBuild, MetadataLanguagesComeFirstUnlessTheyAreNolang) {
  const Config config = make_config();
  // Entries are found by the title's name. Each holds the languages, the local name and whether a
  // local name was given at all.
  MetadataMap metadata;
  metadata["Title (Japan)"] = MetadataEntry{{"nolang"}, "", false};
  metadata["Other (Japan)"] = MetadataEntry{{"Ja", "En"}, "", false};
  metadata["Tagged (Japan) (Ja)"] = MetadataEntry{{}, "", false};

  // "nolang" is treated as no information: the online list stays empty and Japan's implied Ja is
  // used.
  DatNode nolang = build(config, raw("Title (Japan)"), metadata);
  EXPECT_EQ(nolang.languages, (Strings{"Ja"}));
  EXPECT_EQ(nolang.languages_implied, (Strings{"Ja"}));
  EXPECT_TRUE(nolang.languages_online.empty());

  // Japan alone would imply just Ja, so the En in the result can have come from the metadata
  // alone. The list is sorted, which turns Ja, En into En, Ja.
  DatNode online = build(config, raw("Other (Japan)"), metadata);
  EXPECT_EQ(online.languages_online, (Strings{"En", "Ja"}));
  EXPECT_EQ(online.languages, (Strings{"En", "Ja"}));

  // An entry with an empty language list must not wipe out what the title's own tag says.
  DatNode tagged = build(config, raw("Tagged (Japan) (Ja)"), metadata);
  EXPECT_TRUE(tagged.languages_online.empty());
  EXPECT_EQ(tagged.languages, (Strings{"Ja"}));

  // Compilations join their languages with a plus sign. The original string keeps it, while the
  // working string uses a comma so that it splits like any other language tag. The plus in the
  // title itself is left alone.
  DatNode compilation = build(config, raw("Game A + Game B (Europe) (En+Ja)"));
  EXPECT_EQ(compilation.languages_title_orig_str, "En+Ja");
  EXPECT_EQ(compilation.languages_title_str, "En,Ja");
  EXPECT_EQ(compilation.languages_title, (Strings{"En", "Ja"}));
  EXPECT_EQ(compilation.region_free_name, "Game A + Game B");
}

// A bare Zh is made specific by region: Taiwan and Hong Kong give Zh-Hant, China gives Zh-Hans,
// and China wins when it appears together with Taiwan. Asia settles nothing, so Zh stays.
TEST(DatNodeBuild, ChineseScriptFollowsTheRegions) {
  const Config config = make_config();
  struct Case {
    std::string name;
    Strings languages;
  };
  const Case cases[] = {
      {"Game (Taiwan) (Zh)", {"Zh-Hant"}}, {"Game (Hong Kong) (En,Zh)", {"En", "Zh-Hant"}},
      {"Game (China) (Zh)", {"Zh-Hans"}},  {"Game (China, Taiwan) (Zh)", {"Zh-Hans"}},
      {"Game (Asia) (Zh)", {"Zh"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DatNode node = build(config, raw(c.name));
    EXPECT_EQ(node.languages, c.languages);
    // The original list keeps the bare Zh, so what the title said can still be read after the
    // script has been chosen.
    EXPECT_TRUE(std::find(node.languages_original.begin(), node.languages_original.end(), "Zh") !=
                node.languages_original.end());
  }
}

TEST(DatNodeBuild, LocalNameNeedsALocalisedRegionLanguageAndFewLanguages) {
  Config config = make_config();
  MetadataMap metadata;
  metadata["Jeu (France) (En,Fr)"] = MetadataEntry{{}, "Le Jeu", true};
  metadata["Game (France) (En)"] = MetadataEntry{{}, "Le Jeu", true};
  metadata["Game (France) (En,Fr,De)"] = MetadataEntry{{}, "Le Jeu", true};
  metadata["Geemu (Japan)"] = MetadataEntry{{"Ja"}, "ゲーム", true};

  // France's language is not in the default localization order, so the metadata's local name is
  // ignored although the title qualifies otherwise.
  EXPECT_EQ(build(config, raw("Jeu (France) (En,Fr)"), metadata).local_name, "") << "France's code not localised";
  // The metadata supplies the bare title, and the tags of the full name are put back after it.
  EXPECT_EQ(build(config, raw("Geemu (Japan)"), metadata).local_name, "ゲーム (Japan)");

  // With French added, a title in English and French qualifies. One in English alone does not, nor
  // does one with three languages.
  config.localization_order_user = {"Ja", "Fr(?:-CA)?"};
  EXPECT_EQ(build(config, raw("Jeu (France) (En,Fr)"), metadata).local_name, "Le Jeu (France) (En,Fr)");
  EXPECT_EQ(build(config, raw("Game (France) (En)"), metadata).local_name, "") << "English only";
  EXPECT_EQ(build(config, raw("Game (France) (En,Fr,De)"), metadata).local_name, "") << "three languages";

  // The system localization order replaces the user's only with its marker set to "true".
  config.system_localization_order_user = {SettingsEntry::map("override", "true"), SettingsEntry::text("De")};
  // German replaces the whole user order, it is not added to it, so the French title that had a
  // local name a moment ago loses it.
  EXPECT_EQ(build(config, raw("Jeu (France) (En,Fr)"), metadata).local_name, "");
}

TEST(DatNodeBuild, CategoriesAndDemoFlag) {
  const Config config = make_config();
  struct Case {
    std::string name;
    std::set<std::string> dat_categories;
    Strings categories;
    bool is_demo;
  };
  // Categories come from the DAT and from the name. "Games" is filled in just when neither gives
  // one, but a "Games" stated by the DAT stays in front of "Demos". DAT wording may be mapped, as
  // "Console" is to "BIOS", and a category found both ways, as with "(Addon)", appears once.
  const Case cases[] = {
      {"Game (USA)", {}, {"Games"}, false},
      {"System [BIOS] (USA)", {}, {"BIOS"}, false},
      {"system [bios] (Japan)", {}, {"BIOS"}, false},
      {"Old Machine (Japan)", {"Console"}, {"BIOS"}, false},
      {"Game (USA) (Demo)", {}, {"Demos"}, true},
      {"Game (USA) (Beta)", {}, {"Preproduction"}, false},
      {"Game (USA) (Demo)", {"Games"}, {"Games", "Demos"}, true},
      {"Tool (USA) (Program)", {}, {"Applications"}, false},
      {"Pack (USA) (Addon)", {"Add-Ons"}, {"Add-Ons"}, false},
      // Patterns found in a tag inside another, over several tags, or outside any tag.
      {"Game (Bonus (Demo)) (USA)", {}, {"Demos"}, true},
      {"Game (E3 (2005) Video) (USA)", {}, {"Video"}, false},
      {"Game (USA) (Trailer)", {}, {"Video"}, false},
      {"Game Taikenban (Japan)", {}, {"Demos"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DatNode node = build(config, raw(c.name, {rom("a.bin", "1")}, c.dat_categories));
    EXPECT_EQ(node.categories, c.categories);
    EXPECT_EQ(node.is_demo, c.is_demo);
  }
}

TEST(DatNodeBuild, LongNamesAreAnalysedLikeShortOnes) {
  // Names of 200,000 characters of one kind: the analysis scans each of them a bounded number of
  // times, and its results follow the same rules as for a short name.
  const Config config = make_config();
  // Long enough that a scan restarting at every character would take about n times n steps, 40
  // billion, and stall the test run.
  const std::size_t n = 200'000;
  // Each tag adds four characters, so the loop ends with 50,000 tags and exactly 200,000
  // characters.
  std::string many_tags;
  while (many_tags.size() < n) many_tags += " (a)";
  struct Case {
    std::string label;
    std::string name;
    Strings categories;
    bool is_demo;
    Strings regions;
    std::string short_name;
    std::string group_name;
  };
  // Each row repeats something that invites a pattern to start matching at every position. In the
  // bracket row nothing before the tags closes, so the group name keeps the tag text apart from
  // the final bracket, while the short name ends before it.
  const Case cases[] = {
      {"one capital letter",
       std::string(n, 'T') + " (USA) (Demo)",
       {"Demos"},
       true,
       {"USA"},
       std::string(n, 't') + " (demo)",
       std::string(n, 't')},
      {"the first letter of a caseless pattern's text",
       std::string(n, 'D') + " (Japan)",
       {"Games"},
       false,
       {"Japan"},
       std::string(n, 'd'),
       std::string(n, 'd')},
      {"opening brackets",
       std::string(n, '(') + " (Europe) (Proto)",
       {"Preproduction"},
       false,
       {"Europe"},
       std::string(n, '('),
       std::string(n, '(') + " (europe) (proto"},
      {"many tags", "Title" + many_tags + " (USA)", {"Games"}, false, {"USA"}, "title" + many_tags, "title"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const DatNode node = build(config, raw(c.name, {rom("a.bin", "1")}));
    EXPECT_EQ(node.categories, c.categories);
    EXPECT_EQ(node.is_demo, c.is_demo);
    EXPECT_EQ(node.regions, c.regions);
    EXPECT_EQ(node.short_name, c.short_name);
    EXPECT_EQ(node.group_name, c.group_name);
  }
}

TEST(DatNodeBuild, ListsFetchedOnceGiveTheSameRecords) {
  // A caller building many records fetches the compiled program-data lists once; every derived
  // name and the version must be those that the records fetching them themselves get.
  const Config config = make_config();
  // Held for the whole test, so the lists outlive every record built from them, including the
  // later call that works out the version.
  const auto lists = TitleTools::compiled_lists(config);
  const std::string names[] = {"Title (USA) (Virtual Console) (Rev 1)", "Tetris Version 2 Arcade (Japan) (Beta)",
                               "Title (Europe) (En,Fr) (Limited Edition) (v1.02)", "Title [b] (USA) (Evercade)"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    DatNode own = build(config, raw(name));
    // The same name and settings as the record above, with the lists as the one difference, so any
    // mismatch below comes from how they were passed in.
    DatNode given(config, Dat{}, {}, raw(name), *lists);
    EXPECT_EQ(given.short_name, own.short_name);
    EXPECT_EQ(given.group_name, own.group_name);
    EXPECT_EQ(given.region_free_name, own.region_free_name);
    EXPECT_EQ(TitleTools::normalized_version(given), TitleTools::normalized_version(own));
    EXPECT_EQ(given.categories, own.categories);
  }
}

// Equal lists are stored once and shared between records, which is checked by comparing the
// addresses returned by get(). Equal contents at different addresses would fail here.
TEST(DatNodeBuild, RecordsWithTheSameListsShareThem) {
  const Config config = make_config();
  const DatNode first = build(config, raw("Alpha (USA, Europe) (En,Fr) (Demo)"));
  const DatNode second = build(config, raw("Beta (USA, Europe) (En,Fr) (Demo)"));
  const DatNode other = build(config, raw("Gamma (Japan)"));
  EXPECT_EQ(&first.regions.get(), &second.regions.get());
  EXPECT_EQ(&first.categories.get(), &second.categories.get());
  EXPECT_EQ(&first.languages_title.get(), &second.languages_title.get());
  // Sharing also works between fields of one record: the original languages came straight from the
  // title's tag, so both fields point at one list.
  EXPECT_EQ(&first.languages_original.get(), &first.languages_title.get());
  // The temporary record lives until the end of this statement, long enough for the two addresses
  // to be compared.
  EXPECT_EQ(&other.languages_implied.get(), &build(config, raw("Delta (Japan)")).languages_implied.get());
  // Shared lists are values all the same: each record reads its own.
  EXPECT_EQ(first.regions, (Strings{"USA", "Europe"}));
  EXPECT_EQ(other.regions, Strings{"Japan"});
  EXPECT_EQ(first.categories, Strings{"Demos"});
  EXPECT_EQ(other.categories, Strings{"Games"});
  EXPECT_EQ(other.languages_original, Strings{"Ja"});
  EXPECT_EQ(first.languages_original, (Strings{"En", "Fr"}));
}

// A DAT with more distinct category lists than a thread's table of shared values holds, and
// then a second DAT: its records share their lists as the first DAT's did, and none holds a list
// of the first DAT once that DAT's run has ended (SharedThreads::tidy_threads).
TEST(DatNodeBuild, EachDatSharesItsOwnValues) {
  const Config config = make_config();
  // The category goes in as the DAT's own, so each new string makes a new category list, while
  // "Cards" given twice makes two equal ones.
  const auto with_category = [&](const std::string& name, const std::string& category) {
    return build(config, raw(name + " (USA)", {rom("a.bin", "ABCD1234")}, {category}));
  };
  // Twice the table's 4,096 values, each a list of its own.
  for (int n = 0; n < 8192; ++n) with_category("Filler", "Set " + std::to_string(n));
  // Built after the table has been overrun, to show that sharing still works for values that
  // arrive late.
  const DatNode first = with_category("Alpha", "Cards");
  const DatNode second = with_category("Beta", "Cards");
  EXPECT_EQ(&first.categories.get(), &second.categories.get());
  SharedThreads::tidy_threads();
  // The next DAT's records share among themselves, not with the last DAT's.
  const DatNode next_first = with_category("Gamma", "Cards");
  const DatNode next_second = with_category("Delta", "Cards");
  EXPECT_EQ(&next_first.categories.get(), &next_second.categories.get());
  // The first list is still held by its record, so its memory cannot have been reused and a
  // different address really means a different list. The contents must be equal all the same.
  EXPECT_NE(&next_first.categories.get(), &first.categories.get());
  EXPECT_EQ(next_first.categories, first.categories);
}

// A priority is a position in the user's order counted from 0, and 100 stands for no match. "Game
// (Europe) (Fr,De)" gets 1 for Europe and 2 for French, the third language pattern; with German
// alone the language falls to 100.
TEST(DatNodeBuild, PrioritiesFromRegionAndLanguageOrders) {
  const Config config = make_config();
  struct Case {
    std::string name;
    int region_priority;
    int language_priority;
  };
  const Case cases[] = {
      {"Game (USA)", 0, 0},
      {"Game (Japan)", 2, 1},
      {"Game (Europe) (Fr,De)", 1, 2},
      {"Game (Europe, Japan) (De)", 1, 100},
      {"Game (Germany) (En)", 100, 100},  // region not in the order: its languages do not count
      {"Game", 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DatNode node = build(config, raw(c.name));
    EXPECT_EQ(node.region_priority, c.region_priority);
    EXPECT_EQ(node.language_priority, c.language_priority);
  }
}

TEST(DatNodeBuild, FilesAreCompletedAndMiaIsDerived) {
  const Config config = make_config();
  // An "[MIA]" in the title's name marks all of its files, even though neither file was marked
  // when it was handed in.
  DatNode marked = build(config, raw("Game (USA) [MIA]", {rom("a.bin", "ABCD1234"), rom("b.bin", "00FF00FF")}));
  ASSERT_EQ(marked.roms.size(), 2u);
  EXPECT_TRUE(marked.is_mia);
  for (const FileDetails& file : marked.roms) EXPECT_EQ(file.mia(), "yes");
  EXPECT_EQ(marked.roms[0].crc(), "abcd1234");
  EXPECT_EQ(marked.roms[1].crc(), "00ff00ff");
  EXPECT_EQ(marked.roms[0].md5(), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(marked.roms[0].name(), "a.bin") << "names keep their case";

  // Without the tag a title counts as MIA only when all its files do: one of two is not enough, as
  // the next line shows by marking both.
  EXPECT_FALSE(build(config, raw("Game (USA)", {rom("a.bin", "1", "yes"), rom("b.bin", "2")})).is_mia);
  EXPECT_TRUE(build(config, raw("Game (USA)", {rom("a.bin", "1", "yes"), rom("b.bin", "2", "yes")})).is_mia);
}

TEST(ProcessRoms, DigestsAreLoweredWhereverTheirCapitalsStand) {
  // Holds a digest as it is read and as it must look afterwards. In "0123456A89abcdef" the capital
  // is the last byte of the first group of eight; in "0123456789abcdefZ" it follows two full
  // groups.
  struct Case {
    std::string crc, lowered;
  };
  // Digests are read eight bytes at a time: capitals at either end of a group and in the bytes
  // after the last group, and the bytes next to the capitals ("@", "[") that stay as they are.
  const Case cases[] = {
      {"0123456789abcdef", "0123456789abcdef"},
      {"Z123456789abcdef", "z123456789abcdef"},
      {"0123456A89abcdef", "0123456a89abcdef"},
      {"0123456789abcdefZ", "0123456789abcdefz"},
      {"AZ", "az"},
      {"@[@[@[@[@[", "@[@[@[@[@["},
      {"\xC3\x80"
       "bcdefghB",
       "\xC3\xA0"
       "bcdefghb"},
      {"", ""},
  };
  // The row with bytes above the ASCII range holds a UTF-8 capital letter with an accent, which
  // must become its small form. Its literal is split because a "b" straight after the escape would
  // be read as another hex digit.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.crc);
    std::vector<FileDetails> roms = {rom("a.bin", c.crc)};
    // Called directly, without building a record, and changes the files in place. The file name is
    // checked afterwards because it must come through as it was.
    process_roms(roms, "crc", "Game (USA)");
    EXPECT_EQ(roms[0].crc(), c.lowered);
    EXPECT_EQ(roms[0].name(), "a.bin");
  }
}

TEST(DatNodeBuild, RawTitleFieldsAndTableDefaultsAreTakenOver) {
  TitleData title = raw("Game (USA) (Rev 1)");
  title.tag_name = "machine";
  title.tag_attribs = {{"id", "0042"}, {"sourcefile", "game.c"}};
  title.unrecognized_children = {"<video screen=\"raster\"/>"};
  // The title is moved in, so it must not be read after this line. The expected values are
  // therefore written out again below.
  DatNode node = build(make_config(), std::move(title));
  EXPECT_EQ(node.tag_name, "machine");
  EXPECT_EQ(node.tag_attribs, (TagAttribs{{"id", "0042"}, {"sourcefile", "game.c"}}));
  EXPECT_EQ(node.unrecognized_children, (Strings{"<video screen=\"raster\"/>"}));
  EXPECT_EQ(TitleTools::normalized_version(node).at("revision"), "1");
  // From here on the values are defaults that no input has set: clone list priority 1, no parent,
  // no contained titles and no flags.
  EXPECT_EQ(node.clonelist_priority, 1);
  EXPECT_TRUE(node.cloneof.empty());
  EXPECT_TRUE(node.contains_titles.empty());
  EXPECT_FALSE(node.is_superset || node.is_oldest || node.is_retroachievement);

  const std::string dump = node.to_string();
  // A find result of 0 means that the dump opens with this line; the checks below accept their
  // text at any position.
  EXPECT_EQ(dump.find("  ○ full_name:\t\t\tGame (USA) (Rev 1)\n"), 0u) << dump;
  // An empty parent is printed as a dimmed "None", so the colour codes are part of the expected
  // text.
  EXPECT_NE(dump.find("  ├ cloneof:\t\t\t" + Font::disabled + "None" + Font::end + "\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("  ├ regions:\t\t\t['USA']\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("  └ roms ┐ \n         └ name: a.bin | header: "), std::string::npos) << dump;
}

TEST(DatNodeBuild, VersionsAreWorkedOutOnFirstUseFromTheNameAsFirstDerived) {
  // A record is built without its versions; the first look works them out from the name it was
  // built with, whatever the name has become since (a Dupe number, a virtual title's name), and
  // keeps them. The dump shows them either way, and a copy carries what the record knows.
  const Config config = make_config();
  DatNode node = build(config, raw("Game (USA) (Rev 2) (Beta 3)"));
  const NormalizedVersion expected = TitleTools::get_normalized_version("Game (USA) (Rev 2) (Beta 3)", config);
  ASSERT_FALSE(expected.empty());
  // The dump's line of the versions.
  const auto version_line = [](const DatNode& record) {
    const std::string dump = record.to_string();
    const std::size_t start = dump.find("normalized_version:");
    return start == std::string::npos ? std::string() : dump.substr(start, dump.find('\n', start) - start);
  };
  // Taken before anything has asked for the versions, so it shows that a dump can work them out by
  // itself.
  const std::string shown_before = version_line(node);
  EXPECT_NE(shown_before.find("revision"), std::string::npos) << shown_before;
  // The added "(v9.9)" would change the result if the versions were read from the current name.
  node.full_name = "Game (USA) (Rev 2) (Beta 3) (Dupe 1) (v9.9)";
  // Copied after the rename but before the first look, so the copy must carry the name as first
  // derived and not just the present one.
  const DatNodePtr copy = node.deep_copy();
  EXPECT_EQ(TitleTools::normalized_version(node), expected);
  EXPECT_EQ(node.normalized_version, expected);
  // The lists kept for the delayed work are let go once the versions are stored, so a record does
  // not hold on to them for the rest of its life.
  EXPECT_FALSE(node.version_lists);
  EXPECT_EQ(version_line(node), shown_before);
  EXPECT_EQ(TitleTools::normalized_version(*copy), expected);

  // A record made by hand keeps the versions it was given.
  DatNode made;
  // No build took place, so there is neither a first name nor any list to work from, and the call
  // must return the stored value untouched.
  made.normalized_version = NormalizedVersion{{"version", "1.0"}};
  EXPECT_EQ(TitleTools::normalized_version(made), (NormalizedVersion{{"version", "1.0"}}));
}

TEST(MetadataFromJson, TakesLanguagesAndLocalNamesAndSkipsOtherShapes) {
  // Covers the shapes that can turn up: a full entry with an extra key, an empty language list, a
  // value that is not an object and a list with a number in it.
  const auto json = nlohmann::ordered_json::parse(R"json({
    "Geemu (Japan)": {"languages": ["Ja"], "localName": "ゲーム", "other": 1},
    "Game (USA)": {"languages": []},
    "Odd (USA)": "not an object",
    "Mixed (USA)": {"languages": ["En", 5, "Fr"]}
  })json");
  const MetadataMap metadata = metadata_from_json(json);
  // Three of the four entries remain. The one whose value is a string is skipped whole, while a
  // wrong element inside a language list costs just that element.
  ASSERT_EQ(metadata.size(), 3u);
  EXPECT_EQ(metadata.at("Geemu (Japan)").languages, (Strings{"Ja"}));
  EXPECT_TRUE(metadata.at("Geemu (Japan)").has_local_name);
  EXPECT_EQ(metadata.at("Geemu (Japan)").local_name, "ゲーム");
  EXPECT_TRUE(metadata.at("Game (USA)").languages.empty());
  EXPECT_FALSE(metadata.at("Game (USA)").has_local_name);
  EXPECT_EQ(metadata.at("Mixed (USA)").languages, (Strings{"En", "Fr"}));
  // A document that is not an object gives an empty map and no exception.
  EXPECT_TRUE(metadata_from_json(nlohmann::json::array()).empty());
}

}  // namespace

// Metadata may arrive after the records are built. Applying it then has to redo everything that
// depends on it, meaning languages, Chinese script, local name and priorities, so that both routes
// end in the same record.
TEST(DatNodeBuild, MetadataAppliedLaterGivesTheRecordBuiltWithIt) {
  Config config = make_config();
  // French is needed here for "Jeu (France) (En,Fr)" to get a local name; otherwise that row would
  // compare two empty names.
  config.localization_order_user = {"Ja", "Fr(?:-CA)?"};
  MetadataMap metadata;
  metadata["Other (Japan)"] = MetadataEntry{{"Ja", "En"}, "", false};
  metadata["Title (Japan)"] = MetadataEntry{{"nolang"}, "", false};
  metadata["Jeu (France) (En,Fr)"] = MetadataEntry{{}, "Le Jeu", true};
  metadata["Geemu (Japan)"] = MetadataEntry{{"Ja"}, "ゲーム", true};
  metadata["Zhongwen (Taiwan)"] = MetadataEntry{{"Zh", "En"}, "", false};
  metadata["Europe Only (Europe)"] = MetadataEntry{{"Fr"}, "", false};
  // The last name has no entry in the metadata, which shows that applying it to such a record
  // changes nothing.
  const char* const names[] = {"Other (Japan)",     "Title (Japan)",        "Jeu (France) (En,Fr)", "Geemu (Japan)",
                               "Zhongwen (Taiwan)", "Europe Only (Europe)", "Not Listed (USA)"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const DatNode direct = build(config, raw(name), metadata);
    DatNode later = build(config, raw(name));
    later.apply_metadata(config, metadata);
    // The dump compares the whole record in one go, and the lines after it name the fields that
    // metadata can move, so a failure points at the one that differs.
    EXPECT_EQ(later.to_string(), direct.to_string());
    EXPECT_EQ(later.languages_original, direct.languages_original);
    EXPECT_EQ(later.local_name, direct.local_name);
    EXPECT_EQ(later.region_priority, direct.region_priority);
    EXPECT_EQ(later.language_priority, direct.language_priority);
  }
  // The metadata does change these records, so the comparison above has something to show.
  DatNode europe = build(config, raw("Europe Only (Europe)"));
  // Europe implies English, the first language pattern, so the record starts at 0. Once the
  // metadata says French it must drop to 2, and the implied English must be gone.
  EXPECT_EQ(europe.language_priority, 0);
  europe.apply_metadata(config, metadata);
  EXPECT_EQ(europe.languages, (Strings{"Fr"}));
  EXPECT_EQ(europe.language_priority, 2);
  DatNode geemu = build(config, raw("Geemu (Japan)"));
  geemu.apply_metadata(config, metadata);
  EXPECT_EQ(geemu.local_name, "ゲーム (Japan)");
}
