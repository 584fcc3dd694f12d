// The system settings import: values of settings sections, the system fields of the settings
// record, and the run options that overriding sections change.

#include "modules/config/system_settings.hpp"
#include "modules/base/file_io.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "clone_lists/clone_list_test_support.hpp"
#include "modules/base/console.hpp"
#include "modules/config/read_write_config.hpp"
#include "modules/input.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using namespace test_support;
using clone_list_test::flat;

namespace {

// Both constants serve as input to the functions under test and as expected content of imported
// lists. They match an entry line "- override: true" or "- override: false" as the importer stores
// it, so comparing whole lists also checks where the marker ends up.
const SettingsEntry MARKER_TRUE = SettingsEntry::map("override", "true");
const SettingsEntry MARKER_FALSE = SettingsEntry::map("override", "false");

SettingsEntry text(const std::string& value) { return SettingsEntry::text(value); }

// The sections of a system settings file in the written order; each maps to its entry lines.
const std::vector<std::string> SECTIONS = {
    "paths",   "language order", "region order", "localization order",    "video order", "list prefix", "list suffix",
    "exclude", "include",        "filters",      "exclusions and options"};

// A section without a body is still written as a bare key, so the file holds the full set of
// eleven sections whatever a test supplies. Bodies go in unchanged and need their own final line
// break. The loop runs over SECTIONS, so a misspelled section name in bodies is dropped without an
// error and the test would run on an empty section.
std::string system_file(const std::map<std::string, std::string>& bodies) {
  std::string out = "---\nconfig version: 2.4.0\n";
  for (const std::string& section : SECTIONS) {
    out += section + ":\n";
    auto body = bodies.find(section);
    if (body != bodies.end()) out += body->second;
  }
  return out;
}

// GoogleTest builds a new fixture for each test, but within one test the same config goes through
// repeated imports. Options set by one import are therefore still there for the next; table tests
// either reset them or count on them.
class SystemSettingsTest : public testing::Test {
 protected:
  // The maps are small but chosen for their edge cases: Europe has no languages, USA and UK share
  // "En", and the Chinese code is a pattern with optional suffixes. The user's regions USA,
  // Europe, Japan thus lead to the languages En, Ja, which several expectations below rely on.
  void SetUp() override {
    config.system_settings_path = (dir / "systems").string();
    fs::create_directories(dir / "systems");
    config.languages = {{"English", "En"}, {"French", "Fr"}, {"Japanese", "Ja"}, {"Chinese", "Zh(?:-Hans|-Hant)?"}};
    config.languages_filter = {{"USA", {"En"}}, {"UK", {"En"}},    {"United Kingdom", {"En"}},
                               {"Europe", {}},  {"Japan", {"Ja"}}, {"China", {"Zh(?:-Hans|-Hant)?"}}};
    config.region_order_user = {"USA", "Europe", "Japan"};
  }

  // Repeated calls use the same file name by default, so the later text replaces the earlier one
  // before it is imported. Tests that need no file, or a malformed one, call
  // import_system_settings directly.
  void import(const std::map<std::string, std::string>& bodies, const std::string& name = "Acme - Skybox") {
    write_file(dir / "systems" / (name + ".yaml"), system_file(bodies));
    import_system_settings(config, name);
  }

  TempDir dir;
  Config config;
};

}  // namespace

TEST(SystemSettingsValues, GetConfigValueByKindOfValue) {
  // The expected folder is computed because it depends on where the tests are started.
  const std::string cwd = absolute_path("");
  // The plain text "clone list" comes first to show that a text entry isn't taken for a map entry
  // with that key. The key then appears twice as a map, and the first value wins.
  const SettingsEntries section = {text("clone list"),
                                   SettingsEntry::map("clone list", "lists/a.json"),
                                   SettingsEntry::map("clone list", "lists/b.json"),
                                   SettingsEntry::map("metadata file", ""),
                                   SettingsEntry::map("output", cwd),
                                   SettingsEntry::map("gui width", "0"),
                                   SettingsEntry::map("compilations", "k")};
  struct Case {
    std::string key;
    std::string default_value;
    bool is_path;
    std::string value;
  };
  // An empty result doesn't mean the entry is missing. "gui width" is present with 0, equal to its
  // default, and reads as empty, while the absent "gui height" reads as 0. For paths the
  // comparison is made after the default is resolved: "." becomes the working folder, which is
  // what "output" holds.
  const std::vector<Case> cases = {
      {"clone list", ".", true, "lists/a.json"},  // the first map entry with the key
      {"metadata file", ".", true, ""},
      {"output", ".", true, ""},        // equal to the resolved default
      {"mia file", ".", true, cwd},     // missing: the resolved default
      {"mia file", "", true, ""},       // missing with an empty default
      {"gui width", "0", false, ""},    // equal to the default
      {"gui height", "0", false, "0"},  // missing: the default as given
      {"compilations", "", false, "k"},
      {"trace", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " / " + c.default_value);
    EXPECT_EQ(get_config_value(section, c.key, c.default_value, c.is_path), c.value);
  }
}

TEST(SystemSettingsValues, MarkersCountOnlyWithTheTextTrue) {
  // The second argument picks the marker's key and is "override" when left out. A section with two
  // markers, such as exclusions and options, can so be asked about each one separately.
  EXPECT_TRUE(has_override_marker({text("USA"), MARKER_TRUE}));
  EXPECT_FALSE(has_override_marker({MARKER_FALSE, text("true")}));
  EXPECT_FALSE(has_override_marker({SettingsEntry::map("override", "True")}));
  EXPECT_FALSE(has_override_marker({SettingsEntry::map("override", "yes")}));
  EXPECT_TRUE(has_override_marker({SettingsEntry::map("override options", "true")}, OVERRIDE_OPTIONS_KEY));
  EXPECT_FALSE(has_override_marker({MARKER_TRUE}, OVERRIDE_OPTIONS_KEY));
  // Map entries are dropped wherever they stand, and the remaining texts keep their written order.
  EXPECT_EQ(entry_texts({MARKER_TRUE, text("Japan"), SettingsEntry::map("x", "y"), text("USA")}),
            (std::vector<std::string>{"Japan", "USA"}));
}

TEST(SystemSettingsValues, SystemListStandsInOnlyWithTheMarkerTrue) {
  struct Case {
    std::string name;
    SettingsEntries system_list;
    bool counts;      // the system list stands in for the user's
    bool turned_off;  // it holds the marker "false"
    std::vector<std::string> plain_entries;
  };
  // The two flags are independent, as the last row shows: with both markers present, the list
  // counts as turned off and still stands in for the user's. The marker's position doesn't matter,
  // and a marked list without names gives an empty order instead of falling back to the user's.
  const std::vector<Case> cases = {
      {"empty system list", {}, false, false, {}},
      {"no marker", {text("Japan"), text("USA")}, false, false, {"Japan", "USA"}},
      {"marker true", {MARKER_TRUE, text("Ja"), text("En")}, true, false, {"Ja", "En"}},
      {"marker true after the entries", {text("Japan"), MARKER_TRUE}, true, false, {"Japan"}},
      {"marker true and nothing else", {MARKER_TRUE}, true, false, {}},
      {"marker false", {MARKER_FALSE, text("Ja")}, false, true, {"Ja"}},
      {"marker True", {SettingsEntry::map("override", "True"), text("Japan")}, false, false, {"Japan"}},
      {"marker yes", {SettingsEntry::map("override", "yes"), text("Japan")}, false, false, {"Japan"}},
      {"the word true as a plain entry", {text("true"), text("Japan")}, false, false, {"true", "Japan"}},
      {"another section's marker",
       {SettingsEntry::map("override options", "true"), text("Japan")},
       false,
       false,
       {"Japan"}},
      {"other map entries are no entries",
       {MARKER_TRUE, text("Japan"), SettingsEntry::map("x", "y"), text("USA")},
       true,
       false,
       {"Japan", "USA"}},
      {"markers false and true", {MARKER_FALSE, MARKER_TRUE, text("Europe")}, true, true, {"Europe"}},
  };
  // The empty user list proves that an unmarked system list isn't used as a fallback: the row "no
  // marker" must then give an empty result, not Japan, USA.
  const std::vector<std::vector<std::string>> user_lists = {{}, {"USA", "Europe"}};
  for (const std::vector<std::string>& user_list : user_lists) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + " / user list of " + std::to_string(user_list.size()));
      EXPECT_EQ(has_override_marker(c.system_list), c.counts);
      EXPECT_EQ(has_marker_value(c.system_list, "false"), c.turned_off);
      EXPECT_EQ(entry_texts(c.system_list), c.plain_entries);
      const std::vector<std::string>& expected = c.counts ? c.plain_entries : user_list;
      EXPECT_EQ(effective_list(c.system_list, user_list), expected);
      // This overload returns a reference, so names filtered out of the system list need a place
      // to live after the call. Storage has to outlast every use of the returned list.
      std::vector<std::string> storage;
      const std::vector<std::string>& list = effective_list(c.system_list, user_list, storage);
      EXPECT_EQ(list, expected);
      // Without the marker the user's list itself is the answer: nothing is copied.
      EXPECT_EQ(&list == &user_list, !c.counts);
    }
  }
}

TEST(SystemSettingsValues, EachEffectiveOrderReadsItsOwnPairOfLists) {
  // Every list of the record holds different names, so an order read from the wrong list shows.
  Config config;
  config.region_order_user = {"USA"};
  config.language_order_user = {"En"};
  config.localization_order_user = {"Ja"};
  config.video_order_user = {"NTSC"};
  // The lambda captures config by reference, so each call sees the lists as they are at that
  // moment. The results are copied into the outer vector before the local storage goes away. The
  // region order appears twice because both of its overloads are checked.
  const auto orders = [&config] {
    std::vector<std::string> a, b, c;
    return std::vector<std::vector<std::string>>{
        effective_region_order(config), effective_region_order(config, a), effective_language_order(config, b),
        effective_localization_order(config, c), effective_video_order(config)};
  };
  EXPECT_EQ(orders(), (std::vector<std::vector<std::string>>{{"USA"}, {"USA"}, {"En"}, {"Ja"}, {"NTSC"}}));
  config.system_region_order_user = {MARKER_TRUE, text("Europe")};
  config.system_language_order_user = {MARKER_TRUE, text("Fr")};
  config.system_localization_order_user = {MARKER_TRUE, text("Zh")};
  config.system_video_order_user = {MARKER_TRUE, text("PAL")};
  EXPECT_EQ(orders(), (std::vector<std::vector<std::string>>{{"Europe"}, {"Europe"}, {"Fr"}, {"Zh"}, {"PAL"}}));
  // Only the marker's spelling changes here; the system names stay in place. The orders must
  // return to the user's lists, which shows that the marker decides and not the presence of names.
  // This relies on the marker being the first entry of each list.
  for (SettingsEntries* list : {&config.system_region_order_user, &config.system_language_order_user,
                                &config.system_localization_order_user, &config.system_video_order_user})
    list->front() = SettingsEntry::map("override", "True");
  EXPECT_EQ(orders(), (std::vector<std::vector<std::string>>{{"USA"}, {"USA"}, {"En"}, {"Ja"}, {"NTSC"}}));
}

TEST(SystemSettingsValues, OverrideEntriesAreTheMapsNamedOverride) {
  struct Case {
    SettingsEntry entry;
    bool is_marker;
  };
  // The test is on the entry's kind and its exact key, whatever the value. Whether a marker takes
  // effect is a separate question, answered by has_override_marker.
  const std::vector<Case> cases = {
      {MARKER_TRUE, true},
      {MARKER_FALSE, true},
      {SettingsEntry::map("override", "True"), true},  // set aside as a marker, though it does not count
      {SettingsEntry::map("override options", "true"), false},
      {SettingsEntry::map("Override", "true"), false},
      {text("override"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.key + ": " + c.entry.value);
    EXPECT_EQ(is_override_entry(c.entry), c.is_marker);
  }
}

TEST(SystemSettingsValues, SinglePathComponents) {
  // Two dots inside a longer name are allowed, so "Vector..Box" passes; ".." is refused as a whole
  // name or as a step in a path.
  for (const std::string name : {"Sony - PlayStation (Redump)", "Acme - Vector..Box", "Nintendo - Game Boy"})
    EXPECT_TRUE(is_single_path_component(name)) << name;
  // Both slash and backslash are refused, so the answer doesn't depend on the platform's own
  // separator. The last two names contain control characters, a tab and the code 7F.
  for (const std::string name : {"", ".", "..", "../up", "a/b", "a\\b", "tab\there", "nul\x7f"})
    EXPECT_FALSE(is_single_path_component(name)) << name;
}

TEST_F(SystemSettingsTest, WithoutFileEveryFieldIsEmptyAndOptionsStay) {
  // These values stand for what an earlier import left behind. System fields have to be cleared
  // even when the new system has no file, or one system's settings would leak into the next. The
  // run options are the user's own and must survive.
  config.system_clone_list = "old.json";
  config.system_languages_user_found = true;
  config.system_region_order_user = {MARKER_TRUE, text("Japan")};
  config.system_user_prefix = "old";
  config.system_exclusions_options = {text("d")};
  config.user_input.no_demos = true;
  config.user_input.replace = true;
  config.user_input.user_options = " (-d)";
  import_system_settings(config, "Acme - Skybox");
  EXPECT_EQ(config.system_clone_list, "");
  EXPECT_FALSE(config.system_languages_user_found);
  EXPECT_TRUE(config.system_region_order_user.empty());
  EXPECT_EQ(config.system_user_prefix, "");
  EXPECT_TRUE(config.system_exclusions_options.empty());
  EXPECT_TRUE(config.user_input.no_demos);
  EXPECT_TRUE(config.user_input.replace);
  EXPECT_EQ(config.user_input.user_options, " (-d)");
}

// The found flag needs both the marker true and at least one recognized name in the language
// section. The marker's place differs too: it comes first before names that were given, and last
// after languages derived from regions.
TEST_F(SystemSettingsTest, LanguageOrderByMarkerAndNames) {
  struct Case {
    std::string label;
    std::string languages;
    std::string regions;
    SettingsEntries order;
    bool found;
  };
  // In the first row Klingon has no code and is skipped, and the second English adds nothing,
  // leaving En. In the second, Japan gives Ja, USA gives En, and UK gives En again, which is not
  // repeated. In the third, China is passed over because its section doesn't override; USA,
  // Europe, Japan give En, nothing, Ja.
  const std::vector<Case> cases = {
      {"marker true with a known and an unknown name",
       "- override: true\n- English\n- Klingon\n- English\n",
       "",
       {MARKER_TRUE, text("En")},
       true},
      {"marker true and no name: the system regions' languages",
       "- override: true\n",
       "- override: true\n- Japan\n- USA\n- UK\n",
       {text("Ja"), text("En"), MARKER_TRUE},
       false},
      {"marker true and no name, system regions not overriding: the user's regions",
       "- override: true\n",
       "- override: false\n- China\n",
       {text("En"), text("Ja"), MARKER_TRUE},
       false},
      {"marker false: the user's regions' languages and no marker",
       "- override: false\n- French\n",
       "",
       {text("En"), text("Ja")},
       false},
      {"marker True with a capital counts as false",
       "- override: True\n- French\n",
       "",
       {text("En"), text("Ja")},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    import({{"language order", c.languages}, { "region order", c.regions }});
    EXPECT_EQ(config.system_language_order_user, c.order);
    EXPECT_EQ(config.system_languages_user_found, c.found);
  }
}

// Unlike the language order, nothing is derived from regions here: a marker without names stays
// alone. Without the marker true the whole section is dropped, names included, so the result is
// empty rather than an unmarked list.
TEST_F(SystemSettingsTest, LocalizationOrderByMarker) {
  struct Case {
    std::string body;
    SettingsEntries order;
  };
  const std::vector<Case> cases = {
      {"- override: false\n- English\n- French\n- Japanese\n", {}},
      {"- override: true\n", {MARKER_TRUE}},
      {"- override: true\n- Japanese\n- Klingon\n- French\n", {MARKER_TRUE, text("Ja"), text("Fr")}},
      {"- Japanese\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    import({{ "localization order", c.body }});
    EXPECT_EQ(config.system_localization_order_user, c.order);
  }
}

TEST_F(SystemSettingsTest, SectionsAreCopiedWithUnitedKingdomBesideUk) {
  const std::string cwd = absolute_path("");
  import({{"paths", "- override: true\n- clone list: lists/skybox.json\n- metadata file:\n- output: /roms/out\n"},
          {"region order", "- override: true\n- USA\n- UK\n- Japan\n- UK\n"},
          {"video order", "- override: false\n- PAL\n- NTSC\n"},
          {"list prefix", "- \"https://example.com/\"\n- \"roms/\"\n"},
          {"list suffix", "- \".zip\"\n"},
          {"exclude", "- \"(Beta)\"\n- \"/\\\\(Proto\\\\)\"\n"},
          {"include", "- \"|Sky Runner (USA)\"\n"},
          { "filters",
            "- override: true\n- \"Runner\"\n" }});
  EXPECT_EQ(config.system_user_path_settings.front(), MARKER_TRUE);
  EXPECT_EQ(config.system_clone_list, "lists/skybox.json");
  EXPECT_EQ(config.system_metadata_file, "");  // an empty value
  EXPECT_EQ(config.system_mia_file, cwd);      // a missing entry: the working folder
  EXPECT_EQ(config.system_ra_file, cwd);
  EXPECT_EQ(config.system_output, "/roms/out");
  // United Kingdom is added after the first UK only. The second UK is kept as written but brings
  // no second companion, so five lines become six entries.
  EXPECT_EQ(config.system_region_order_user,
            (SettingsEntries{MARKER_TRUE, text("USA"), text("UK"), text("United Kingdom"), text("Japan"), text("UK")}));
  // The marker false and its names are both kept here, unlike in the localization order. The list
  // still has no effect, since the effective order asks for the marker true.
  EXPECT_EQ(config.system_video_order_user, (SettingsEntries{MARKER_FALSE, text("PAL"), text("NTSC")}));
  // The prefix lines are joined in order with nothing between them, so a separator has to be part
  // of the text itself.
  EXPECT_EQ(config.system_user_prefix, "https://example.com/roms/");
  EXPECT_EQ(config.system_user_suffix, ".zip");
  // There are two layers of escaping: the C++ literal writes a doubled backslash into the file,
  // and reading the double-quoted YAML text turns that into a single one.
  EXPECT_EQ(config.system_exclude, (SettingsEntries{text("(Beta)"), text("/\\(Proto\\)")}));
  EXPECT_EQ(config.system_include, (SettingsEntries{text("|Sky Runner (USA)")}));
  EXPECT_EQ(config.system_filter, (SettingsEntries{MARKER_TRUE, text("Runner")}));
}

TEST_F(SystemSettingsTest, ExclusionLettersReplaceEveryExclusionSwitch) {
  UserInput& input = config.user_input;
  // The starting switches and letters are deliberately different from the file's "Dd", so a merge
  // instead of a replacement would leave no_aftermarket or no_bios on.
  input.no_aftermarket = true;
  input.no_bios = true;
  input.excludes = "Bf";
  import({{ "exclusions and options", "- override exclusions: true\n- override options: false\n- exclude: Dd\n" }});
  // Walking the table through its member pointers checks every kind in it, so a kind added later
  // is covered without touching this test.
  for (const TitleKind& kind : TITLE_KINDS) {
    SCOPED_TRACE(std::string(1, kind.letter));
    EXPECT_EQ(input.*kind.field, kind.letter == 'd' || kind.letter == 'D');
  }
  EXPECT_EQ(input.excludes, "dD");  // in the table's order

  import({{ "exclusions and options", "- override exclusions: false\n- exclude: abBcDefgkmMopPruv\n" }});
  // The result of the previous import is still in place: with the marker false, the long letter
  // list is ignored and d and D remain.
  EXPECT_TRUE(input.no_demos);
  EXPECT_FALSE(input.no_bios);
  EXPECT_EQ(input.excludes, "dD");

  import({{ "exclusions and options", "- override exclusions: true\n- exclude:\n" }});
  // An override with no letters is a valid request to exclude nothing, so it clears what the first
  // import set.
  EXPECT_FALSE(input.no_demos);
  EXPECT_EQ(input.excludes, "");
}

TEST_F(SystemSettingsTest, UnknownExclusionLettersAndCompilationsModesAreNamedInAWarning) {
  UserInput& input = config.user_input;
  const std::string file = (dir / "systems" / "Acme - Skybox.yaml").string();
  struct Case {
    std::string label;
    std::string body;
    std::string excludes;
    std::string compilations;
    std::string warning;  // empty: none
  };
  // In "dZqZ" the known d still takes effect, and the unknown letters are named once each in the
  // order they appear, giving "Zq". An unknown compilations mode leaves the field empty instead of
  // storing the word.
  const std::vector<Case> cases = {
      {"known letters and mode",
       "- override exclusions: true\n- override options: true\n- exclude: dD\n- compilations: o\n", "dD", "o", ""},
      {"unknown letters", "- override exclusions: true\n- exclude: dZqZ\n", "d", "",
       "hold letters that name no kind of title: " + Font::b + "\"Zq\"" + Font::be + ". They're ignored."},
      {"unknown mode", "- override options: true\n- compilations: keep\n", "", "",
       "gives the compilations mode " + Font::b + "\"keep\"" + Font::be +
           ", which isn't i, k or o. The default mode is used."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Without this reset the "d" from the second row would survive into the third, which doesn't
    // override exclusions and expects none.
    input = UserInput{};
    testing::internal::CaptureStderr();
    import({{ "exclusions and options", c.body }});
    const std::string console = unwrapped(testing::internal::GetCapturedStderr());
    EXPECT_EQ(input.excludes, c.excludes);
    EXPECT_EQ(input.compilations, c.compilations);
    if (c.warning.empty()) {
      EXPECT_EQ(console, "");
    } else {
      EXPECT_NE(console.find(c.warning), std::string::npos) << console;
      EXPECT_NE(console.find(file), std::string::npos) << console;
    }
  }
}

TEST_F(SystemSettingsTest, OptionWordsReplaceTheOptionsAndTheirLetters) {
  UserInput& input = config.user_input;
  struct Case {
    std::string label;
    std::string body;
    std::string user_options;
  };
  // The letters come out sorted, not in the file's order: y, r, o, c becomes "cory". The value
  // includes its leading space and brackets. Report contributes no letter, so the earlier text
  // stays even though the options themselves are replaced.
  const std::vector<Case> cases = {
      {"letters sorted by character code",
       "- override options: true\n- z\n- legacy\n- d\n- compilations: k\n- trace: \"sky.*runner\"\n", " (-dxz)"},
      {"no letter keeps the option letters", "- override options: true\n- report\n", " (-before)"},
      {"every lettered word", "- override options: true\n- y\n- r\n- o\n- c\n", " (-cory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    input = UserInput{};
    input.user_options = " (-before)";
    input.oldest = input.report = input.verbose = input.single_cpu = true;
    input.compilations = "o";
    input.trace = "old";
    import({{ "exclusions and options", c.body }});
    EXPECT_EQ(input.user_options, c.user_options);
  }

  input = UserInput{};
  // These switches are on beforehand and absent from the file, so the override must turn them off.
  // The unknown word at the end of the section must not disturb the options around it.
  input.oldest = input.verbose = input.single_cpu = input.output_remove_dat = true;
  input.compilations = "o";
  input.trace = "old";
  import(
      {{ "exclusions and options",
         "- override options: true\n- z\n- legacy\n- d\n- warningpause\n- compilations: k\n"
         "- trace: \"sky.*runner\"\n- nosuchword\n" }});
  EXPECT_TRUE(input.modern);
  EXPECT_TRUE(input.legacy);
  EXPECT_TRUE(input.no_1g1r);
  EXPECT_TRUE(input.warningpause);
  EXPECT_FALSE(input.oldest);
  EXPECT_FALSE(input.verbose);
  EXPECT_FALSE(input.single_cpu);
  EXPECT_FALSE(input.output_remove_dat);
  EXPECT_EQ(input.compilations, "k");
  EXPECT_EQ(input.trace, "sky.*runner");

  // Without the options marker nothing changes.
  import({{ "exclusions and options", "- override options: false\n- report\n- compilations: i\n" }});
  // Report is still off from the previous import, and "k" is that import's mode; the "i" in this
  // file is ignored.
  EXPECT_FALSE(input.report);
  EXPECT_EQ(input.compilations, "k");
}

TEST_F(SystemSettingsTest, ReplaceFollowsThePathsMarker) {
  struct Case {
    std::string paths;
    std::string options;
    bool replace_before;
    bool replace_after;
  };
  // Replace is written among the options but obeys the paths section's marker. Row two turns it on
  // although the options don't override, and row three ignores it although they do. With the paths
  // marker true, a missing "replace" switches it off, as in row one.
  const std::vector<Case> cases = {
      {"- override: true\n", "- override options: false\n", true, false},
      {"- override: true\n", "- override options: false\n- replace\n", false, true},
      {"- override: false\n", "- override options: true\n- replace\n", false, false},
      {"- override: false\n", "- override options: true\n", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paths + c.options);
    config.user_input.replace = c.replace_before;
    import({{"paths", c.paths}, { "exclusions and options", c.options }});
    EXPECT_EQ(config.user_input.replace, c.replace_after);
  }
}

TEST_F(SystemSettingsTest, MiaExclusionAndRetroAchievementsPreferenceTurnOnTheirLabels) {
  UserInput& input = config.user_input;
  struct Case {
    std::string label;
    std::string body;
    bool no_mia_before;
    bool labels_before;
    bool label_mia;
    bool label_retro;
  };
  // The order of steps matters in the third row: the options override first clears both labels,
  // then no_mia, which it leaves alone, turns label_mia back on. Deriving the labels before the
  // options were replaced would lose it. The last row shows that "c" has no effect without the
  // marker.
  const std::vector<Case> cases = {
      {"MIA exclusion letter", "- override exclusions: true\n- exclude: k\n", false, false, true, false},
      {"RetroAchievements preference", "- override options: true\n- c\n", false, false, false, true},
      // The options override turns labelling off; the command line's MIA exclusion still needs it.
      {"command-line MIA exclusion under an options override", "- override options: true\n- d\n", true, true, true,
       false},
      {"labels asked for directly", "- override options: true\n- labelmia\n- labelretro\n", false, false, true, true},
      {"labels switched off", "- override options: true\n- report\n", false, true, false, false},
      {"no override leaves the labels", "- override options: false\n- c\n", false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    input = UserInput{};
    input.no_mia = c.no_mia_before;
    input.label_mia = input.label_retro = c.labels_before;
    import({{ "exclusions and options", c.body }});
    EXPECT_EQ(input.label_mia, c.label_mia);
    EXPECT_EQ(input.label_retro, c.label_retro);
  }
}

TEST_F(SystemSettingsTest, SystemNameOutsideTheFolderIsNotRead) {
  // The file is placed one level above the systems folder, exactly where "../evil" would lead, and
  // its content is well formed. So no_1g1r staying off shows that the name was refused, not that
  // the file was missing or unreadable.
  write_file(dir / "evil.yaml", system_file({{"exclusions and options", "- override options: true\n- d\n"}}));
  testing::internal::CaptureStderr();
  import_system_settings(config, "../evil");
  const std::string err = flat(testing::internal::GetCapturedStderr());
  EXPECT_FALSE(config.user_input.no_1g1r);
  EXPECT_TRUE(config.system_exclusions_options.empty());
  EXPECT_NE(err.find("can't be used as a file name"), std::string::npos);

  testing::internal::CaptureStderr();
  // An empty name isn't a usable file name either, but it passes without a message.
  import_system_settings(config, "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(SystemSettingsTest, InvalidFileIsReportedAndLeavesFieldsEmpty) {
  // The text lacks the opening "---" line and ten of the eleven sections, so it is rejected as a
  // whole.
  write_file(dir / "systems" / "Acme - Skybox.yaml", "config version: 2.4.0\npaths:\n- override: true\n");
  config.system_clone_list = "old.json";
  config.user_input.no_demos = true;
  testing::internal::CaptureStderr();
  // The error reaches the caller, yet the old system fields are already cleared by then. The paths
  // marker in the rejected file isn't taken over, and the user's options stay as they were.
  EXPECT_THROW(import_system_settings(config, "Acme - Skybox"), SettingsFileError);
  // The captured text is thrown away; the call is still needed, because it ends the capture and
  // restores normal error output.
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(config.system_clone_list, "");
  EXPECT_TRUE(config.system_user_path_settings.empty());
  EXPECT_TRUE(config.user_input.no_demos);
}
