#include "modules/title_tags.hpp"

#include <algorithm>
#include <bit>
#include <unordered_map>

#include "modules/base/bounded_cache.hpp"
#include "modules/base/per_thread.hpp"
#include "modules/base/text.hpp"
#include "modules/name_edits.hpp"

namespace {

// The slot masks of the pieces this thread has met, for one compiled lists object at a time (the
// offsets' owner). The words start over whenever the offsets do.
struct TagMemo {
  // Bounds the memory of a DAT whose names carry many distinct tags (serial numbers and the like).
  static constexpr std::size_t LIMIT = 4096;
  BoundedCache<std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>>> offsets{
      LIMIT};  // piece -> first word
  std::vector<std::uint64_t> words;
};

// Lasts one DAT.
PerThread<TagMemo> tag_memo([](TagMemo& memo) {
  memo.offsets.clear();
  memo.words = {};
});

// Where the slot mask of `tag` starts in the memo's words, worked out on the first meeting.
std::size_t tag_offset(TagMemo& memo, std::string_view tag, const CompiledTitleLists& lists, std::size_t word_count) {
  if (const auto* found = memo.offsets.find(tag)) return found->second;
  if (memo.offsets.make_room()) memo.words.clear();
  const std::size_t offset = memo.words.size();
  memo.words.resize(offset + word_count, 0);
  const CharMask characters = CharMask::of(tag);
  for (std::size_t slot = 0; slot < lists.slot_tests.size(); ++slot) {
    const TagTest& test = lists.slot_tests[slot];
    // The tag holds no other tag, so a tag-shaped pattern found in it spans the whole of it.
    if (test.pattern != nullptr ? test.pattern->may_occur_in(characters) && test.pattern->contains(tag)
                                : TitleTags::tag_holds(tag, test.literal))
      memo.words[offset + slot / 64] |= std::uint64_t{1} << (slot % 64);
  }
  memo.offsets.add(std::string(tag), offset);
  return offset;
}

// The first rule of tags_ignore from `from` on that may change a name whose tags match the
// slots of `mask`: one run on every name, or one whose slot is set. tags_ignore.size() if none.
std::size_t next_rule_to_run(std::size_t from, const std::vector<std::uint64_t>& mask,
                             const CompiledTitleLists& lists) {
  const std::size_t count = lists.tags_ignore.size();
  if (from >= count) return count;
  const std::size_t unslotted = lists.next_unslotted_rule[from];
  // The slotted rules' slots rise with their places: the first slot set from the first slotted
  // rule at or after `from` is the first slotted rule to run.
  const std::size_t slots = lists.slot_rules.size();
  std::size_t slot = static_cast<std::size_t>(std::lower_bound(lists.slot_rules.begin(), lists.slot_rules.end(), from) -
                                              lists.slot_rules.begin());
  while (slot < slots) {
    const std::uint64_t word = mask[slot / 64] >> (slot % 64);
    if (word == 0) {
      slot = (slot / 64 + 1) * 64;
      continue;
    }
    slot += static_cast<std::size_t>(std::countr_zero(word));
    return slot < slots ? std::min(unslotted, lists.slot_rules[slot]) : unslotted;
  }
  return unslotted;
}

// True when "(item)" is, as a tag of its own, one that a rule of the lists removes.
bool is_listed_item(std::string_view item, const CompiledTitleLists& lists) {
  const std::string tag = "(" + std::string(item) + ")";
  for (std::size_t i = 0; i < lists.tags_ignore.size(); ++i) {
    const PatternPtr& pattern = lists.tags_ignore_patterns[i];
    if (pattern
            ? pattern->contains(tag)
            : lists.tags_ignore_kinds[i] == CompiledTitleLists::RuleKind::string && lists.tags_ignore[i].text == tag)
      return true;
  }
  return false;
}

// Removes every tag of `text` that is a comma list holding the tag `entry` and made only of
// listed items ("(Evercade, GOG)" for the entry "(Evercade)"). A list that also names anything
// else ("(Kiosk, GameCube)") says more than where the copy came from, so it stays. Returns true
// when something was removed.
bool erase_edition_lists(std::string& text, std::string_view entry, const CompiledTitleLists& lists) {
  if (!TagPieces::is_literal_tag(entry)) return false;
  std::vector<std::string> found;
  TagPieces::for_each_tag(text, [&](std::string_view tag, bool) {
    if (tag == entry || !TitleTags::tag_holds(tag, entry)) return true;
    const std::vector<std::string> items = Text::split(tag.substr(1, tag.size() - 2), ", ");
    if (std::all_of(items.begin(), items.end(), [&](const std::string& item) { return is_listed_item(item, lists); }))
      found.emplace_back(tag);
    return true;
  });
  for (const std::string& tag : found) Text::erase_all(text, tag);
  return !found.empty();
}

}  // namespace

void TagRuleFilter::refresh(std::string_view text) {
  seen_size_ = text.size();
  mask_.assign(word_count_, 0);
  TagMemo& memo = tag_memo.get();
  if (memo.offsets.serve(lists_.id)) memo.words.clear();
  // The pieces: each "(" with the text up to the first ")" after it. A piece with no other "("
  // is a tag, looked up. One that holds another "(" can only be matched whole by a rule that
  // runs on over it, so those rules are let through; the others' matches in it are matches
  // in its last tag, which is looked up itself.
  TagPieces::for_each_tag(text, [&](std::string_view tag, bool follows_open) {
    const std::size_t offset = tag_offset(memo, tag, lists_, word_count_);
    for (std::size_t w = 0; w < word_count_; ++w) mask_[w] |= memo.words[offset + w];
    if (follows_open)
      for (std::size_t w = 0; w < word_count_; ++w) mask_[w] |= lists_.run_on_slots[w];
    return true;
  });
}

bool TagMatches::may_contain(const Pattern* pattern) const {
  if (lists_ == nullptr) return true;
  if (pattern != nullptr && !pattern->may_occur_in(characters_)) return false;
  const auto found = lists_->pattern_slots.find(pattern);
  return found == lists_->pattern_slots.end() || found->second < 0 || TagRuleFilter::slot_set(mask_, found->second);
}

TagMatches TitleTags::tag_matches(std::string_view name, const CompiledTitleLists& lists) {
  TagMatches matches;
  matches.lists_ = &lists;
  matches.mask_ = TagRuleFilter(lists).mask(name);
  matches.characters_ = CharMask::of(name);
  return matches;
}

const PatternTuple& TitleTags::modern_edition_patterns(const CompiledTitleLists& lists) {
  return lists.modern_edition_patterns;
}

bool TitleTags::tag_holds(std::string_view tag, std::string_view entry) {
  if (tag == entry) return true;
  // Most tags are checked against entries they do not hold: the cheap tests come first.
  if (tag.size() < entry.size() + 2 || entry.size() < 2 || tag.front() != '(' || entry.front() != '(') return false;
  const std::string_view item = entry.substr(1, entry.size() - 2);
  if (tag.find(item) == std::string_view::npos || tag.find(", ") == std::string_view::npos) return false;
  if (!TagPieces::is_literal_tag(entry) || !TagPieces::is_literal_tag(tag)) return false;
  bool held = false;
  TagPieces::for_each_list_item(tag, [&](std::string_view listed) {
    held = listed == item;
    return !held;
  });
  return held;
}

void TitleTags::add_held_texts(const std::vector<std::string>& tags, std::unordered_set<std::string>& held) {
  for (const std::string& tag : tags) {
    held.insert(tag);
    if (!TagPieces::is_literal_tag(tag) || tag.find(", ") == std::string::npos) continue;
    TagPieces::for_each_list_item(tag, [&held](std::string_view item) {
      held.insert("(" + std::string(item) + ")");
      return true;
    });
  }
}

std::string TitleTags::remove_tags(std::string_view name, const Config& config) {
  return remove_tags(name, *TitleLists::compiled_lists(config));
}

std::string TitleTags::remove_tags(std::string_view name, const CompiledTitleLists& lists, const TagMatches* matches) {
  using Kind = CompiledTitleLists::RuleKind;
  const Regex& regex = *lists.regex;
  std::string result(name);
  // Skips the rules that cannot match; every other step is taken as if each rule were run.
  TagRuleFilter filter(lists);
  if (matches != nullptr && matches->lists_ == &lists) filter.know(result, matches->mask_);
  // Every step only takes characters out: the characters of the name stay a superset.
  const CharMask characters = CharMask::of(result);

  // Only the rules that may change the name are run. Every change is followed by stripping, so
  // the one strip a skipped rule would have made is the strip of the first valid expression.
  bool stripped = false;
  for (std::size_t i = next_rule_to_run(0, filter.current_mask(result), lists); i < lists.tags_ignore.size();
       i = next_rule_to_run(i + 1, filter.current_mask(result), lists)) {
    if (!stripped && lists.first_stripping_rule < i) {
      NameEdits::strip_in_place(result);
      stripped = true;
    }
    const TagRule& rule = lists.tags_ignore[i];
    const int slot = lists.tags_ignore_slots[i];
    if (lists.tags_ignore_kinds[i] == Kind::regex) {
      const Pattern& pattern = *lists.tags_ignore_patterns[i];
      if (pattern.may_occur_in(characters) && filter.may_match(slot, result))
        NameEdits::remove_in_place(pattern, result);
      NameEdits::strip_in_place(result);
      stripped = true;
    } else {
      if (!filter.may_match(slot, result)) continue;
      const bool whole = NameEdits::contains_text(result, rule.text);
      if (whole) Text::erase_all(result, rule.text);
      if (!erase_edition_lists(result, rule.text, lists) && !whole) continue;
      NameEdits::collapse_in_place(result);
      NameEdits::strip_in_place(result);
    }
  }
  if (!stripped && lists.first_stripping_rule < lists.tags_ignore.size()) NameEdits::strip_in_place(result);

  // Each removal is followed by stripping and one collapsing pass, so runs of spaces shrink step
  // by step exactly as many times as there are patterns. A pass over text that is unchanged
  // since a pass that left no two adjacent spaces would change nothing, so it is skipped.
  bool may_hold_double_space = true;
  bool unchanged_since_strip = false;  // stripping and collapsing a stripped text change nothing
  std::size_t index = 0;
  // Inlined: it runs for every pattern of the sequence on every name, and the call itself costs
  // as much as the checks that rule most patterns out.
  auto remove_pattern = [&](const PatternPtr& pattern) __attribute__((always_inline)) {
    const int slot = lists.removal_sequence.slot(index++, pattern);
    const bool found = pattern->may_occur_in(characters) && filter.may_match(slot, result) && pattern->contains(result);
    // A version-ignore name keeps its long-version words (they are part of its name), and only
    // those: its revision, serial, preproduction and alt tags still go, as on any other name. The
    // expressions are searched only in a name that holds such words.
    if (found && pattern == regex.long_version && lists.version_ignored(result)) return;
    const bool removed = found && (result = pattern->remove(result), true);
    const bool stripped = (removed || !unchanged_since_strip) && NameEdits::strip_in_place(result);
    unchanged_since_strip = true;
    if (removed || stripped || may_hold_double_space) may_hold_double_space = !NameEdits::collapse_in_place(result);
  };
  for (const PatternTuple* tuple : {&regex.dates, &regex.mpal, &regex.ntsc, &regex.pal_60hz, &regex.pal,
                                    &regex.preproduction, &regex.secam, &regex.unl_group, &regex.versions}) {
    for (const PatternPtr& pattern : *tuple) remove_pattern(pattern);
  }
  for (const PatternPtr* pattern : {&regex.multimedia, &regex.oem, &regex.rerelease, &regex.review})
    remove_pattern(*pattern);
  return result;
}
