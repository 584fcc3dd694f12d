/*
 * Checks that the lists compiled from a Config follow its contents. Each test changes a
 * configuration of its own, by editing the ignore lists, replacing the pattern table or adding
 * expressions that do not compile, and then looks at the names, versions or tag matches that come
 * out. Copies keep the shared configuration unchanged for other tests.
 */
#include "modules/title_lists.hpp"

#include <gtest/gtest.h>

#include "modules/title_names.hpp"
#include "modules/title_tags.hpp"
#include "modules/title_versions.hpp"
#include "title_test_config.hpp"

using title_test::shared_config;
using title_test::tags_of;

TEST(TitleListsTest, ProgramDataListChangesAreNoticed) {
  Config changed = shared_config();
  const std::string name = "Title (USA) (Evercade)";
  EXPECT_EQ(TitleNames::get_short_name(name, tags_of(name), changed), "title");
  // The same object was used just above, so an answer kept from that call would still drop
  // "(Evercade)".
  changed.tags_ignore.clear();
  EXPECT_EQ(TitleNames::get_short_name(name, tags_of(name), changed), "title (evercade)");
  changed.version_ignore = {"^Tetra"};
  EXPECT_EQ(TitleNames::get_group_name("Tetra Version 2 Arcade (Japan)", changed), "tetra version 2 arcade");
  // The shared record still sees its own lists.
  EXPECT_EQ(TitleNames::get_short_name(name, tags_of(name), shared_config()), "title");
  EXPECT_EQ(TitleNames::get_group_name("Tetra Version 2 Arcade (Japan)", shared_config()), "tetra arcade");
}

TEST(TitleListsTest, ANewPatternTableIsNoticed) {
  // The lists test tags with the table's own patterns: once the table is replaced (and the old
  // one gone), they are made again from the new one.
  Config changed = title_test::make_config();
  // Holding the old lists keeps their address in use, so the new ones cannot land there and make
  // the pointer comparison below fail by chance.
  const std::shared_ptr<const CompiledTitleLists> before = TitleLists::compiled_lists(changed);
  changed.regex = std::make_shared<Regex>(*title_test::make_config().regex);
  changed.regex->demos = {std::make_shared<const Pattern>(R"(\(Taster\))")};
  const std::shared_ptr<const CompiledTitleLists> after = TitleLists::compiled_lists(changed);
  EXPECT_NE(after.get(), before.get());
  const TagMatches matches = TitleTags::tag_matches("Title (Taster) (Unseen Tag 7)", *after);
  EXPECT_TRUE(matches.may_contain(changed.regex->demos.front()));
}

TEST(TitleListsTest, InvalidProgramDataExpressionsMatchNothing) {
  Config faulty = shared_config();
  // The broken rule goes in front: the valid rules behind it must still remove "(Virtual
  // Console)".
  faulty.tags_ignore.insert(faulty.tags_ignore.begin(), TagRule{"(Unclosed", "regex"});
  faulty.version_ignore.push_back("[unclosed");
  const std::string name = "Title (USA) (Virtual Console) (Rev 1)";
  EXPECT_EQ(TitleNames::get_short_name(name, tags_of(name), faulty), "title");
  EXPECT_EQ(TitleVersions::get_normalized_version(name, faulty), (NormalizedVersion{{"revision", "1"}}));
}
