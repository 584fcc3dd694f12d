// The clone list record, reading entry values, finding titles by each name type, and the
// conditions of variants filters.

#include "modules/clone_lists/clone_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clone_lists/clone_list_test_support.hpp"
#include "modules/config/config.hpp"

using namespace clone_list_test;
using Json = CloneListJson;

// Fills one default record and looks at another, so lists shared between records would show at
// once. `CloneList first;` and `CloneList second{};` are both used, so the defaults can't depend
// on which form of initialisation a caller picks.
TEST(CloneList, DefaultRecordHasVersionTwoFourAndOwnEmptyLists) {
  CloneList first;
  CloneList second{};
  EXPECT_EQ(first.min_pellix_version, "2.4");
  EXPECT_TRUE(first.mias.empty());
  EXPECT_TRUE(first.retroachievements.empty());
  EXPECT_TRUE(first.variants.empty());
  first.variants.push_back(Json::object());
  first.mias.push_back(Json::object());
  EXPECT_TRUE(second.variants.empty());
  EXPECT_TRUE(second.mias.empty());

  // The arguments stand in the order version, MIAs, RetroAchievements, variants. A version given
  // as empty text stays empty: "2.4" is the default of a record made without arguments, not a
  // replacement for a blank value.
  CloneList loaded("", {Json{{"crc", "0badf00d"}}}, {}, {Json{{"group", "Game"}}});
  EXPECT_EQ(loaded.min_pellix_version, "");
  ASSERT_EQ(loaded.mias.size(), 1u);
  EXPECT_TRUE(loaded.retroachievements.empty());
  ASSERT_EQ(loaded.variants.size(), 1u);
  EXPECT_EQ(loaded.variants[0]["group"], "Game");
}

// Null, false, zero of either number type and empty text, lists and objects count as false; other
// values count as true. The content isn't interpreted: the text "false" is true because it has
// characters, and a list holding a single 0 is true because it has an element.
TEST(CloneListData, TruthinessFollowsTheValue) {
  struct Case {
    Json value;
    bool truthy;
  };
  const std::vector<Case> cases = {
      {Json(nullptr), false},  {Json(false), false},   {Json(true), true},     {Json(0), false},
      {Json(2), true},         {Json(-1), true},       {Json(0.0), false},     {Json(0.5), true},
      {Json(""), false},       {Json("false"), true},  {Json::array(), false}, {Json::array({0}), true},
      {Json::object(), false}, {Json{{"a", 1}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.dump());
    EXPECT_EQ(CloneListData::truthy(c.value), c.truthy);
  }
}

TEST(CloneListData, TypedValuesAnswerMissingAndWrongTypes) {
  // Each member pairs a key with a value that one of the readers below must accept or turn down,
  // so a change of a value here changes what the expectation on its key proves.
  const Json entry = Json::parse(R"({"ignore": "true", "englishFriendly": true, "isOldest": 1,
      "priority": 3, "titlePosition": 2.5, "big": 4294967296, "negative": -2,
      "categories": ["Games", 7, "Demos"], "notList": "Games", "searchTerm": "Game"})");
  EXPECT_FALSE(CloneListData::is_true(entry, "ignore"));  // text, not a boolean
  EXPECT_TRUE(CloneListData::is_true(entry, "englishFriendly"));
  EXPECT_FALSE(CloneListData::is_true(entry, "isOldest"));  // a number, not a boolean
  EXPECT_FALSE(CloneListData::is_true(entry, "missing"));
  EXPECT_TRUE(CloneListData::has(entry, "ignore"));
  EXPECT_FALSE(CloneListData::has(entry, "group"));
  // A list that contains the text "ignore" has no key of that name, so an entry that isn't an
  // object answers false instead of throwing.
  EXPECT_FALSE(CloneListData::has(Json::array({"ignore"}), "ignore"));

  EXPECT_EQ(CloneListData::integer(entry, "priority"), 3);
  EXPECT_EQ(CloneListData::integer(entry, "negative"), -2);
  // A fraction gives no value rather than being cut to 2.
  EXPECT_EQ(CloneListData::integer(entry, "titlePosition"), std::nullopt);
  // 4294967296 is 2 to the power of 32, one more than 32 bits can hold. It gives no value; a plain
  // narrowing would have made it 0, which a caller would take for a real priority.
  EXPECT_EQ(CloneListData::integer(entry, "big"), std::nullopt);
  EXPECT_EQ(CloneListData::integer(entry, "searchTerm"), std::nullopt);

  EXPECT_EQ(CloneListData::text(entry, "searchTerm"), "Game");
  EXPECT_EQ(CloneListData::text(entry, "priority"), std::nullopt);
  // The 7 is dropped and the texts around it keep their order, so one bad element doesn't lose the
  // list. A value that is no list at all gives no value instead, which lets a caller tell the two
  // apart.
  EXPECT_EQ(CloneListData::texts(entry, "categories"), (std::vector<std::string>{"Games", "Demos"}));
  EXPECT_EQ(CloneListData::texts(entry, "notList"), std::nullopt);
  // An entry that isn't an object is answered like a missing key, so callers needn't test the
  // entry's type first.
  EXPECT_EQ(CloneListData::texts(Json("text"), "categories"), std::nullopt);
}

// The names compare exactly, letter case included: "Full" and "regionfree" fall back to the short
// name, as do a number and an entry without the key. A misspelt type therefore changes how titles
// are searched without raising an error.
TEST(CloneListData, NameTypeOutsideTheFourIsShort) {
  struct Case {
    Json entry;
    NameType type;
  };
  const std::vector<Case> cases = {
      {Json{{"nameType", "full"}}, NameType::full},
      {Json{{"nameType", "regionFree"}}, NameType::region_free},
      {Json{{"nameType", "regex"}}, NameType::regex},
      {Json{{"nameType", "short"}}, NameType::short_name},
      {Json{{"nameType", "Short"}}, NameType::short_name},
      {Json{{"nameType", "Full"}}, NameType::short_name},
      {Json{{"nameType", "regionfree"}}, NameType::short_name},
      {Json{{"nameType", 1}}, NameType::short_name},
      {Json{{"searchTerm", "x"}}, NameType::short_name},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.dump());
    EXPECT_EQ(CloneListData::name_type(c.entry), c.type);
  }
}

TEST(CloneListData, ValueTextIsTheListForm) {
  // Holds an apostrophe, a boolean, a number, a nested list and a null, which are the values whose
  // written form differs most between JSON and the form expected here.
  const Json entry = Json::parse(R"({"searchTerm": "Mario's Game", "ignore": false, "priority": 2,
      "categories": ["Games", "Demos"], "localNames": null})");
  // The result reads like a Python literal: False and None are capitalised, and texts stand in
  // single quotes unless they hold an apostrophe, as "Mario's Game" does, which switches them to
  // double quotes. The keys come out in the order they were parsed, not sorted.
  EXPECT_EQ(CloneListData::value_text(entry),
            "{'searchTerm': \"Mario's Game\", 'ignore': False, 'priority': 2, 'categories': ['Games', 'Demos'], "
            "'localNames': None}");
  EXPECT_EQ(CloneListData::value_text(Json("crc")), "'crc'");
}

// Six titles chosen so that each name type gives a different answer. The two Star Racer titles
// share a short name, but their region-free names differ by the language tag, so a region-free
// search for "Star Racer" finds one of them and a short-name search finds both.
class VariantTitleFinderTest : public testing::Test {
 protected:
  void SetUp() override {
    titles = {
        title("Star Racer (USA)", "star racer", "Star Racer"),
        title("Star Racer (Europe) (En,Fr,De)", "star racer", "Star Racer (En,Fr,De)"),
        title("Hoshi no Racer (Japan)", "hoshi no racer", "Hoshi no Racer"),
        title("Extra Xtreme (USA)", "extra xtreme", "Extra Xtreme"),
        title("Xtreme Extra (USA)", "xtreme extra", "Xtreme Extra"),
        title("Ätherwelt (Germany)", "ätherwelt", "Ätherwelt"),
    };
    // Built last, from the finished titles: the finder reads this index and not the vector, so a
    // title added to the vector afterwards wouldn't be found.
    lookup = build_quick_lookup(groups_of(titles));
  }
  std::vector<DatNodePtr> titles;
  QuickLookup lookup;
};

// Every search result is compared as a list of full names in the set's order, so a case checks the
// order of the titles as well as which ones were found. An expression that doesn't compile finds
// nothing and doesn't throw.
TEST_F(VariantTitleFinderTest, FindsByEachNameType) {
  struct Case {
    std::string term;
    NameType type;
    std::vector<std::string> found;
  };
  const std::vector<Case> cases = {
      {"Star Racer (USA)", NameType::full, {"Star Racer (USA)"}},
      {"star racer (usa)", NameType::full, {}},  // full names compare exactly
      {"Star Racer", NameType::short_name, {"Star Racer (USA)", "Star Racer (Europe) (En,Fr,De)"}},
      {"STAR RACER", NameType::short_name, {"Star Racer (USA)", "Star Racer (Europe) (En,Fr,De)"}},
      {"ÄTHERWELT", NameType::short_name, {"Ätherwelt (Germany)"}},  // Unicode lower-casing
      {"Star Racer", NameType::region_free, {"Star Racer (USA)"}},
      {"star racer", NameType::region_free, {}},
      {"Star Racer (En,Fr,De)", NameType::region_free, {"Star Racer (Europe) (En,Fr,De)"}},
      {"RACER \\(", NameType::regex, {"Star Racer (USA)", "Star Racer (Europe) (En,Fr,De)", "Hoshi no Racer (Japan)"}},
      {"^star.*europe", NameType::regex, {"Star Racer (Europe) (En,Fr,De)"}},
      // A search finds the leftmost match: for x* that is empty in every name that does not
      // begin with an x, and an empty match does not count.
      {"x*", NameType::regex, {"Xtreme Extra (USA)"}},
      {"(unclosed", NameType::regex, {}},
      {"Nothing Like It", NameType::short_name, {}},
  };
  // One finder serves all the cases. "Star Racer" is searched both as a short and as a region-free
  // name, so an answer to one name type must not be given for the other.
  VariantTitleFinder finder(lookup);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    EXPECT_EQ(names_of(finder.find(c.term, c.type)), c.found);
  }
}

// The check holds when some higher region stands before some lower region in the order. With Japan
// and Korea over USA and Europe in the order Korea, Europe, Japan, it holds because Korea at
// position 0 precedes Europe at position 1, although Japan comes last and USA is absent. A side
// with no region in the order fails, as when the order is just Japan.
TEST(CloneListRegionOrder, HigherBeforeLowerInTheEffectiveOrder) {
  // The default order decides what "All other regions" means: Brazil isn't in it, so an order of
  // Brazil and Japan gives that side nothing to match.
  const std::vector<std::string> defaults = {"USA", "Europe", "Japan", "UK", "United Kingdom", "Korea"};
  struct Case {
    std::string condition;
    std::vector<std::string> order;
    RegionOrderCheck result;
  };
  // Broken conditions have results of their own: a side that is missing or isn't a list is named
  // by the result, and "All other regions" on both sides is refused. A number inside a list is
  // passed over, and the texts beside it still count.
  const std::vector<Case> cases = {
      {R"({"higherRegions": ["Japan"], "lowerRegions": ["USA"]})", {"Japan", "USA"}, RegionOrderCheck::holds},
      {R"({"higherRegions": ["Japan"], "lowerRegions": ["USA"]})", {"USA", "Japan"}, RegionOrderCheck::fails},
      {R"({"higherRegions": ["Japan"], "lowerRegions": ["USA"]})", {"Japan"}, RegionOrderCheck::fails},
      {R"({"higherRegions": ["Japan", "Korea"], "lowerRegions": ["USA", "Europe"]})",
       {"Korea", "Europe", "Japan"},
       RegionOrderCheck::holds},
      {R"({"higherRegions": ["Japan"], "lowerRegions": ["All other regions"]})",
       {"Japan", "Europe"},
       RegionOrderCheck::holds},
      {R"({"higherRegions": ["Japan"], "lowerRegions": ["All other regions"]})",
       {"Europe", "Japan"},
       RegionOrderCheck::fails},
      {R"({"higherRegions": ["Japan"], "lowerRegions": ["All other regions"]})", {"Japan"}, RegionOrderCheck::fails},
      {R"({"higherRegions": ["All other regions"], "lowerRegions": ["Japan"]})",
       {"Korea", "Japan"},
       RegionOrderCheck::holds},
      // A region outside the default order is not among "All other regions".
      {R"({"higherRegions": ["Japan"], "lowerRegions": ["All other regions"]})",
       {"Brazil", "Japan"},
       RegionOrderCheck::fails},
      // "UK" stands for "United Kingdom" and the reverse.
      {R"({"higherRegions": ["UK"], "lowerRegions": ["USA"]})", {"United Kingdom", "USA"}, RegionOrderCheck::holds},
      {R"({"higherRegions": ["United Kingdom"], "lowerRegions": ["USA"]})", {"UK", "USA"}, RegionOrderCheck::holds},
      {R"({"higherRegions": ["Japan", 3], "lowerRegions": ["USA"]})", {"Japan", "USA"}, RegionOrderCheck::holds},
      {R"({"lowerRegions": ["USA"]})", {"USA"}, RegionOrderCheck::missing_higher},
      {R"({"higherRegions": "Japan", "lowerRegions": ["USA"]})", {"USA"}, RegionOrderCheck::missing_higher},
      {R"({"higherRegions": ["Japan"]})", {"USA"}, RegionOrderCheck::missing_lower},
      {R"({"higherRegions": ["All other regions"], "lowerRegions": ["Japan", "All other regions"]})",
       {"USA", "Japan"},
       RegionOrderCheck::both_all_other_regions},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    // Parsed afresh for each case, because the check takes the condition by reference and can add
    // a region to it.
    Json condition = Json::parse(c.condition);
    EXPECT_EQ(check_region_order(condition, c.order, defaults), c.result);
  }
}

TEST(CloneListRegionOrder, UkPartnerIsAddedToTheCloneListItself) {
  // Has one partner missing on the first side and the other on the second, so both directions of
  // the addition are covered.
  Json condition = Json::parse(R"({"higherRegions": ["UK"], "lowerRegions": ["United Kingdom", "USA"]})");
  // The result is ignored here: what matters is the change to the condition. A missing partner
  // goes to the end of its list, so the regions already there keep their places.
  check_region_order(condition, {"USA"}, {"USA", "UK", "United Kingdom"});
  EXPECT_EQ(condition["higherRegions"], Json::parse(R"(["UK", "United Kingdom"])"));
  EXPECT_EQ(condition["lowerRegions"], Json::parse(R"(["United Kingdom", "USA", "UK"])"));
  // A second check does not add them again.
  check_region_order(condition, {"USA"}, {"USA", "UK", "United Kingdom"});
  EXPECT_EQ(condition["higherRegions"].size(), 2u);
}

// One European title in two languages, against a user order of USA, Europe, Japan. Tests change
// the conditions and, for the system order, the configuration, but not the title.
class VariantConditionsTest : public testing::Test {
 protected:
  void SetUp() override {
    config.region_order_default = {"USA", "Europe", "Japan", "UK", "United Kingdom"};
    config.region_order_user = {"USA", "Europe", "Japan"};
    found = title("Star Racer (Europe) (En,Fr)", "star racer", "Star Racer");
    found->languages = {"En", "Fr"};
    found->regions = {"Europe"};
  }
  // Parses into a variable because the conditions are passed by reference and may be extended.
  // "Star Racer" is the text that the warnings show to say which entry they are about.
  bool holds(const std::string& conditions) {
    Json json = Json::parse(conditions);
    return variant_conditions_hold(json, *found, config, "Star Racer", patterns);
  }
  Config config;
  // Kept for the whole test and not made per call, since the single report of an invalid
  // expression depends on what earlier calls left in it.
  RegexCache patterns{CLONE_LIST_FILTERS_ORIGIN};
  DatNodePtr found;
};

// The conditions are joined by "and", and so are the languages within one: "En" and "De" fail
// because the title has no "De". A known condition of the wrong type fails rather than being
// skipped, while an unknown key has no effect, and no conditions at all hold.
TEST_F(VariantConditionsTest, EveryPresentConditionMustHold) {
  struct Case {
    std::string conditions;
    bool holds;
  };
  // The region order cases use the user's order: Europe at position 1 stands before Japan at
  // position 2, so Europe over Japan holds and the reverse fails.
  const std::vector<Case> cases = {
      {R"({})", true},
      {R"({"matchLanguages": ["En"]})", true},
      {R"({"matchLanguages": ["En", "Fr"]})", true},
      {R"({"matchLanguages": ["En", "De"]})", false},
      {R"({"matchLanguages": ["en"]})", false},
      {R"({"matchRegions": ["Europe"]})", true},
      {R"({"matchRegions": ["USA"]})", false},
      {R"j({"matchString": "\\(Europe\\)"})j", true},
      {R"j({"matchString": "\\(europe\\)"})j", false},  // case-sensitive
      {R"({"matchString": "z*"})", false},              // only an empty match
      {R"({"matchLanguages": ["En"], "matchRegions": ["Europe"], "matchString": "Racer"})", true},
      {R"({"matchLanguages": ["En"], "matchRegions": ["Japan"]})", false},
      {R"({"regionOrder": {"higherRegions": ["Europe"], "lowerRegions": ["Japan"]}})", true},
      {R"({"regionOrder": {"higherRegions": ["Japan"], "lowerRegions": ["Europe"]}})", false},
      {R"({"matchLanguages": "En"})", false},
      {R"({"matchString": 5})", false},
      {R"({"unknownCondition": true})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.conditions);
    EXPECT_EQ(holds(c.conditions), c.holds);
  }
  // Conditions that aren't an object don't hold, unlike an empty object, which does.
  Json not_object = Json::array();
  EXPECT_FALSE(variant_conditions_hold(not_object, *found, config, "Star Racer", patterns));
}

TEST_F(VariantConditionsTest, SystemRegionOrderCountsOnlyWithItsMarker) {
  const std::string japan_first = R"({"regionOrder": {"higherRegions": ["Japan"], "lowerRegions": ["USA"]}})";
  // The system order puts Japan before USA and the user's order does the opposite, so the answer
  // tells which of the two was used. The first entry is the marker and takes no part in the order.
  config.system_region_order_user = {SettingsEntry::map("override", "false"), SettingsEntry::text("Japan"),
                                     SettingsEntry::text("USA")};
  EXPECT_FALSE(holds(japan_first));
  // The marker's value compares exactly: "True" leaves the user's order in force.
  config.system_region_order_user[0] = SettingsEntry::map("override", "True");
  EXPECT_FALSE(holds(japan_first));
  config.system_region_order_user[0] = SettingsEntry::map("override", "true");
  EXPECT_TRUE(holds(japan_first));
}

TEST_F(VariantConditionsTest, BrokenRegionOrderAndInvalidExpressionWarnAndDoNotHold) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(holds(R"({"regionOrder": {"lowerRegions": ["USA"]}})"));
  EXPECT_FALSE(holds(R"({"regionOrder": {"higherRegions": ["USA"]}})"));
  EXPECT_FALSE(
      holds(R"({"regionOrder": {"higherRegions": ["All other regions"], "lowerRegions": ["All other regions"]}})"));
  EXPECT_FALSE(holds(R"({"matchString": "(unclosed"})"));
  // Repeats the call above on purpose: the second use must still fail but add no second warning,
  // which the count at the end checks.
  EXPECT_FALSE(holds(R"({"matchString": "(unclosed"})"));
  // The wrapping is undone first, as a message broken across lines would not be found by its
  // words.
  const std::string err = flat(testing::internal::GetCapturedStderr());
  EXPECT_NE(err.find("higherRegions"), std::string::npos);
  EXPECT_NE(err.find("key isn't an array and will be skipped:"), std::string::npos);
  EXPECT_NE(err.find("lowerRegions"), std::string::npos);
  EXPECT_NE(err.find("keys, and will be skipped:"), std::string::npos);
  EXPECT_NE(err.find("Star Racer"), std::string::npos);
  // An invalid expression is reported once, however often it is used.
  EXPECT_EQ(count_of(err, "(unclosed"), 1u);
}
