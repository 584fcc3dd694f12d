#pragma once
// The tags of title names: which of the program data's tag rules the tags of a name leave
// possible, whether a tag holds an entry of a list, and the removal of the ignored, edition,
// date, video-standard, version and like tags that the short name goes without.
//
// Every operation is free of state and only reads the Config and its compiled lists, so it may
// run on any number of threads at once. Each thread remembers which rules every tag it has met
// matches; that memo only saves work.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "modules/title_lists.hpp"

// Which patterns of the table can be found in one name, as far as its tags and characters tell:
// a pattern of which every match is one whole piece of the name, a "(" and the first ")" after
// it (or one white-space character and such a piece), is ruled out when none of the name's
// pieces matches it, and any pattern whose required characters the name lacks. Valid while the
// lists it was made from live.
class TagMatches {
 public:
  // False only when `pattern` cannot be found in the name.
  bool may_contain(const PatternPtr& pattern) const { return may_contain(pattern.get()); }
  bool may_contain(const Pattern* pattern) const;

 private:
  friend class TitleTags;
  const CompiledTitleLists* lists_ = nullptr;
  std::vector<std::uint64_t> mask_;
  CharMask characters_;  // of the whole name, which rules out patterns whose characters it lacks
};

// Answers, for one text that may change between questions, which tag-shaped rules can match it:
// those whose slot is set in the mask of one of its pieces. Lives no longer than its lists.
class TagRuleFilter {
 public:
  explicit TagRuleFilter(const CompiledTitleLists& lists)
      : lists_(lists), word_count_((lists.slot_tests.size() + 63) / 64) {}

  // Makes the next question read the text's tags again: for a change that may keep its size.
  void forget() { seen_size_ = std::string_view::npos; }

  // Takes `mask` as the mask of `text`, as a question about `text` would have made it.
  void know(std::string_view text, std::vector<std::uint64_t> mask) {
    seen_size_ = text.size();
    mask_ = std::move(mask);
  }

  // False only when the rule of `slot` (no slot: -1) cannot match `text`.
  bool may_match(int slot, std::string_view text) {
    if (slot < 0) return true;
    // Removing, stripping and collapsing only ever shorten the text: a text of the size last
    // seen is the text last seen (a caller changing it in other ways calls forget()).
    if (text.size() != seen_size_) refresh(text);
    return slot_set(mask_, slot);
  }

  // The slots that the tags of `text` match, one bit each, kept until the text changes.
  const std::vector<std::uint64_t>& current_mask(std::string_view text) {
    if (text.size() != seen_size_) refresh(text);
    return mask_;
  }

  // The slots that the tags of `text` match, one bit each.
  std::vector<std::uint64_t> mask(std::string_view text) {
    refresh(text);
    return std::move(mask_);
  }

  // True when `slot` is set in `mask`.
  static bool slot_set(const std::vector<std::uint64_t>& mask, int slot) {
    return (mask[static_cast<std::size_t>(slot) / 64] >> (static_cast<std::size_t>(slot) % 64)) & 1U;
  }

 private:
  void refresh(std::string_view text);

  const CompiledTitleLists& lists_;
  const std::size_t word_count_;
  std::size_t seen_size_ = std::string_view::npos;
  std::vector<std::uint64_t> mask_;
};

class TitleTags {
 public:
  // Which of the table's patterns the tags of `name` leave possible (see TagMatches).
  static TagMatches tag_matches(std::string_view name, const CompiledTitleLists& lists);

  // The patterns of the modern editions for the production and retail check: a "string" entry
  // with its brackets escaped, found as its own tag or as an item of a comma list (tag_holds); a
  // "regex" entry as it is; other kinds give none. Made once per list contents.
  static const PatternTuple& modern_edition_patterns(const CompiledTitleLists& lists);

  // True when `tag` is the tag `entry` itself, or a comma list that holds the text of `entry` as
  // one of its items: "(Evercade, GOG)" holds "(Evercade)", "(Evercade Mini)" does not.
  static bool tag_holds(std::string_view tag, std::string_view entry);
  // Adds to `held` every entry that one of `tags` holds (tag_holds): each tag, and each item of a
  // comma list as a tag of its own. An entry is held by some tag exactly when it is in `held`.
  static void add_held_texts(const std::vector<std::string>& tags, std::unordered_set<std::string>& held);

  // The name without ignored and edition tags and without date, video-standard, preproduction,
  // unlicensed, version, magazine, OEM, rerelease and review tags. A name matching a
  // version-ignore expression keeps its long-version forms, which are part of its name. A
  // "string" rule also takes a comma list of listed tags that holds it ("(Evercade, GOG)").
  static std::string remove_tags(std::string_view name, const Config& config);
  // The same with the Config's compiled lists, and with `name`'s tag_matches when at hand (made
  // with `lists`; others are not used), whose mask is then not worked out again.
  static std::string remove_tags(std::string_view name, const CompiledTitleLists& lists,
                                 const TagMatches* matches = nullptr);
};
