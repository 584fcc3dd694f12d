// The shipped program data (config/internal-config.json): it loads, its language alternation
// and region pattern compile inside the engine's limits, every pattern in it is valid, and it
// knows the region words and language codes that real title names use.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "modules/base/regex_engine.hpp"
#include "modules/base/text.hpp"
#include "modules/config/config.hpp"
#include "modules/config/read_write_config.hpp"
#include "modules/regex_table.hpp"
#include "modules/title_selection/choose_1g1r.hpp"
#include "modules/titletools.hpp"
#include "test_support.hpp"
#include "title_test_config.hpp"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

// A Config built from the real program data in a temporary program folder.
class ProgramData : public testing::Test {
 protected:
  // Runs once for the suite, before its first test, so the program data is parsed a single time
  // and the tests share the result. The order inside matters: copy_file does not create folders,
  // so config/ is made first, and the JSON has to be in place before Config is constructed over
  // that folder.
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    fs::create_directories(*dir_ / "config");
    fs::copy_file(source_dir() / "config" / "internal-config.json", *dir_ / "config" / "internal-config.json");
    // Only the construction of Config is captured. Whatever it writes to stderr lands in console_,
    // which LoadsWithoutWarningsAndEveryKey later compares with an empty string. GetCapturedStderr
    // also ends the capture, so the two calls must stay paired; without the second one, the error
    // output of the tests that follow would be swallowed.
    testing::internal::CaptureStderr();
    config_ = new Config(UserInput{}, dir_->path(), true);
    console_ = new std::string(testing::internal::GetCapturedStderr());
  }
  // Runs once after the last test of the suite. The Config goes before the folder it was built
  // over. Deleting a null pointer does nothing, so this also holds when the setup stopped half way
  // and some of the pointers were never assigned.
  static void TearDownTestSuite() {
    delete config_;
    delete console_;
    delete dir_;
  }

  // State shared by the tests of this suite, owned through raw pointers from SetUpTestSuite to
  // TearDownTestSuite. gtest makes a new fixture object per test, so anything meant to outlive one
  // test has to be static. Tests read through these pointers and must leave the objects as they
  // found them, or the outcome would depend on the order the tests run in.
  static TempDir* dir_;
  static Config* config_;
  static std::string* console_;
};

// Static data members declared without inline need one definition outside the class. They stay
// null until SetUpTestSuite runs, so nothing may read them while other static objects are being
// initialised.
TempDir* ProgramData::dir_ = nullptr;
Config* ProgramData::config_ = nullptr;
std::string* ProgramData::console_ = nullptr;

// A Config built from the real program data and a user settings file with the region order
// USA, World, Europe, Japan and the language English.
class ProgramDataSelection : public testing::Test {
 protected:
  // Same sequence as in ProgramData, with one more step: the user settings file is written before
  // Config is constructed, because it is read from the same folder. Stderr is not captured here,
  // so a message about these settings shows up in the test output.
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    fs::create_directories(*dir_ / "config");
    fs::copy_file(source_dir() / "config" / "internal-config.json", *dir_ / "config" / "internal-config.json");
    // The order of the list entries is the preference order that the expected parents below rest
    // on: a USA copy is preferred to a World copy, then Europe, then Japan. Changing a line here
    // changes which title wins in the selection tests. The keys with nothing after them are
    // present but empty, so no excludes, includes or filters take part in a choice.
    write_file(*dir_ / "config" / "user-config.yaml",
               "config version: 2.4.0\nlanguage order:\n- English\nregion order:\n- USA\n- World\n- Europe\n"
               "- Japan\nlocalization order:\nvideo order:\n- MPAL\n- NTSC\n- PAL\n- PAL 60Hz\n- SECAM\n"
               "list prefix:\nlist suffix:\nexclude:\ninclude:\nfilters:\ngui settings:\n");
    config_ = new Config(UserInput{}, dir_->path(), true);
  }
  static void TearDownTestSuite() {
    delete config_;
    delete dir_;
  }

  // These are separate from the members of the same name in ProgramData. Each suite has its own
  // folder and its own Config, so the region order written here cannot leak into the tests that
  // run on the default settings.
  static TempDir* dir_;
  static Config* config_;
};

TempDir* ProgramDataSelection::dir_ = nullptr;
Config* ProgramDataSelection::config_ = nullptr;

// The title names of the real DATs (Logiqx form), or nothing when they are absent.
std::vector<std::string> real_title_names() {
  // Reads each matching DAT as plain text and collects the value of the name attribute of its game
  // elements, without an XML parser. Names come back in directory order, which is unspecified, and
  // a name found in two DATs is returned twice; the one caller counts over the names, so neither
  // affects it except through the totals.
  std::vector<std::string> names;
  const fs::path folder = shared_dats_dir();
  // directory_iterator throws on a folder that does not exist, so an unset or absent folder leaves
  // here with an empty list. The caller takes an empty list as the sign to skip its test.
  if (folder.empty() || !fs::is_directory(folder)) return names;
  // The raw string needs its own delimiter, re, because the pattern itself contains a closing
  // bracket followed by a quote, which would end a plain raw string early. The group takes
  // everything up to the next quote, so an empty name is accepted too.
  const Pattern game(R"re(<game name="([^"]*)")re");
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().find("(Logiqx)") == std::string::npos) continue;
    const std::string text = read_file(entry.path());
    for (const RegexMatch& match : game.find_all(text)) {
      std::string name = match.group(text, 1);
      // The attribute is still XML text at this point. The two entities handled here are turned
      // back into characters, so that "Noughts &amp; Crosses" is tested as "Noughts & Crosses";
      // other entities would stay in the name as written.
      names.push_back(Text::replace_all(Text::replace_all(name, "&amp;", "&"), "&apos;", "'"));
    }
  }
  return names;
}

// The titles of `names` as one group, after the one-group choice has set their parents.
TitleSet choose_in_group(const Config& config, const std::vector<std::string>& names) {
  // Builds one title per name with the given Config and hands them to choose_1g1r as a single
  // group, whatever their names are. The choice is reported through the titles themselves: their
  // cloneof fields hold the parent afterwards. New titles are built on every call, so the same
  // names can be run again with another Config without traces of the first run.
  TitleSet group;
  for (const std::string& name : names) group.insert(title_test::title(config, name));
  // choose_1g1r requires this argument, but the tests judge the outcome by cloneof alone, so the
  // object is dropped when the function returns.
  PotentialParents unused;
  choose_1g1r(config, false, unused, false, false, group);
  return group;
}

// Every title of `group` but `parent` is a clone of `parent`.
void expect_parent(const TitleSet& group, const std::string& parent) {
  // For the names A and B with parent A, A must have an empty cloneof and B must have cloneof "A".
  // A parent is therefore recognised by the empty field and not by a flag. The comparison uses the
  // full name, tags included, so `parent` has to be spelled exactly like one of the names in the
  // group; otherwise all members are expected to point to a title that is not there.
  for (const DatNodePtr& member : group) {
    SCOPED_TRACE(member->full_name);
    EXPECT_EQ(member->cloneof, member->full_name == parent ? "" : parent);
  }
}

}  // namespace

// Checks the loaded Config key by key. The long lists get a lower bound or a check for not being
// empty, so entries can be added to the data without touching the test, while a key that was
// dropped or misread shows up as a short or empty list.
TEST_F(ProgramData, LoadsWithoutWarningsAndEveryKey) {
  EXPECT_EQ(*console_, "");
  const Config& c = *config_;
  EXPECT_GE(c.languages.size(), 40u);
  EXPECT_GE(c.region_order_default.size(), 40u);
  // Compared as a whole, since here both the members and their order matter. ProgramDataSelection
  // writes the same five values into its user settings.
  EXPECT_EQ(c.video_order_default, (std::vector<std::string>{"MPAL", "NTSC", "PAL", "PAL 60Hz", "SECAM"}));
  EXPECT_FALSE(c.dat_file_tags.empty());
  EXPECT_FALSE(c.tags_disc_rename.empty());
  EXPECT_FALSE(c.version_ignore.empty());
  for (const auto* list :
       {&c.tags_budget_editions, &c.tags_promote_editions, &c.tags_demote_editions, &c.tags_modern_editions}) {
    EXPECT_FALSE(list->empty());
  }
  // Only the last path component is compared, so these four checks do not depend on where the
  // temporary folder lies.
  EXPECT_EQ(c.path_clone_list.filename(), "clonelists");
  EXPECT_EQ(c.path_metadata.filename(), "metadata");
  EXPECT_EQ(c.path_mia.filename(), "mias");
  EXPECT_EQ(c.path_ra.filename(), "retroachievements");
  // The expected path is built from the canonical form of the folder because a temporary folder
  // may be reached through a symbolic link, and the two spellings would then differ. canonical
  // needs an existing path, and this fixture writes no user-config.yaml, so it is applied to the
  // folder and the file name is added afterwards.
  EXPECT_EQ(c.user_config_file, fs::canonical(dir_->path()) / "config" / "user-config.yaml");
  EXPECT_FALSE(c.minimum_version.empty());
  // The program inserts "United Kingdom" itself; the data must not list it too.
  EXPECT_EQ(std::count(c.region_order_default.begin(), c.region_order_default.end(), "United Kingdom"), 1);
}

// A language list becomes one large alternation inside a repeated group, and the regex engine
// refuses a pattern whose compiled form grows too big. is_valid is used as the probe: it tries the
// pattern with the present languages and then with a slightly longer list, so the limit is noticed
// here before an ordinary addition to the data reaches it.
TEST_F(ProgramData, LanguageAlternationStaysWellInsideTheCompiledSizeLimit) {
  // The pattern table compiled the alternation already; check the headroom left for additions.
  const std::string alternation = Config::language_alternation(config_->languages);
  // An opening bracket, any number of codes that may each be followed by a comma and one optional
  // space, and a closing bracket. It accepts "(En,Fr)" and "(En, Ja)". Since the repetition may
  // also happen zero times, it accepts "()" as well, which is why a bare match is not yet proof of
  // a language tag.
  const std::string languages_pattern = "\\(((" + alternation + ")(,\\s?)?)*\\)";
  EXPECT_TRUE(Pattern::is_valid(languages_pattern));
  // Works on a copy, because config_ is shared by the whole suite.
  OrderedPairs more = config_->languages;
  // Adds four made-up languages, "Extra 0" to "Extra 3" with the codes Qa to Qd. They only have to
  // be distinct and shaped like short codes, so that the alternation grows by about as much as
  // four real entries would add.
  for (int i = 0; i < 4; ++i) more.emplace_back("Extra " + std::to_string(i), "Q" + std::string(1, char('a' + i)));
  EXPECT_TRUE(Pattern::is_valid("\\(((" + Config::language_alternation(more) + ")(,\\s?)?)*\\)"))
      << "a few more languages no longer fit the compiled-pattern limit";
}

// Runs the two compiled patterns of the regex table over whole title names and compares what they
// find, the language tag as present or absent and the region tag by its contents. The cases cover
// codes with a script or country part, codes joined by a plus sign, a space after the comma, and
// names where one or both tags are missing.
TEST_F(ProgramData, TagPatternsOfTitleNamesMatch) {
  struct Case {
    std::string name;
    bool language_tag;
    std::string region;  // the region tag's contents, or empty
  };
  const std::vector<Case> cases = {
      {"Title (USA, Europe) (En,Fr,De,Es,It)", true, "USA, Europe"},
      {"Title (Brazil) (Pt-BR)", true, "Brazil"},
      {"Title (Taiwan) (En,Zh-Hant)", true, "Taiwan"},
      {"Title (China) (Zh-Hans,En)", true, "China"},
      {"Title (Canada) (En,Fr-CA)", true, "Canada"},
      {"Title (Latin America) (Es-XL)", true, "Latin America"},
      {"Title (Hong Kong, Korea) (En, Ja)", true, "Hong Kong, Korea"},
      {"Title (Europe) (En,Fr,De+En)", true, "Europe"},
      {"Title (Europe) (En+En+En,Fr,De)", true, "Europe"},
      {"Title (United Kingdom)", false, "United Kingdom"},
      {"Title (Export)", false, "World"},
      {"Title (Unknown)", false, "Unknown"},
      {"Title (Scandinavia) (Sv,No,Da,Fi)", true, "Scandinavia"},
      {"Title (Japan) (Rev 1)", false, "Japan"},
      {"Title (Beta)", false, ""},
  };
  const Regex& regex = *config_->regex;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A match counts as a language tag only if it holds something: an empty "()" is treated like
    // no match. The has_value test comes first, so the second search is dereferenced only when
    // there is a result. group is given the same string that was searched.
    EXPECT_EQ(regex.languages->search(c.name).has_value() && regex.languages->search(c.name)->group(c.name) != "()",
              c.language_tag);
    auto region = regex.region_order_default->search(c.name);
    // No region match is turned into an empty string, the value the "(Beta)" case expects.
    std::string found = region ? region->group(c.name) : "";
    // Drops the two brackets: "(USA, Europe)" has 13 characters, so substr(1, 11) gives "USA,
    // Europe". On an empty string the size minus two would wrap around and substr would throw,
    // hence the test before it. The pattern finds "(Export)" as it is written, so the word is
    // replaced by World before the comparison.
    if (!found.empty()) found = Text::replace_all(found.substr(1, found.size() - 2), "Export", "World");
    EXPECT_EQ(found, c.region);
  }
}

// Checks the data against itself, without any title names: language names are unique, codes do not
// hit each other, every region of the default order has a languages_filter entry, the patterns
// compile, and no rename maps a text to itself.
TEST_F(ProgramData, EveryPatternAndReferenceIsValid) {
  const Config& c = *config_;
  std::set<std::string> language_names;
  for (const auto& [name, code] : c.languages) {
    SCOPED_TRACE(name);
    // insert reports in `second` whether the name was new, so a repeated name fails at its second
    // occurrence.
    EXPECT_TRUE(language_names.insert(name).second) << "listed twice";
    EXPECT_TRUE(Pattern::is_valid(code));
    // A code pattern must not be found inside another language's code, or choosing one
    // language would also pick titles in the other (a base code inside its own variants,
    // such as Pt inside Pt-BR, is intended).
    for (const auto& [other_name, other_code] : c.languages) {
      // rfind with start position 0 is a test for a prefix. With code "Pt" and other_code "Pt-BR"
      // the prefix "Pt-" is found and the pair is skipped. The reverse pair is still checked, and
      // holds because "Pt-BR" cannot be found inside "Pt". Each pair is therefore visited in both
      // directions, which matters since the check is not symmetric.
      if (other_name == name || other_code.rfind(code + "-", 0) == 0) continue;
      // The first code is used as a pattern and the second as the text to search, and contains
      // accepts a hit at any position. A code that also occurs in the middle or at the end of
      // another one fails, not only one at its start.
      EXPECT_FALSE(Pattern(code).contains(other_code)) << code << " is found in " << other_code;
    }
  }
  for (const std::string& region : c.region_order_default) {
    // ASSERT instead of EXPECT: the first region without an entry ends this test, and the checks
    // on tags and patterns below do not run until it is added.
    ASSERT_TRUE(c.languages_filter.count(region)) << region;
  }
  for (const std::string& tag : c.dat_file_tags) EXPECT_TRUE(Pattern::is_valid(tag)) << tag;
  for (const std::string& pattern : c.version_ignore) EXPECT_TRUE(Pattern::is_valid(pattern)) << pattern;
  for (const TagRule& rule : c.tags_ignore) {
    SCOPED_TRACE(rule.text);
    // The kind is plain text in the data, so a misspelled value would otherwise pass unnoticed.
    // Anything that is not a regex takes the branch for strings below.
    EXPECT_TRUE(rule.kind == "regex" || rule.kind == "string");
    if (rule.is_regex()) {
      EXPECT_TRUE(Pattern::is_valid(rule.text));
    } else {
      // String tags must equal a whole tag of a name, so they carry their brackets.
      EXPECT_TRUE(rule.text.starts_with("(") && rule.text.ends_with(")"));
    }
  }
  for (const auto& [variant, standard] : c.tags_disc_rename) {
    // A rename whose two sides are equal would change nothing, so such a pair can only be a
    // mistake in the data.
    EXPECT_NE(variant, standard);
  }
}

// Looks up real tags in the rule lists of the Config. The positive cases ask whether the named
// list recognises the tag; they do not ask whether another list does too. The negative cases after
// them require that none of the four edition lists takes an ordinary tag.
TEST_F(ProgramData, EditionListsRecogniseTheirTags) {
  struct Case {
    std::string tag;
    // Points into the shared Config, which outlives the table. Keeping the list in the case lets
    // one loop cover the four edition lists and tags_ignore alike.
    const std::vector<TagRule>* list;
  };
  const Config& c = *config_;
  const std::vector<Case> cases = {
      {"(Greatest Hits)", &c.tags_budget_editions},
      {"(Platinum)", &c.tags_budget_editions},
      {"(Player's Choice)", &c.tags_budget_editions},
      {"(PlayStation the Best)", &c.tags_budget_editions},
      {"(PlayStation 2 the Best)", &c.tags_budget_editions},
      {"(PSone Books)", &c.tags_budget_editions},
      {"(Best)", &c.tags_budget_editions},
      {"(Bandai the Best)", &c.tags_budget_editions},
      {"(Dual Shock Ver.)", &c.tags_promote_editions},
      {"(Collector's Edition)", &c.tags_promote_editions},
      {"(Rental)", &c.tags_demote_editions},
      {"(Otameshi Disc)", &c.tags_demote_editions},
      {"(Virtual Console)", &c.tags_modern_editions},
      {"(Wii U Virtual Console)", &c.tags_modern_editions},
      {"(Virtual Console, Switch Online)", &c.tags_modern_editions},
      {"(Switch Online)", &c.tags_modern_editions},
      {"(Mega Drive Mini, Genesis Mini)", &c.tags_modern_editions},
      {"(Namcot Collection, Namco Museum Archives Vol 1)", &c.tags_modern_editions},
      {"(Castlevania Anniversary Collection)", &c.tags_modern_editions},
      {"(Evercade)", &c.tags_modern_editions},
      {"(Steam)", &c.tags_modern_editions},
      {"(Steam, GOG)", &c.tags_modern_editions},
      {"(Limited Run Games)", &c.tags_modern_editions},
      {"(Early Days Collection)", &c.tags_modern_editions},
      {"(Retro Rewind Collection)", &c.tags_modern_editions},
      {"(Incube8 Games)", &c.tags_modern_editions},
      {"(Pokemon Box)", &c.tags_modern_editions},
      {"(Patreon)", &c.tags_modern_editions},
      {"(Digital)", &c.tags_modern_editions},
      {"(Itch.io, Patreon)", &c.tags_modern_editions},
      {"(Sega Channel)", &c.tags_modern_editions},
      {"(Sega Game Toshokan)", &c.tags_modern_editions},
      {"(NP)", &c.tags_modern_editions},
      {"(Culture Publishers)", &c.tags_budget_editions},
      {"(Best Wing 2800)", &c.tags_budget_editions},
      {"(Spike Library)", &c.tags_budget_editions},
      {"(Midway Classics)", &c.tags_budget_editions},
      {"(Cyclone's Best)", &c.tags_budget_editions},
      {"(BPS the Choice)", &c.tags_budget_editions},
      {"(Enterbrain Collection)", &c.tags_budget_editions},
      {"(Global Game Selection 2000)", &c.tags_budget_editions},
      {"(Renkaban)", &c.tags_budget_editions},
      {"(Best of the Best)", &c.tags_budget_editions},
      {"(Hit Squad)", &c.tags_budget_editions},
      {"(Shokai Genteiban)", &c.tags_demote_editions},
      {"(Premium Box)", &c.tags_demote_editions},
      {"(Tatacon Doukon Set)", &c.tags_demote_editions},
      {"(with 3D Control Pad)", &c.tags_demote_editions},
      {"(Toys'R'Us)", &c.tags_demote_editions},
      {"(Day One Edition)", &c.tags_demote_editions},
      {"(Project EGG)", &c.tags_modern_editions},
      {"(Mega Drive Mini 2, Genesis Mini 2)", &c.tags_modern_editions},
      {"(Mega Drive 4)", &c.tags_modern_editions},
      {"(DS Download Station)", &c.tags_modern_editions},
      {"(Golden Disk 5.91)", &c.tags_modern_editions},
      {"(R4 + JogCon)", &c.tags_demote_editions},
      {"(Time Crisis + GunCon)", &c.tags_demote_editions},
      {"(VPick Included)", &c.tags_demote_editions},
      {"(JAL Kinai Hanbai Gentei)", &c.tags_demote_editions},
      {"(Front Mission History)", &c.tags_demote_editions},
      {"(LodgeNet)", &c.tags_modern_editions},
      {"(Disk Writer)", &c.tags_modern_editions},
      {"(Master System Evolution)", &c.tags_modern_editions},
      {"(Sega 3D Classics)", &c.tags_modern_editions},
      {"(Sega 3D Fukkoku Akaibusu)", &c.tags_modern_editions},
      {"(Atari Lynx 30th Birthday)", &c.tags_modern_editions},
      {"(Game & Watch - Super Mario Bros.)", &c.tags_modern_editions},
      {"(City Connection)", &c.tags_modern_editions},
      {"(PC Engine Mini)", &c.tags_modern_editions},
      {"(Atari Lynx Collection 1)", &c.tags_modern_editions},
      {"(Activision Anthology - Remix Edition)", &c.tags_modern_editions},
      {"(Shindou Edition)", &c.tags_promote_editions},
      {"(All Unlocked)", &c.tags_demote_editions},
      {"(Kabunushi Goyuutai-ban)", &c.tags_demote_editions},
      {"(GBA Enhanced)", &c.tags_ignore},
      {"(SG Enhanced)", &c.tags_ignore},
      {"(SGB Enhanced, GB Compatible)", &c.tags_ignore},
  };
  // Applies a rule list to one tag, brackets included. A regex rule has to match the tag from end
  // to end and a string rule has to equal it. This whole-tag rule is what lets "(Digital)" be a
  // modern edition while "(Digital Edition)" is not; with a search for a part, the near misses in
  // the list of ordinary tags could be caught.
  auto matches = [](const std::vector<TagRule>& list, const std::string& tag) {
    for (const TagRule& rule : list) {
      if (rule.is_regex() ? Pattern(rule.text).full_match(tag) : rule.text == tag) return true;
    }
    return false;
  };
  for (const Case& kase : cases) {
    SCOPED_TRACE(kase.tag);
    EXPECT_TRUE(matches(*kase.list, kase.tag));
  }
  // Ordinary tags are in no edition list.
  for (const char* tag : {"(USA)", "(Rev 1)", "(Disc 1)", "(En,Fr)", "(Beta)", "(Digital Edition)",
                          "(Kickstarter Edition)", "(Netcard)", "(GBA Jam 2024)", "(Kiosk, GameCube)", "(Mini Jam 153)",
                          "(GB Showdown)", "(Prize Card)", "(Retron 77 Version)", "(256k)"}) {
    SCOPED_TRACE(tag);
    // tags_ignore is left out on purpose of this loop: the tags above are required to be absent
    // from the edition lists, and nothing is said about the ignored ones.
    for (const auto* list :
         {&c.tags_budget_editions, &c.tags_promote_editions, &c.tags_demote_editions, &c.tags_modern_editions}) {
      EXPECT_FALSE(matches(*list, tag));
    }
  }
}

// Measures the program data against the names in real DATs. Unknown region words and language
// codes are collected with their counts and reported together at the end, so one run shows
// everything the data lacks. Along the way each name is also put to the compiled patterns, which
// have to agree with the word-by-word reading done here.
TEST_F(ProgramData, KnowsTheRegionsAndLanguagesOfRealTitleNames) {
  const std::vector<std::string> names = real_title_names();
  // GTEST_SKIP leaves the test at once and marks it as skipped, so a machine without the DATs
  // shows neither a failure nor a misleading pass.
  if (names.empty()) GTEST_SKIP() << "the real DATs are not available";
  const Config& c = *config_;
  const std::set<std::string> regions(c.region_order_default.begin(), c.region_order_default.end());
  // Takes the contents of a bracketed tag that follows a space and has no brackets inside it. A
  // bracket joined directly to a word is not read as a tag.
  const Pattern any_tag(R"( \(([^()]*)\))");
  // Describes the shape of a language list without knowing any language: a capital and a small
  // letter, an optional part after a hyphen, and further codes joined by a comma or a plus.
  // "(En,Fr-CA)" and "(De+En)" fit, while "(Rev 1)" and "(Beta)" do not. Being independent of the
  // data, it can turn up codes that the data does not know.
  const Pattern language_list(R"(^\(([A-Z][a-z](?:-[A-Za-z]+)?(?:[,+][A-Z][a-z](?:-[A-Za-z]+)?)*)\)$)");
  std::map<std::string, int> unknown_regions, unknown_codes;
  std::size_t no_region = 0;
  for (const std::string& name : names) {
    // A tag that holds one known region word must be made of known region words only.
    bool has_region = false;
    for (const RegexMatch& tag : any_tag.find_all(name)) {
      const std::vector<std::string> words = Text::split(tag.group(name, 1), ", ");
      // Decides whether this is a region tag at all. "(Rev 1)" has no known region word and is
      // passed over. In "(USA, Somewhere)" the word USA makes it a region tag, so Somewhere is
      // then counted as unknown. A tag made up entirely of unknown words cannot be told from other
      // tags here; it shows up through no_region instead.
      if (std::none_of(words.begin(), words.end(), [&](const std::string& w) { return regions.count(w) > 0; }))
        continue;
      has_region = true;
      for (const std::string& word : words) {
        if (!regions.count(word)) ++unknown_regions[word];
      }
    }
    if (!has_region) ++no_region;
    // The region pattern is built from the same data, so it must find a region in exactly the
    // names where the word lookup found one. A difference in either direction fails, with the name
    // as the message.
    EXPECT_EQ(has_region, c.regex->region_order_default->contains(name)) << name;
    // Splitting removes the " (" itself: "Title (Japan) (En,Fr)" gives "Title", "Japan)" and
    // "En,Fr)". The next line puts the opening bracket back so that the anchored pattern can be
    // used. The title part becomes "(Title", which has no closing bracket and therefore drops out.
    for (const std::string& tag : Text::split(name, " (")) {
      const std::string bracketed = "(" + tag;
      auto list = language_list.match(bracketed);
      if (!list) continue;
      bool all_known = true;
      // Both separators are made equal before the split, so "En+En+En,Fr,De" yields the five parts
      // En, En, En, Fr and De.
      for (const std::string& part : Text::split(Text::replace_all(list->group(bracketed, 1), "+", ","), ",")) {
        bool known = false;
        // Codes are patterns, so the part has to match one in full and a plain lookup would not
        // do. Once known is true, the short circuit keeps further patterns from being compiled for
        // this part.
        for (const auto& [language, code] : c.languages) known = known || Pattern(code).full_match(part);
        if (!known && part != "Ni" && part != "In") ++unknown_codes[part];  // disc-part words, not codes
        // The two exempt words are not reported, but they still count as not known here. A tag
        // that holds one of them therefore skips the check of the language pattern below, which
        // could not be expected to match it.
        all_known = all_known && known;
      }
      if (all_known) {
        // With all parts known, the compiled language pattern has to find the tag as well. This
        // ties the separators and the combination of codes in that pattern to what real names
        // contain, beyond the single codes checked above.
        EXPECT_TRUE(c.regex->languages->contains(bracketed)) << bracketed;
      }
    }
  }
  std::string report;
  for (const auto& [region, count] : unknown_regions)
    report += " region " + region + " (" + std::to_string(count) + ")";
  for (const auto& [code, count] : unknown_codes) report += " code " + code + " (" + std::to_string(count) + ")";
  // One check for both maps, with the collected words as its message, so a failure lists each
  // missing word and how often it occurs.
  EXPECT_TRUE(unknown_regions.empty() && unknown_codes.empty()) << report;
  // Nearly every real title carries a region tag that the program data knows.
  EXPECT_LT(no_region, names.size() / 1000) << no_region << " titles without a known region";
}

// Builds both titles of a pair with the same Config and requires equal group_name and short_name,
// and then that check_title_equivalence accepts them. The pairs may also differ in region,
// languages, version or revision, as Kien does with World against USA and Proto, so those must not
// enter the short name. Disc numbers, "(Beta)" and "(Diskmag)" stand on both sides of their pairs.
TEST_F(ProgramData, ReReleasesShareTheShortNameOfTheirOriginal) {
  struct Case {
    std::string copy;
    std::string original;
  };
  // Real names: a re-release, neutral edition or publisher label beside a copy of the same game.
  const std::vector<Case> cases = {
      {"Yu-Gi-Oh! - The Sacred Cards (USA) (Early Days Collection)", "Yu-Gi-Oh! - The Sacred Cards (USA)"},
      {"Yu-Gi-Oh! - Reshef of Destruction (Europe) (En,Fr,De,Es,It) (v1.1) (Early Days Collection)",
       "Yu-Gi-Oh! - Reshef of Destruction (Europe) (En,Fr,De,Es,It)"},
      {"Rugrats - Castle Capers (World) (Retro Rewind Collection)", "Rugrats - Castle Capers (USA, Europe)"},
      {"Kien (World) (Incube8 Games)", "Kien (USA) (Proto)"},
      {"Pocket Monsters - Ruby (Japan) (Pokemon Box)", "Pocket Monsters - Ruby (Japan) (Rev 1)"},
      {"Anguna - Warriors of Virtue (World) (Patreon)", "Anguna - Warriors of Virtue (World) (v0.95) (Itch.io)"},
      {"Simple 1500 Series Vol. 1 - The Mahjong (Japan) (Culture Publishers) (Rev 1)",
       "Simple 1500 Series Vol. 1 - The Mahjong (Japan)"},
      {"Doukyuusei Mahjong (Japan) (Best Wing 2800)", "Doukyuusei Mahjong (Japan)"},
      {"Fire Pro Wrestling G (Japan) (Spike Library)", "Fire Pro Wrestling G (Japan)"},
      {"Mortal Kombat Trilogy (Europe) (Midway Classics)", "Mortal Kombat Trilogy (USA) (Rev 1)"},
      {"DonPachi (Japan) (Cyclone's Best)", "DonPachi (Japan)"},
      {"Matsukata Hiroki no World Fishing (Japan) (BPS the Choice)", "Matsukata Hiroki no World Fishing (Japan)"},
      {"Simulation RPG Tkool (Japan) (Enterbrain Collection)", "Simulation RPG Tkool (Japan)"},
      {"Deep, The - Ushinawareta Shinkai (Japan) (Global Game Selection 2000)",
       "Deep, The - Ushinawareta Shinkai (Japan)"},
      {"Checkmate (Japan) (Renkaban)", "Checkmate (Europe)"},
      {"R4 - Ridge Racer Type 4 (Japan, Asia) (R4 + JogCon)", "R4 - Ridge Racer Type 4 (USA)"},
      {"GunBullet (Japan) (GunBullet + GunCon)", "GunBullet (Japan) (Rev 1)"},
      {"Time Crisis (Japan) (Time Crisis + GunCon)", "Time Crisis (Europe) (En,Fr,De)"},
      {"Tomoyasu Hotei - Stolen Song (Japan) (Disc 2) (VPick Included)",
       "Tomoyasu Hotei - Stolen Song (Japan) (Disc 2)"},
      {"Front Mission 2 (Japan) (Front Mission History)", "Front Mission 2 (Japan, Asia)"},
      {"Jet de Go! Let's Go by Airliner (Japan) (JAL Kinai Hanbai Gentei)", "Jet de Go! Let's Go by Airliner (Japan)"},
      {"Medal of Honor - Underground (Europe) (En,Fr,Es,It) (Zoo Digital)",
       "Medal of Honor - Underground (Europe) (En,Fr,Es,It) (Ubi Soft)"},
      {"Polly Pocket! - Super Splash Island (USA) (DSI)", "Polly Pocket! - Super Splash Island (USA) (Vivendi)"},
      {"Air Hockey (Brazil) (Mega Drive 4)", "Air Hockey (Brazil)"},
      {"Heli Rescue (Germany) (Golden Disk 2.92) (Diskmag)", "Heli Rescue (Germany) (Diskmag)"},
      {"Game Demos - Just for Fun! (World) (Kinect Rush Bundle)", "Game Demos - Just for Fun! (World)"},
      {"Shantae (World) (GBA Enhanced) (Switch)", "Shantae (World) (Switch)"},
      {"Super Mario 64 (Japan) (Rev 3) (Shindou Edition)", "Super Mario 64 (Japan)"},
      {"Dragon Ball Z - Guerreros de Leyenda (Spain) (Beta) (All Unlocked)",
       "Dragon Ball Z - Guerreros de Leyenda (Spain) (Beta)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copy);
    const DatNodePtr copy = title_test::title(*config_, c.copy);
    const DatNodePtr original = title_test::title(*config_, c.original);
    EXPECT_EQ(copy->group_name, original->group_name);
    EXPECT_EQ(copy->short_name, original->short_name);
    // Checked in addition to the names, because it compares the two title objects and can take
    // more into account than the strings tested above.
    EXPECT_TRUE(TitleTools::check_title_equivalence(*copy, *original));
  }
}

// The counterpart of ReReleasesShareTheShortNameOfTheirOriginal: it guards against rules that are
// too wide. "(Premium Box)" is a known edition tag, for example, but "(Premium Disc)" has to keep
// its title apart. In the last case the words stand in the name itself and not in brackets, so a
// rule for a digital edition must not reach them either.
TEST_F(ProgramData, TagsOfOtherContentKeepTheirTitlesApart) {
  struct Case {
    std::string name;
    std::string other;
  };
  // Real names: demos, discs, builds and magazine discs are not copies of the untagged title.
  const std::vector<Case> cases = {
      {"Anguna - Warriors of Virtue (World) (Demo 1)", "Anguna - Warriors of Virtue (World) (v0.95)"},
      {"F-Zero - GP Legend (USA) (Proto 1) (Netcard)", "F-Zero - GP Legend (USA)"},
      {"Tremblay Island (World) (En) (v1.1) (Kickstarter Edition)", "Tremblay Island (World) (En) (v1.1)"},
      {"Green Memories (World) (v1.5.0) (SRAM)", "Green Memories (World) (v1.5.0)"},
      {"CHEESYchords (World) (GBA Jam 2024)", "CHEESYchords (World)"},
      {"SD Gundam - GGeneration (Premium Disc) (Japan)", "SD Gundam - GGeneration (Japan)"},
      {"Gran Turismo (Japan) (Test Drive Disc)", "Gran Turismo (Japan)"},
      {"PlayStation Power (Spain) (GT Interactive)", "PlayStation Power (Spain)"},
      {"Pokemon - Rubin-Edition (Germany) (Debug Version)", "Pokemon - Rubin-Edition (Germany)"},
      {"Field of Nine - Digital Edition 2001 (Japan)", "Field of Nine (Japan)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the short names have to differ. Whether the two titles share a group_name is left open
    // here, unlike in the next test, which requires both to differ.
    EXPECT_NE(title_test::title(*config_, c.name)->short_name, title_test::title(*config_, c.other)->short_name);
  }
}

// Together with VersionLikeWordsOfOneProductMakeOneGame this fixes where the line runs between a
// number that belongs to a name and one that is a version. The spelling alone cannot decide it:
// "Custom Robo V2" must stay apart from "Custom Robo", while "Xploder V2" and "Xploder V4" must
// come together. A change to the rules for one side has to be run against both tables.
TEST_F(ProgramData, VersionLikeWordsOfAGamesOwnNameKeepItsTitlesApart) {
  struct Case {
    std::string form;
    std::string name;
    std::string other;  // the name without the word, or with another number
  };
  // Real names (scripts/version-word-classes.tsv, one row per line of class "name"): the word is
  // part of the game's name, so the titles are games of their own.
  const std::vector<Case> cases = {
      {"a demo series' disc, decimal", "Xbox Demo Disc Version 2.2 (USA)", "Xbox Demo Disc Version 2.3 (USA)"},
      {"a demo series' disc, whole number", "Interactive Multi-Game Demo Disc Version 12 (USA)",
       "Interactive Multi-Game Demo Disc Version 13 (USA)"},
      {"an experience disc", "Experience Disc Version 5.0, The (USA)", "Experience Disc Version 5.1, The (USA)"},
      {"an edition year", "Samba de Amigo Ver. 2000 (Japan)", "Samba de Amigo (Japan)"},
      {"a sequel's number", "NBA Street V3 (USA)", "NBA Street (USA)"},
      {"a sequel's number, another system", "Micro Machines V4 (USA)", "Micro Machines (USA)"},
      {"a model's number", "Volvo V40 - 1997 (Netherlands)", "Volvo V70 - 1997 (Netherlands)"},
      {"a sequel's number the names cannot tell from a version", "Custom Robo V2 (Japan)", "Custom Robo (Japan)"},
      {"a word ending in Version", "SubVersion 1.0 (Europe)", "Sub (Europe)"},
      {"a satellite program's broadcast", "Wario no Mori - Event Version 1 (Japan)",
       "Wario no Mori - Event Version 2 (Japan)"},
      {"a sequel written Version 2", "Pokemon - Black Version 2 (USA, Europe) (NDSi Enhanced)",
       "Pokemon - Black (USA, Europe) (NDSi Enhanced)"},
      {"a sequel written Version 3", "Initial D Version 3 (World)", "Initial D (World) (Rev A)"},
      {"a sequel written Ver. 2", "Phantasy Star Online Ver. 2 (USA) (En,Ja,Fr,De,Es)",
       "Phantasy Star Online (USA) (En,Ja,Fr,De,Es)"},
      {"a sequel written - Ver. 2", "Densetsu-juu no Ana - Monster Complete World Ver. 2 (Japan)",
       "Densetsu-juu no Ana - Monster Complete World (Japan)"},
      {"a release sold beside the first", "Mobile Suit Gundam - Version 2.0 (Japan)", "Mobile Suit Gundam (Japan)"},
      {"a release sold beside the first, Ver.", "Kidou Senshi Gundam - Ver. 1.5 (Japan)",
       "Kidou Senshi Gundam (Japan)"},
      {"a film disc of the game", "Philosoma Ver. 0 - Movie CD-ROM (Japan)", "Philosoma - Movie CD-ROM (Japan)"},
      {"a console's letter", "Digital Monster Ver. S - Digimon Tamers (Japan)",
       "Digital Monster - Digimon Tamers (Japan)"},
      {"a trailer series' disc", "Namco Transmission v2 (USA)", "Namco Transmission v3.1 (USA)"},
      {"a theme the names cannot tell",
       "Mobile Suit Gundam - Extreme Vs-force - Special Theme for Asia Version 1 (Asia) (Theme)",
       "Mobile Suit Gundam - Extreme Vs-force - Special Theme for Asia Version 2 (Asia) (Theme)"},
      {"a content pack the names cannot tell",
       "Shin Sangoku Musou - Multi Raid - Additional Content Version 9 (Asia) (DLC)",
       "Shin Sangoku Musou - Multi Raid - Additional Content (Asia) (DLC)"},
      {"a second game the names cannot tell from a revision", "Pokemon Gold Version 2 (Taiwan)",
       "Pokemon Gold (Taiwan) (En)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    const DatNodePtr title = title_test::title(*config_, c.name);
    const DatNodePtr other = title_test::title(*config_, c.other);
    // Both names must differ. With an equal group_name the two would still be gathered under one
    // name, and with an equal short_name they would count as copies of each other.
    EXPECT_NE(title->group_name, other->group_name);
    EXPECT_NE(title->short_name, other->short_name);
  }
}

// The opposite side of the previous test. The rows with a name's own word show that the two kinds
// can meet in one title: in "NBA Street V3 (USA) (v1.1)" the V3 stays in the name, since NBA
// Street V3 is a game of its own, while the tag v1.1 drops out, so the title equals the one
// without it.
TEST_F(ProgramData, VersionLikeWordsOfOneProductMakeOneGame) {
  struct Case {
    std::string form;
    std::string name;
    std::string other;
  };
  // Real names (class "version", and a title of class "name" with a tag of its own): one game.
  const std::vector<Case> cases = {
      {"a version and level", "JRA PAT for Dreamcast V40 L10 (Japan)", "JRA PAT for Dreamcast V50 L10 (Japan)"},
      {"Version and a decimal", "DVD Player Version 2.10 (USA) (En,Fr,De,Es,It,Nl,Pt)",
       "DVD Player Version 2.14 (USA)"},
      {"Versao", "Dreamkey Versao 2.0 (Portugal)", "Dreamkey (Portugal)"},
      {"Ver.", "Choro Q Ver. 1.02 (Japan)", "Choro Q (Japan)"},
      {"- Version and a decimal", "Disk Hacker - Version 1.0 (Japan)", "Disk Hacker - Version 1.3 (Japan)"},
      {"Version and a whole number", "Code Breaker Version 2 (USA)", "Code Breaker (USA) (v9.3)"},
      {"v and a decimal", "Family BASIC v2.1 (Japan)", "Family BASIC (Japan)"},
      {"a name's word, with a revision", "Xbox Demo Disc Version 4.2 (USA) (Rev 1)",
       "Xbox Demo Disc Version 4.2 (USA)"},
      {"a name's word, with a version tag", "NBA Street V3 (USA) (v1.1)", "NBA Street V3 (USA)"},
      {"a cheat disc's version written V, beside its Version form",
       "GameShark 2 V2 - Video Game Enhancer (USA) (En,Fr,Es,Pt) (v2.22)",
       "GameShark 2 - Video Game Enhancer - Version 2 (USA)"},
      {"a cheat disc's version written V, beside its version tags", "Action Replay 2 V2 (USA) (Disc 1) (v2.01)",
       "Action Replay 2 (USA) (Disc 1) (v2.33)"},
      {"a cheat disc's versions written V", "Xploder V2 (Europe) (En,De,Es,It)",
       "Xploder V4 (Europe) (En,Fr,De,Es,It) (v4.2)"},
      {"a program's version written V, after its versions v2.0 and v2.1", "Family BASIC V3 (Japan)",
       "Family BASIC v2.1 (Japan)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    const DatNodePtr title = title_test::title(*config_, c.name);
    const DatNodePtr other = title_test::title(*config_, c.other);
    EXPECT_EQ(title->group_name, other->group_name);
    EXPECT_EQ(title->short_name, other->short_name);
  }
}

// Uses the Config without user settings, so the result depends on the program data alone. A
// language tag replaces what the region implies and is not added to it: "(World) (Ja)" gives Ja
// without En. Two regions that imply the same language give it once, as "(USA, Europe)" shows.
TEST_F(ProgramData, UntaggedTitlesTakeTheLanguageTheirRegionImplies) {
  struct Case {
    std::string name;
    std::vector<std::string> languages;
  };
  // In real names an untagged World or Europe release is in English; Asia, Scandinavia and
  // Unknown releases come in several languages and imply none.
  const std::vector<Case> cases = {
      {"Title (Europe)", {"En"}},
      {"Title (World)", {"En"}},
      {"Title (Europe, Australia)", {"En"}},
      {"Title (USA, Europe)", {"En"}},
      {"Title (Europe) (Fr,De)", {"De", "Fr"}},
      {"Title (World) (Ja)", {"Ja"}},
      {"Title (Japan)", {"Ja"}},
      {"Title (Asia)", {}},
      {"Title (Scandinavia)", {}},
      {"Title (Unknown)", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The vectors are compared element by element, so order counts. "(Fr,De)" is expected as De,
    // Fr: the languages come back sorted and not in the order of the tag.
    EXPECT_EQ(title_test::title(*config_, c.name)->languages, c.languages);
  }
}

// Puts whole groups through the choice and checks the single parent that comes out, under the
// region order of this fixture. Several steps show in the table. Kien's World release beats its
// USA prototype although USA comes first in the order, so a finished release outranks the region.
// Super Mario 64 goes to the USA copy when there is one, and to the Shindou revision when only
// Japanese copies are left.
TEST_F(ProgramDataSelection, ChoosesTheOriginalOfARealGroup) {
  struct Case {
    std::vector<std::string> group;
    std::string parent;
  };
  const std::vector<Case> cases = {
      // A modern re-release no longer wins the top-language step over an untagged original.
      {{"Title (Europe)", "Title (USA, Europe) (Switch Online)"}, "Title (Europe)"},
      {{"Title (World)", "Title (Japan) (En)"}, "Title (World)"},
      {{"Actua Tennis (Europe)", "Actua Tennis (Europe) (Fr,De)"}, "Actua Tennis (Europe)"},
      {{"Bloody Roar - Hyper Beast Duel (Europe)", "Bloody Roar - Hyper Beast Duel (Japan, Asia) (En,Ja)"},
       "Bloody Roar - Hyper Beast Duel (Europe)"},
      // Re-releases and their originals make one parent.
      {{"Yu-Gi-Oh! - Reshef of Destruction (USA)", "Yu-Gi-Oh! - Reshef of Destruction (USA) (Early Days Collection)",
        "Yu-Gi-Oh! - Reshef of Destruction (Europe) (En,Fr,De,Es,It)",
        "Yu-Gi-Oh! - Reshef of Destruction (Europe) (En,Fr,De,Es,It) (Early Days Collection)",
        "Yu-Gi-Oh! - Reshef of Destruction (Europe) (En,Fr,De,Es,It) (v1.1) (Early Days Collection)"},
       "Yu-Gi-Oh! - Reshef of Destruction (USA)"},
      {{"Kien (USA) (Proto)", "Kien (World) (Incube8 Games)"}, "Kien (World) (Incube8 Games)"},
      {{"Medal of Honor - Underground (Europe) (En,Fr,Es,It) (Ubi Soft)",
        "Medal of Honor - Underground (Europe) (En,Fr,Es,It) (Zoo Digital)", "Medal of Honor - Underground (USA)"},
       "Medal of Honor - Underground (USA)"},
      {{"Area 51 (Europe) (En,Fr,De,Es)", "Area 51 (Europe) (En,Fr,De,Es) (Midway Classics)", "Area 51 (USA)"},
       "Area 51 (USA)"},
      // The revision for the rumble accessory joins its game and wins in its region; a build with
      // everything unlocked loses to the standard one.
      {{"Super Mario 64 (Japan)", "Super Mario 64 (Japan) (Rev 3) (Shindou Edition)", "Super Mario 64 (USA)"},
       "Super Mario 64 (USA)"},
      {{"Super Mario 64 (Japan)", "Super Mario 64 (Japan) (Rev 3) (Shindou Edition)"},
       "Super Mario 64 (Japan) (Rev 3) (Shindou Edition)"},
      {{"Dragon Ball Z - Densetsu no Chou Senshi-tachi (Japan) (Beta) (All Unlocked)",
        "Dragon Ball Z - Densetsu no Chou Senshi-tachi (Japan) (Beta)"},
       "Dragon Ball Z - Densetsu no Chou Senshi-tachi (Japan) (Beta)"},
      // A collector's edition is an edition with more where it is sold as one (the Disk System's
      // copies from a disc collection that carry the name are copies).
      {{"Call of Duty 2 - Big Red One (World)", "Call of Duty 2 - Big Red One (World) (Collector's Edition)"},
       "Call of Duty 2 - Big Red One (World) (Collector's Edition)"},
      {{"Beyblade - Metal Masters (USA) (En,Fr,Es)", "Beyblade - Metal Masters (USA) (En,Fr,Es) (Collector's Edition)"},
       "Beyblade - Metal Masters (USA) (En,Fr,Es) (Collector's Edition)"},
      // A bundle, boxed-set or limited sales copy of the same disc loses to the plain retail copy.
      {{"Jet de Go! Let's Go by Airliner (Japan) (JAL Kinai Hanbai Gentei)", "Jet de Go! Let's Go by Airliner (Japan)"},
       "Jet de Go! Let's Go by Airliner (Japan)"},
      {{"Front Mission 1st (Japan)", "Front Mission 1st (Japan) (Front Mission History)"}, "Front Mission 1st (Japan)"},
      {{"Time Crisis (Japan) (Time Crisis + GunCon)", "Time Crisis (Japan)"}, "Time Crisis (Japan)"},
      {{"Tomoyasu Hotei - Stolen Song (Japan) (Disc 1)",
        "Tomoyasu Hotei - Stolen Song (Japan) (Disc 1) (VPick Included)"},
       "Tomoyasu Hotei - Stolen Song (Japan) (Disc 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parent);
    // The parent serves as the trace for the case and as the expected value. It must be one of the
    // names in c.group, spelled with the same tags.
    expect_parent(choose_in_group(*config_, c.group), c.parent);
  }
}

// Each row has to end as one game with one parent, which takes two things: the tagged copy must
// join the group, and the right title must win in it. The winner is often the untagged original,
// even against a later version, as with Bobl v1.1 beside v1.2 from a store. It is not so in all
// rows: copies from a budget line win over their plain twin.
TEST_F(ProgramDataSelection, ACopyThatOnlySaysWhereItCameFromJoinsItsGame) {
  struct Case {
    std::string family;
    std::vector<std::string> group;
    std::string parent;  // every other title of the group is its clone
  };
  // Real names: an original beside copies whose tags say only where they came from, one row
  // per tag family and matching form.
  const std::vector<Case> cases = {
      {"collection",
       {"Sonic The Hedgehog (USA, Europe)", "Sonic The Hedgehog (USA, Europe) (Sonic Classic Collection)",
        "Sonic The Hedgehog (World) (Sonic Mega Collection)"},
       "Sonic The Hedgehog (USA, Europe)"},
      {"collection with a subtitle",
       {"Kirby Super Star (USA)", "Kirby Super Star (USA) (Kirby's Dream Collection - Special Edition)"},
       "Kirby Super Star (USA)"},
      {"collection named after a series",
       {"Mega Man X (USA) (Rev 1)", "Mega Man X (USA) (Mega Man X Collection)"},
       "Mega Man X (USA) (Rev 1)"},
      {"anthology",
       {"Shadowgate (USA)", "Shadowgate (World) (8-bit Adventure Anthology - Volume I)"},
       "Shadowgate (USA)"},
      {"compilation",
       {"Sonic The Hedgehog 2 (World) (Rev A)",
        "Sonic The Hedgehog 2 (World) (Rev B) (Sonic Compilation ~ Sonic Classics)"},
       "Sonic The Hedgehog 2 (World) (Rev A)"},
      {"compilation of a computer",
       {"Another World (Europe)", "Another World (Europe) (Compilation - The Delphine Collection)"},
       "Another World (Europe)"},
      {"virtual console",
       {"Final Fantasy (USA)", "Final Fantasy (Japan) (Rev 1) (Wii and Wii U Virtual Console)"},
       "Final Fantasy (USA)"},
      {"virtual console in a comma list",
       {"Tecmo Bowl (USA)", "Tecmo Bowl (World) (Rev 1) (Virtual Console, Classic Mini, Switch Online)"},
       "Tecmo Bowl (USA)"},
      {"mini console",
       {"Alisia Dragoon (USA)", "Alisia Dragoon (Japan) (Mega Drive Mini, Genesis Mini)"},
       "Alisia Dragoon (USA)"},
      {"digital store, either letter case",
       {"Bobl (World) (v1.1)", "Bobl (World) (v1.2) (itch.io)"},
       "Bobl (World) (v1.1)"},
      {"digital store, capital",
       {"Anguna - Warriors of Virtue (World) (v0.95)", "Anguna - Warriors of Virtue (World) (v0.96) (Itch.io)"},
       "Anguna - Warriors of Virtue (World) (v0.95)"},
      {"comma list of stores",
       {"Zero Tolerance (USA, Europe)", "Zero Tolerance (World) (Evercade, GOG)"},
       "Zero Tolerance (USA, Europe)"},
      {"comma list of ports", {"Ultracore (USA)", "Ultracore (USA, Europe) (Switch, PS Vita)"}, "Ultracore (USA)"},
      {"another console's program",
       {"Super Punch-Out!! (USA)", "Super Punch-Out!! (World) (GameCube)"},
       "Super Punch-Out!! (USA)"},
      {"a card reader's port", {"Balloon Fight (USA)", "Balloon Fight (USA) (e-Reader)"}, "Balloon Fight (USA)"},
      {"re-release publisher", {"Mega Man 2 (USA)", "Mega Man 2 (USA) (iam8bit)"}, "Mega Man 2 (USA)"},
      {"console service",
       {"Alex Kidd in the Enchanted Castle (USA)", "Alex Kidd in the Enchanted Castle (USA) (Sega Channel)"},
       "Alex Kidd in the Enchanted Castle (USA)"},
      {"budget line in another region",
       {"Grand Theft Auto - San Andreas (USA) (v3.00) (Rev 1)",
        "Grand Theft Auto - San Andreas (Japan) (Rockstar Classics)"},
       "Grand Theft Auto - San Andreas (USA) (v3.00) (Rev 1)"},
      {"budget line named like a collection",
       {"King of Fighters 2002, The (Japan)", "King of Fighters 2002, The (Japan) (SNK Best Collection)"},
       "King of Fighters 2002, The (Japan) (SNK Best Collection)"},
      {"console service of hotels and aircraft",
       {"Noughts & Crosses (USA) (Possible Proto)",
        "Noughts & Crosses (USA) (Possible Proto) (Nintendo Gateway System)"},
       "Noughts & Crosses (USA) (Possible Proto)"},
      {"a shop's download kiosk",
       {"Bakugan - Battle Brawlers (USA) (Demo)", "Bakugan - Battle Brawlers (USA) (Demo) (DS Download Station)"},
       "Bakugan - Battle Brawlers (USA) (Demo)"},
      {"digital store, with no twin in the names",
       {"Pipeline Daisakusen (Japan) (En)", "Pipeline Daisakusen (Japan) (En) (Project EGG)"},
       "Pipeline Daisakusen (Japan) (En)"},
      {"mini console alone",
       {"Excitebike (Japan, USA) (En)", "Excitebike (Japan, USA) (En) (Classic Mini)"},
       "Excitebike (Japan, USA) (En)"},
      {"compilation with its own name", {"Shinobi (Europe)", "Shinobi (Europe) (Fists of Fury)"}, "Shinobi (Europe)"},
      {"re-release publisher, with no twin in the names",
       {"Nightmare Busters (World)", "Nightmare Busters (World) (Super Fighter Team)"},
       "Nightmare Busters (World)"},
      {"another console's program, in either letter case",
       {"Armor Battle (USA, Europe) (Fast Tanks)",
        "Armor Battle (USA, Europe) (Fast Tanks) (Intellivision Lives!) (Gamecube)"},
       "Armor Battle (USA, Europe) (Fast Tanks)"},
      {"budget line named like an edition",
       {"Sound Qube (Japan)", "Sound Qube (Japan) (Best of the Best)"},
       "Sound Qube (Japan) (Best of the Best)"},
      {"made in another region",
       {"Virtua Fighter (USA)", "Virtua Fighter (Europe) (Made in EU)"},
       "Virtua Fighter (USA)"},
      {"made in, decided by the Made-in tie-break",
       {"Bootleg Sampler (Europe) (Made in USA)", "Bootleg Sampler (Europe) (Made in EU, Made in Japan)"},
       "Bootleg Sampler (Europe) (Made in EU, Made in Japan)"},
      {"console service of hotels", {"Mario Kart 64 (USA)", "Mario Kart 64 (USA) (LodgeNet)"}, "Mario Kart 64 (USA)"},
      {"a later disc collection's copy, named like an edition",
       {"Link no Bouken - The Legend of Zelda 2 (Japan)", "Link no Bouken - The Legend of Zelda 2 (Japan) (Rev 1)",
        "Link no Bouken - The Legend of Zelda 2 (Japan) (Rev 1) (Collector's Edition)"},
       "Link no Bouken - The Legend of Zelda 2 (Japan) (Rev 1)"},
      {"a later disc collection's copy, named like an edition, beside the original alone",
       {"Zelda no Densetsu - The Hyrule Fantasy (Japan)",
        "Zelda no Densetsu - The Hyrule Fantasy (Japan) (Collector's Edition)"},
       "Zelda no Densetsu - The Hyrule Fantasy (Japan)"},
      {"a shop's kiosk that writes games onto disks",
       {"Akumajou Dracula (Japan)", "Akumajou Dracula (Japan) (Rev 2) (Disk Writer)"},
       "Akumajou Dracula (Japan)"},
      {"console with games built in, of another system",
       {"World Soccer (World)", "World Soccer (Brazil) (Master System Evolution)"},
       "World Soccer (World)"},
      {"a handheld's 3D re-release line",
       {"Maze Walker (Japan) (En)", "Maze Walker (Japan) (En) (Sega 3D Classics)"},
       "Maze Walker (Japan) (En)"},
      {"a handheld's 3D re-release collection",
       {"OutRun 3-D (Japan) (En)", "OutRun 3-D (Japan) (En) (Sega 3D Fukkoku Akaibusu)"},
       "OutRun 3-D (Japan) (En)"},
      {"a later re-release collection",
       {"Find a Way to My Heart (World)", "Find a Way to My Heart (World) (Atari Lynx 30th Birthday)"},
       "Find a Way to My Heart (World)"},
      {"a handheld with games built in",
       {"Super Mario Bros. 2 (Japan) (En)", "Super Mario Bros. 2 (Japan) (En) (Game & Watch - Super Mario Bros.)"},
       "Super Mario Bros. 2 (Japan) (En)"},
      {"mini console of another maker",
       {"Fantasy Zone (Japan) (En)", "Fantasy Zone (Japan) (En) (PC Engine Mini)"},
       "Fantasy Zone (Japan) (En)"},
      {"video: 60 Hz in lower case, read as PAL 60Hz (beside it the untagged twin stands for no standard)",
       {"Angry Video Game Nerd K.O. Boxing (World)", "Angry Video Game Nerd K.O. Boxing (World) (PAL 60hz)"},
       "Angry Video Game Nerd K.O. Boxing (World) (PAL 60hz)"},
      {"video: untagged beside its PAL twin",
       {"Sure Instinct (World) (v1.0.2)", "Sure Instinct (World) (v1.0.2) (PAL)"},
       "Sure Instinct (World) (v1.0.2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    expect_parent(choose_in_group(*config_, c.group), c.parent);
  }
}

// The reverse of the test before it. The names of a row go into one group, so it is choose_1g1r
// that has to keep them apart, and every title must come out without a parent. A shared re-release
// tag is no reason to join: both Castlevania titles are from the Virtual Console, yet NES and SNES
// separate them. Fantasy Zone is kept apart by "(FM Music)", since "(Sega 3D Classics)" alone
// would join its original.
TEST_F(ProgramDataSelection, BuildsOfTheirOwnStayGamesOfTheirOwn) {
  // Real names: tags that say the copy is a different build keep it a parent of its own.
  const std::vector<std::vector<std::string>> groups = {
      {"CHEESYchords (World) (v1.1)", "CHEESYchords (World) (GBA Jam 2024)"},
      {"Little Tales of Alexandria, The (World) (MBC3) (SGB Enhanced)",
       "Little Tales of Alexandria, The (World) (MBC3) (SGB Enhanced) (Batteryless)"},
      {"Play-Pre Vol. 5 (Japan) (Disc 2)", "Play-Pre Vol. 5 (Japan) (Disc 2) (CM Collection)"},
      {"Pac-Man (USA) (Namco)", "Pac-Man (USA) (Rev 1) (Tengen)"},
      {"Summer Games (USA)", "Summer Games (USA) (b-highscores)"},
      {"Game (World) (Demo 1)", "Game (World) (Kiosk, GameCube)"},
      {"Castlevania (USA) (NES) (Virtual Console)", "Castlevania (USA) (SNES) (Virtual Console)"},
      {"Golf - Japan Course (Japan) (DV 2)", "Golf - Japan Course (Japan) (Prize Card)"},
      {"Pact, The (World)", "Pact, The (World) (GB Showdown)"},
      {"Peg Solitaire (World) (v1.2) (256k)", "Peg Solitaire (World) (v1.2) (512k)"},
      {"Amoeba Jump (World) (v1.3)", "Amoeba Jump (World) (Retron 77 Version)"},
      {"Sky Jaguar (Korea) (En) (HiCom)", "Sky Jaguar (Korea) (En) (Samsung)"},
      {"Fantasy Zone (World) (Rev 1)", "Fantasy Zone (World) (Sega 3D Classics) (FM Music)"},
  };
  for (const std::vector<std::string>& names : groups) {
    SCOPED_TRACE(names.back());
    // An empty cloneof is the mark of a parent, so asking it of all members means that no two of
    // them were merged. expect_parent cannot be used here, as it allows for one parent per group.
    for (const DatNodePtr& member : choose_in_group(*config_, names))
      EXPECT_EQ(member->cloneof, "") << member->full_name;
  }
}

// The titles of a row share their region, so the region order cannot settle the choice and the
// version does. Numbers are compared from the left: V50 L10 beats V40 L12 although its level is
// lower. The spellings have to be comparable with each other, as in the GameShark row, where a tag
// v2.00, a V2 with the tag v2.22, Version 3 and Version 4 end with Version 4 as the parent.
TEST_F(ProgramDataSelection, TheNewestVersionOfAProductWins) {
  struct Case {
    std::string form;
    std::vector<std::string> group;
    std::string parent;
  };
  // Real names of class "version": the version tie-break keeps the newest.
  const std::vector<Case> cases = {
      {"a version and level",
       {"JRA PAT for Dreamcast V40 L10 (Japan)", "JRA PAT for Dreamcast V40 L12 (Japan)",
        "JRA PAT for Dreamcast V50 L10 (Japan)"},
       "JRA PAT for Dreamcast V50 L10 (Japan)"},
      {"Version and a decimal",
       {"DVD Player Version 2.10 (USA) (En,Fr,De,Es,It,Nl,Pt)", "DVD Player Version 2.14 (USA)"},
       "DVD Player Version 2.14 (USA)"},
      {"v and a decimal", {"Family BASIC v2.0 (Japan)", "Family BASIC v2.1 (Japan)"}, "Family BASIC v2.1 (Japan)"},
      {"a program's versions written v and V",
       {"Family BASIC (Japan)", "Family BASIC v2.0 (Japan)", "Family BASIC v2.1 (Japan)", "Family BASIC V3 (Japan)"},
       "Family BASIC V3 (Japan)"},
      {"a cheat disc's versions in three spellings",
       {"GameShark 2 - Video Game Enhancer (USA) (En,Fr,Es,Pt) (v2.00)",
        "GameShark 2 V2 - Video Game Enhancer (USA) (En,Fr,Es,Pt) (v2.22)",
        "GameShark 2 - Video Game Enhancer - Version 3 (USA)", "GameShark 2 - Video Game Enhancer - Version 4 (USA)"},
       "GameShark 2 - Video Game Enhancer - Version 4 (USA)"},
      {"a cheat disc's version written V beside a later tagged one",
       {"Action Replay 2 V2 (USA) (Disc 1) (v2.01)", "Action Replay 2 (USA) (En,Fr,Es,Pt) (Disc 1) (v2.35)"},
       "Action Replay 2 (USA) (En,Fr,Es,Pt) (Disc 1) (v2.35)"},
      {"a cheat disc's versions written V",
       {"Xploder V2 (Europe) (En,De,Es,It)", "Xploder V4 (Europe) (En,Fr,De,Es,It) (v4.2)"},
       "Xploder V4 (Europe) (En,Fr,De,Es,It) (v4.2)"},
      {"a name's word, with a revision",
       {"Xbox Demo Disc Version 4.2 (USA)", "Xbox Demo Disc Version 4.2 (USA) (Rev 1)"},
       "Xbox Demo Disc Version 4.2 (USA) (Rev 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    expect_parent(choose_in_group(*config_, c.group), c.parent);
  }
}

// In every row the expected parent stands last, so a choice that simply kept the first name given
// would fail them all. Apart from the last row the region is the same throughout, which leaves the
// label as the difference. In the last row the labelled Iron Man 2 wins because its region, USA,
// comes before Europe in the user's order: the label is weighed after the region.
TEST_F(ProgramDataSelection, ThePlainReleaseBeatsItsLabelledEdition) {
  struct Case {
    std::string label;
    std::vector<std::string> group;
    std::string parent;
  };
  // Real names, one row per kind of label (scripts/edition-classes.tsv, class "label"): the
  // plain release is the parent, whichever comes first.
  const std::vector<Case> cases = {
      {"first print",
       {"Espgaluda II Black Label (Japan) (Shokai Genteiban)", "Espgaluda II Black Label (Japan)"},
       "Espgaluda II Black Label (Japan)"},
      {"first print and limited edition",
       {"Gensou Suikoden IV (Japan) (Genteiban)", "Gensou Suikoden IV (Japan) (Shokai Seisanban)",
        "Gensou Suikoden IV (Japan)"},
       "Gensou Suikoden IV (Japan)"},
      {"limited edition, with a version tag",
       {"Battlefield - Bad Company 2 (Europe) (v1) (Limited Edition)", "Battlefield - Bad Company 2 (Europe) (v1)"},
       "Battlefield - Bad Company 2 (Europe) (v1)"},
      {"premium box",
       {"Angelique Etoile (Japan) (Premium Box)", "Angelique Etoile (Japan)"},
       "Angelique Etoile (Japan)"},
      {"a pack",
       {"Canvas 2 - Nijiiro no Sketch (Japan) (DX Pack)", "Canvas 2 - Nijiiro no Sketch (Japan)"},
       "Canvas 2 - Nijiiro no Sketch (Japan)"},
      {"sold with a controller",
       {"Nights into Dreams... (USA) (with 3D Control Pad)", "Nights into Dreams... (USA)"},
       "Nights into Dreams... (USA)"},
      {"a controller set", {"Petit Copter (Japan) (Controller Set)", "Petit Copter (Japan)"}, "Petit Copter (Japan)"},
      {"a drum set",
       {"Taiko no Tatsujin - Appare Sandaime (Japan) (Tatacon Doukon Set)",
        "Taiko no Tatsujin - Appare Sandaime (Japan)"},
       "Taiko no Tatsujin - Appare Sandaime (Japan)"},
      {"a retailer's edition",
       {"Marvel Super Hero Squad (USA) (En,Fr,Es) (Walmart Edition)", "Marvel Super Hero Squad (USA) (En,Fr,Es)"},
       "Marvel Super Hero Squad (USA) (En,Fr,Es)"},
      {"a retailer's copy", {"Family Games (USA) (Toys R Us)", "Family Games (USA)"}, "Family Games (USA)"},
      {"the shareholders' copy, beside a premium package",
       {"Metal Gear Solid 3 - Snake Eater (Japan) (Kabunushi Goyuutai-ban)",
        "Metal Gear Solid 3 - Snake Eater (Japan) (Premium Package)", "Metal Gear Solid 3 - Snake Eater (Japan)"},
       "Metal Gear Solid 3 - Snake Eater (Japan)"},
      {"a day one edition",
       {"Dragon Quest Builders (USA) (Day One Edition)", "Dragon Quest Builders (USA)"},
       "Dragon Quest Builders (USA)"},
      // The user's order still comes first: a labelled copy of the first region beats a plain one
      // of a later region.
      {"a label in the first region",
       {"Iron Man 2 (Europe) (En,Fr,De,Es,It)", "Iron Man 2 (USA) (En,Fr,Es) (Walmart)"},
       "Iron Man 2 (USA) (En,Fr,Es) (Walmart)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    expect_parent(choose_in_group(*config_, c.group), c.parent);
  }
}

// Runs the same three names twice and changes nothing but the oldest option between the runs, so a
// different parent can only come from that option. The first print is listed first and is the
// parent in neither run.
TEST_F(ProgramDataSelection, ABudgetLineStillBeatsTheLabelledEditionUnlessTheOldestIsWanted) {
  // Real names: the budget line wins as before; with --oldest the plain release does, and the
  // first print never.
  const std::vector<std::string> group = {"Kenka Banchou (Japan) (Shokai Seisanban)",
                                          "Kenka Banchou (Japan) (PlayStation 2 the Best)", "Kenka Banchou (Japan)"};
  expect_parent(choose_in_group(*config_, group), "Kenka Banchou (Japan) (PlayStation 2 the Best)");
  // The option is set on a copy. config_ is shared by the suite, and a flag left on in it would
  // change the parents that other tests expect, depending on the order they run in.
  Config oldest = *config_;
  oldest.user_input.oldest = true;
  // choose_in_group builds the titles anew from the names, so the cloneof values of the first run
  // play no part in this one.
  expect_parent(choose_in_group(oldest, group), "Kenka Banchou (Japan)");
}
