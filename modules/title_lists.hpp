#pragma once
// The program-data lists of one Config compiled for the title-name units (title_tags,
// title_regions, title_names, title_versions): the ignored tags and version exceptions as
// expressions, the tag-shaped rules with their slots, the disc renames indexed, and the modern
// edition patterns; and the reading of a name's tags and of an expression's shape they rest on.
//
// Compiled lists never change once made, so any number of threads may read one at a time.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "modules/base/text.hpp"
#include "modules/config/config.hpp"
#include "modules/regex_table.hpp"

// A test of one tag-shaped rule against one tag: a pattern that must match the whole tag, or
// the literal text that the tag must equal.
struct TagTest {
  const Pattern* pattern = nullptr;
  std::string literal;
  bool runs_on = false;  // the pattern ends in a lazy run, which may pass an opening parenthesis
};

// Patterns of the table in a fixed order, with the slot of each one that has one (see below; -1
// for the others).
struct SlotTable {
  PatternTuple patterns;
  std::vector<int> pattern_slots;  // per pattern: its slot, or -1

  // The slot of the pattern at place `index`, or -1 when `pattern` is not the one compiled there.
  int slot(std::size_t index, const PatternPtr& pattern) const {
    return index < patterns.size() && patterns[index] == pattern ? pattern_slots[index] : -1;
  }
};

// The compiled forms of the program-data expressions, with the list contents they were built
// from so that a change of the lists is noticed.
//
// Rules of which every match is one whole piece of the name, a "(" and the first ")" after it,
// are "tag-shaped": whether one matches a name follows from the name's pieces alone (most pieces
// are tags). Each gets a slot, a bit in the masks of which rules a piece matches (see
// TagRuleFilter). So does a rule of one white-space character and a tag-shaped rest, whose slot
// tests the rest: it can only match where its rest matches a piece.
struct CompiledTitleLists : std::enable_shared_from_this<CompiledTitleLists> {
  enum class RuleKind { regex, string, other };
  std::vector<TagRule> tags_ignore;
  std::vector<std::string> version_ignore;
  std::vector<RuleKind> tags_ignore_kinds;          // the kind of each rule, read once
  std::vector<PatternPtr> tags_ignore_patterns;     // null for "string" rules and invalid expressions
  std::vector<PatternPtr> version_ignore_patterns;  // invalid expressions left out
  std::uint64_t id = 0;                             // unique among all compiled lists of the run
  std::vector<int> tags_ignore_slots;               // per rule of tags_ignore: its slot, or -1
  // The rules of tags_ignore take the slots from 0 up in their order; this is the rule of each.
  std::vector<std::size_t> slot_rules;
  // Per place in tags_ignore (and one past the end): the first rule from there on that is run
  // on every name (one without a slot that can change a name), or tags_ignore.size().
  std::vector<std::size_t> next_unslotted_rule;
  // The first rule that strips the name even when it matches nothing (a valid expression).
  std::size_t first_stripping_rule = 0;
  SlotTable removal_sequence;                             // the table's patterns that remove_tags removes, in order
  SlotTable versions;                                     // the table's version patterns, in order
  std::unordered_map<const Pattern*, int> pattern_slots;  // every table pattern above, with its slot or -1
  std::vector<TagTest> slot_tests;                        // per slot: the test of its rule
  std::vector<PatternPtr> tag_parts;                      // tests of the slots of patterns led by "\s"
  std::vector<std::uint64_t> run_on_slots;                // the slots whose test runs_on, one bit each
  std::shared_ptr<Regex> regex;          // the table the slots above were read from, held so that its patterns live
  std::vector<TagRule> modern_editions;  // the modern editions the patterns below were made of
  PatternTuple modern_edition_patterns;  // see TitleTags::modern_edition_patterns
  // The disc renames, and each variant under its first two bytes: normalize_discs leaves a name
  // that holds no variant as it is, and only the places of those pairs can hold one. Without
  // `disc_pairs_known` (a variant of one byte) every name is renamed as it comes.
  OrderedPairs disc_renames;
  std::array<std::uint64_t, 4> disc_first_bytes{};
  std::vector<std::pair<std::uint16_t, std::string>> disc_variants;  // sorted
  bool disc_pairs_known = false;

  // True when one of the version-ignore expressions is found in `name`: its version-like words
  // are part of its name.
  bool version_ignored(std::string_view name) const;
  // False only when `name` holds none of the disc rename variants.
  bool may_hold_disc_variant(std::string_view name) const;
};

// The compiled lists of a Config's current list contents, kept per Config.
struct TitlePatternCache {
  std::mutex mutex;
  std::shared_ptr<const CompiledTitleLists> current;
};

class TitleLists {
 public:
  // The compiled program-data expressions for the Config's current lists (compiled at most once
  // per list contents). A caller that analyses many names fetches them once and passes them to
  // the operations' forms that take them, which then skip the check that the lists are current.
  static std::shared_ptr<const CompiledTitleLists> compiled_lists(const Config& config);

  // A handle that keeps `lists` (made by compiled_lists, as every compiled lists object is) alive.
  static std::shared_ptr<const CompiledTitleLists> held_lists(const CompiledTitleLists& lists);
};

// The pieces of a name: its tags, a "(" and the next ")" with no parenthesis between, and the
// items of a comma list.
class TagPieces {
 public:
  // True for "(" and ")".
  static bool is_parenthesis(char c) { return c == '(' || c == ')'; }

  // True when `text` is "(" and ")" around text without parentheses.
  static bool is_literal_tag(std::string_view text);

  // Calls visit(item) for each item of the comma list `tag` (a literal tag), the text between
  // its parentheses cut at each ", " in turn, until visit returns false. The one reading of a
  // comma list for tag_holds and add_held_texts, which must agree.
  template <class Visit>
  static void for_each_list_item(std::string_view tag, Visit&& visit);

  // Calls visit(tag, follows_open) for each tag of `text` in order, a "(" and the next ")" with
  // no parenthesis between: `follows_open` is true when another "(" came after the last ")"
  // before it. Stops early when visit returns false.
  template <class Visit>
  static void for_each_tag(std::string_view text, Visit&& visit);

  // True when every match of `expression` is a piece of the name, a "(" and the first ")" after
  // it, and whether a piece holds a match follows from the piece alone. `runs_on` (when given)
  // is set when the expression ends in a lazy run of any characters, which may pass a "(".
  // Whatever the reading does not follow gives false, which only means that the rule is always
  // run as a pattern.
  static bool is_tag_shaped(std::string_view expression, bool* runs_on = nullptr);
};

template <class Visit>
void TagPieces::for_each_list_item(std::string_view tag, Visit&& visit) {
  const std::string_view items = tag.substr(1, tag.size() - 2);
  for (std::size_t start = 0;;) {
    const std::size_t comma = Text::find(items.substr(start), ", ");
    const std::size_t end = comma == std::string_view::npos ? items.size() : start + comma;
    if (!visit(items.substr(start, end - start)) || comma == std::string_view::npos) return;
    start = end + 2;
  }
}

template <class Visit>
void TagPieces::for_each_tag(std::string_view text, Visit&& visit) {
  std::size_t open = std::string_view::npos;
  bool follows_open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!is_parenthesis(text[i])) continue;
    if (text[i] == '(') {
      follows_open = open != std::string_view::npos;
      open = i;
    } else if (open != std::string_view::npos) {
      if (!visit(text.substr(open, i + 1 - open), follows_open)) return;
      open = std::string_view::npos;
      follows_open = false;
    }
  }
}
