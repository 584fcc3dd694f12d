#include "modules/titletools.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cctype>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "modules/base/interruptible_pool.hpp"
#include "modules/base/text.hpp"
#include "modules/config/config.hpp"
#include "modules/regex_cache.hpp"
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
  std::vector<int> slots;

  // The slot of the pattern at place `index`, or -1 when `pattern` is not the one compiled there.
  int slot(std::size_t index, const PatternPtr& pattern) const {
    return index < patterns.size() && patterns[index] == pattern ? slots[index] : -1;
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
  PatternTuple modern_edition_patterns;  // see TitleTools::modern_edition_patterns
  // The disc renames, and each variant under its first two bytes: normalize_discs leaves a name
  // that holds no variant as it is, and only the places of those pairs can hold one. Without
  // `disc_pairs_known` (a variant of one byte) every name is renamed as it comes.
  OrderedPairs disc_renames;
  std::array<std::uint64_t, 4> disc_first_bytes{};
  std::vector<std::pair<std::uint16_t, std::string>> disc_variants;  // sorted
  bool disc_pairs_known = false;
};

struct TitlePatternCache {
  std::mutex mutex;
  std::shared_ptr<const CompiledTitleLists> current;
};

std::shared_ptr<TitlePatternCache> make_title_pattern_cache() { return std::make_shared<TitlePatternCache>(); }

namespace {

std::atomic<std::uint64_t> lists_counter{0};

// The patterns that give a title record its categories from its name.
PatternTuple category_patterns(const Regex& regex) {
  PatternTuple patterns;
  for (const PatternTuple* tuple : {&regex.addons, &regex.demos, &regex.preproduction, &regex.video})
    patterns.insert(patterns.end(), tuple->begin(), tuple->end());
  for (const PatternPtr* pattern : {&regex.programs, &regex.audio, &regex.bios, &regex.multimedia})
    patterns.push_back(*pattern);
  return patterns;
}

// The patterns that remove_tags removes after the ignored tags, in their order.
PatternTuple tag_removal_sequence(const Regex& regex) {
  PatternTuple sequence;
  for (const PatternTuple* tuple : {&regex.dates, &regex.mpal, &regex.ntsc, &regex.pal_60hz, &regex.pal,
                                    &regex.preproduction, &regex.secam, &regex.unl_group, &regex.versions})
    sequence.insert(sequence.end(), tuple->begin(), tuple->end());
  for (const PatternPtr* pattern : {&regex.multimedia, &regex.oem, &regex.rerelease, &regex.review})
    sequence.push_back(*pattern);
  return sequence;
}

bool is_parenthesis(char c) { return c == '(' || c == ')'; }

// Reads the character class that starts at `e[i]` ("["); true when it cannot match a parenthesis.
// `i` is left just past its "]". Only plain members, ranges and the escapes of letters "wdsWDS"
// or of punctuation are read; anything else gives false.
bool class_avoids_parentheses(std::string_view e, std::size_t& i) {
  ++i;
  const bool negated = i < e.size() && e[i] == '^';
  if (negated) ++i;
  bool open_listed = false, close_listed = false;
  bool first = true;
  while (i < e.size() && (e[i] != ']' || first)) {
    first = false;
    char low = e[i];
    if (low == '[') return false;  // POSIX classes and nested sets are not read
    if (low == '\\') {
      if (i + 1 >= e.size()) return false;
      const char escaped = e[i + 1];
      i += 2;
      if (std::string_view("wdsWDS").find(escaped) != std::string_view::npos) {
        // \W, \D and \S hold the parentheses: only a negated class is safe with them.
        if (!negated && std::string_view("WDS").find(escaped) != std::string_view::npos) return false;
        continue;
      }
      if (std::isalnum(static_cast<unsigned char>(escaped))) return false;
      low = escaped;
    } else {
      ++i;
    }
    char high = low;
    if (i + 1 < e.size() && e[i] == '-' && e[i + 1] != ']') {
      high = e[i + 1];
      if (high == '\\' || high == '[') return false;
      i += 2;
    }
    if (negated) {
      if (low == high) {
        open_listed = open_listed || low == '(';
        close_listed = close_listed || low == ')';
      }
    } else if (low <= ')' && high >= '(') {
      return false;
    }
  }
  if (i >= e.size()) return false;
  ++i;
  return !negated || (open_listed && close_listed);
}

// True when `rest` is a lazy run of any characters, ".*?", followed only by the ends of groups
// (each maybe optional) and the closing "\)": the run stops at the first ")" after it.
bool is_lazy_run_to_end(std::string_view rest) {
  if (!rest.starts_with(".*?") || !rest.ends_with("\\)")) return false;
  rest = rest.substr(3, rest.size() - 5);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == ')' && i + 1 < rest.size() && rest[i + 1] == '?') ++i;
    else if (rest[i] != ')') return false;
  }
  return true;
}

// True when every match of `expression` is a piece of the name, a "(" and the first ")" after
// it, and whether a piece holds a match follows from the piece alone. It is "\(", then items
// none of which can match a parenthesis, then "\)", with no alternation outside groups, no
// quantifier on either end, and nothing that looks outside the match (look-behinds, anchors,
// word boundaries, back references; a look-ahead of such items stays inside the piece). One
// lazy run of any characters may come last, just before the "\)" and the ends of its groups:
// nothing before it can take a ")", so it ends the match at the first one. Whatever this reading
// does not follow gives false, which only means that the rule is always run as a pattern.
bool is_tag_shaped(std::string_view e, bool* runs_on = nullptr) {
  if (e.size() < 4 || !e.starts_with("\\(") || !e.ends_with("\\)")) return false;
  if (std::any_of(e.begin(), e.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) return false;
  const std::size_t end = e.size() - 2;
  std::size_t i = 2;
  if (i < end && std::string_view("*+?{").find(e[i]) != std::string_view::npos) return false;
  int depth = 0;
  while (i < end) {
    const char c = e[i];
    if (c == '\\') {
      if (i + 1 >= end) return false;
      const char escaped = e[i + 1];
      if (is_parenthesis(escaped)) return false;
      const bool class_escape = std::string_view("wds").find(escaped) != std::string_view::npos;
      if (std::isalnum(static_cast<unsigned char>(escaped)) && !class_escape) return false;
      i += 2;
    } else if (c == '[') {
      if (!class_avoids_parentheses(e.substr(0, end), i)) return false;
    } else if (c == '(') {
      // Plain and non-capturing groups, and look-aheads: a look-ahead whose items cannot match a
      // parenthesis sees no further than the end of its tag. A look-behind could see before it.
      if (i + 1 < end && e[i + 1] == '*') return false;
      if (i + 1 < end && e[i + 1] == '?') {
        if (i + 2 >= end || std::string_view(":=!").find(e[i + 2]) == std::string_view::npos) return false;
        i += 3;
      } else {
        ++i;
      }
      ++depth;
    } else if (c == ')') {
      if (--depth < 0) return false;
      ++i;
    } else if (c == '.' && is_lazy_run_to_end(e.substr(i))) {
      if (runs_on != nullptr) *runs_on = true;
      i += 3;
    } else if (c == '.' || c == '^' || c == '$' || (c == '|' && depth == 0)) {
      return false;
    } else {
      ++i;
    }
  }
  return depth == 0;
}

// True when `text` is "(" and ")" around text without parentheses.
bool is_literal_tag(std::string_view text) {
  return text.size() >= 2 && text.front() == '(' && text.back() == ')' &&
         std::none_of(text.begin() + 1, text.end() - 1, is_parenthesis);
}

// Calls visit(item) for each item of the comma list `tag` (a literal tag), the text between its
// parentheses cut at each ", " in turn, until visit returns false. The one reading of a comma
// list for tag_holds and add_held_texts, which must agree.
template <class Visit>
void for_each_list_item(std::string_view tag, Visit&& visit) {
  const std::string_view items = tag.substr(1, tag.size() - 2);
  for (std::size_t start = 0;;) {
    const std::size_t comma = Text::find(items.substr(start), ", ");
    const std::size_t end = comma == std::string_view::npos ? items.size() : start + comma;
    if (!visit(items.substr(start, end - start)) || comma == std::string_view::npos) return;
    start = end + 2;
  }
}

// Calls visit(tag, follows_open) for each tag of `text` in order, a "(" and the next ")" with no
// parenthesis between: `follows_open` is true when another "(" came after the last ")" before it.
// Stops early when visit returns false.
template <class Visit>
void for_each_tag(std::string_view text, Visit&& visit) {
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

// `text` with every "(", ")", "[" and "]" escaped.
std::string escape_brackets(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size() + 4);
  for (char c : text) {
    if (c == '(' || c == ')' || c == '[' || c == ']') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

PatternTuple edition_patterns(const std::vector<TagRule>& rules, RegexCache& expressions) {
  PatternTuple patterns;
  for (const TagRule& rule : rules) {
    if (rule.kind == "string") {
      const std::string_view text = rule.text;
      const bool tag = text.size() >= 2 && text.front() == '(' && text.back() == ')';
      const std::string expression =
          tag ? "\\((?:[^()]*, )?" + escape_brackets(text.substr(1, text.size() - 2)) + "(?:, [^()]*)?\\)"
              : escape_brackets(text);
      if (PatternPtr pattern = expressions.get_shared(expression)) patterns.push_back(std::move(pattern));
    } else if (rule.kind == "regex") {
      if (PatternPtr pattern = expressions.get_shared(rule.text)) patterns.push_back(std::move(pattern));
    }
  }
  return patterns;
}

// The compiled expressions of the "regex" rules of `rules` (invalid ones left out).
PatternTuple rule_expressions(const std::vector<TagRule>& rules, RegexCache& expressions) {
  PatternTuple patterns;
  for (const TagRule& rule : rules) {
    if (rule.kind != "regex") continue;
    if (PatternPtr pattern = expressions.get_shared(rule.text)) patterns.push_back(std::move(pattern));
  }
  return patterns;
}

// Fills the indexes remove_tags uses to step from one rule that may change a name to the next.
void index_rules(CompiledTitleLists& lists) {
  using Kind = CompiledTitleLists::RuleKind;
  const std::size_t count = lists.tags_ignore.size();
  lists.next_unslotted_rule.assign(count + 1, count);
  lists.first_stripping_rule = count;
  for (std::size_t i = count; i-- > 0;) {
    const bool valid_expression = lists.tags_ignore_kinds[i] == Kind::regex && lists.tags_ignore_patterns[i];
    if (valid_expression) lists.first_stripping_rule = i;
    const bool always_run =
        lists.tags_ignore_slots[i] < 0 && (valid_expression || lists.tags_ignore_kinds[i] == Kind::string);
    lists.next_unslotted_rule[i] = always_run ? i : lists.next_unslotted_rule[i + 1];
  }
}

std::uint16_t byte_pair(char first, char second) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(first) << 8 | static_cast<unsigned char>(second));
}

// Fills the first bytes and byte pairs of the disc rename variants.
void index_disc_renames(CompiledTitleLists& lists) {
  lists.disc_pairs_known = true;
  for (const auto& [variant, standard] : lists.disc_renames) {
    if (variant.empty()) continue;  // renames nothing
    if (variant.size() < 2) {
      lists.disc_pairs_known = false;
      return;
    }
    const auto first = static_cast<unsigned char>(variant[0]);
    lists.disc_first_bytes[first / 64] |= std::uint64_t{1} << (first % 64);
    lists.disc_variants.emplace_back(byte_pair(variant[0], variant[1]), variant);
  }
  std::sort(lists.disc_variants.begin(), lists.disc_variants.end());
}

// False only when `name` holds none of the disc rename variants.
bool may_hold_disc_variant(std::string_view name, const CompiledTitleLists& lists) {
  if (!lists.disc_pairs_known) return true;
  const auto by_pair = [](const std::pair<std::uint16_t, std::string>& variant, std::uint16_t pair) {
    return variant.first < pair;
  };
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (((lists.disc_first_bytes[byte / 64] >> (byte % 64)) & 1U) == 0) continue;
    const std::uint16_t pair = byte_pair(name[i], name[i + 1]);
    for (auto variant = std::lower_bound(lists.disc_variants.begin(), lists.disc_variants.end(), pair, by_pair);
         variant != lists.disc_variants.end() && variant->first == pair; ++variant)
      if (name.substr(i).starts_with(variant->second)) return true;
  }
  return false;
}

std::shared_ptr<const CompiledTitleLists> compile_lists(const Config& config) {
  auto lists = std::make_shared<CompiledTitleLists>();
  RegexCache& expressions = RegexCache::program_data();
  lists->id = lists_counter.fetch_add(1, std::memory_order_relaxed) + 1;
  lists->regex = config.regex;
  lists->tags_ignore = config.tags_ignore;
  lists->version_ignore = config.version_ignore;
  lists->tags_ignore_patterns.reserve(config.tags_ignore.size());
  lists->tags_ignore_kinds.reserve(config.tags_ignore.size());
  auto add_slot = [&lists](TagTest test) {
    lists->slot_tests.push_back(std::move(test));
    return static_cast<int>(lists->slot_tests.size() - 1);
  };
  // The slot of a tag-shaped pattern, or of one whitespace character and a tag-shaped rest: a
  // match of that holds a match of its rest, which is a whole tag. -1 for any other pattern.
  auto pattern_slot = [&](const PatternPtr& pattern) {
    bool runs_on = false;
    const std::string& expression = pattern->expression();
    if (is_tag_shaped(expression, &runs_on)) return add_slot({pattern.get(), {}, runs_on});
    const std::string_view rest = std::string_view(expression).substr(std::min<std::size_t>(2, expression.size()));
    if (!expression.starts_with("\\s") || !is_tag_shaped(rest, &runs_on)) return -1;
    try {
      lists->tag_parts.push_back(std::make_shared<const Pattern>(rest, pattern->ignore_case()));
    } catch (const RegexError&) {
      return -1;
    }
    return add_slot({lists->tag_parts.back().get(), {}, runs_on});
  };
  std::unordered_map<const Pattern*, int>& pattern_slots = lists->pattern_slots;  // a pattern met twice keeps its slot
  auto slot_table = [&](PatternTuple patterns) {
    SlotTable table;
    for (const PatternPtr& pattern : patterns) {
      int slot = -1;
      if (pattern) {
        auto [place, added] = pattern_slots.try_emplace(pattern.get(), -1);
        if (added) place->second = pattern_slot(pattern);
        slot = place->second;
      }
      table.slots.push_back(slot);
    }
    table.patterns = std::move(patterns);
    return table;
  };
  for (const TagRule& rule : config.tags_ignore) {
    using Kind = CompiledTitleLists::RuleKind;
    const Kind kind = rule.kind == "regex" ? Kind::regex : rule.kind == "string" ? Kind::string : Kind::other;
    lists->tags_ignore_kinds.push_back(kind);
    lists->tags_ignore_patterns.push_back(kind == Kind::regex ? expressions.get_shared(rule.text) : nullptr);
    const PatternPtr& pattern = lists->tags_ignore_patterns.back();
    int slot = pattern ? pattern_slot(pattern) : -1;
    if (kind == Kind::string && is_literal_tag(rule.text)) slot = add_slot({nullptr, rule.text});
    lists->tags_ignore_slots.push_back(slot);
    if (slot >= 0) lists->slot_rules.push_back(lists->tags_ignore_slots.size() - 1);
  }
  index_rules(*lists);
  for (const std::string& expression : config.version_ignore) {
    if (PatternPtr pattern = expressions.get_shared(expression))
      lists->version_ignore_patterns.push_back(std::move(pattern));
  }
  lists->disc_renames = config.tags_disc_rename;
  index_disc_renames(*lists);
  lists->modern_editions = config.tags_modern_editions;
  lists->modern_edition_patterns = edition_patterns(config.tags_modern_editions, expressions);
  if (config.regex) {
    lists->removal_sequence = slot_table(tag_removal_sequence(*config.regex));
    lists->versions = slot_table(config.regex->versions);
    slot_table(category_patterns(*config.regex));
  }
  // The edition tie-breaks test the expressions of their lists as they are.
  slot_table(lists->modern_edition_patterns);
  for (const std::vector<TagRule>* rules :
       {&config.tags_budget_editions, &config.tags_promote_editions, &config.tags_demote_editions})
    slot_table(rule_expressions(*rules, expressions));
  lists->run_on_slots.assign((lists->slot_tests.size() + 63) / 64, 0);
  for (std::size_t slot = 0; slot < lists->slot_tests.size(); ++slot)
    if (lists->slot_tests[slot].runs_on) lists->run_on_slots[slot / 64] |= std::uint64_t{1} << (slot % 64);
  return lists;
}

bool lists_current(const CompiledTitleLists* lists, const Config& config) {
  return lists != nullptr && lists->regex == config.regex && lists->tags_ignore == config.tags_ignore &&
         lists->version_ignore == config.version_ignore && lists->modern_editions == config.tags_modern_editions &&
         lists->disc_renames == config.tags_disc_rename;
}

}  // namespace

std::shared_ptr<const CompiledTitleLists> TitleTools::compiled_lists(const Config& config) {
  TitlePatternCache* cache = config.title_pattern_cache.get();
  if (cache == nullptr) return compile_lists(config);
  std::lock_guard lock(cache->mutex);
  if (!lists_current(cache->current.get(), config)) cache->current = compile_lists(config);
  return cache->current;
}

namespace {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The slot masks of the pieces this thread has met, for one compiled lists object at a time.
struct TagMemo {
  // Bounds the memory of a DAT whose names carry many distinct tags (serial numbers and the like).
  static constexpr std::size_t LIMIT = 4096;
  std::uint64_t lists_id = 0;
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> offsets;  // piece -> first word
  std::vector<std::uint64_t> words;
};

thread_local TagMemo tag_memo;

// What one pattern finds in each tag this thread has met (the text of its first match), for
// one pattern at a time. Most names share a few dozen tags, so each is searched once.
struct TagFindMemo {
  static constexpr std::size_t LIMIT = 4096;
  PatternPtr pattern;       // held, so that no other pattern can take its address while the memo lasts
  bool tag_shaped = false;  // is_tag_shaped of the pattern, without a lazy run
  std::unordered_map<std::string, std::optional<std::string>, TextHash, std::equal_to<>> found;

  // Starts over for `wanted` when it is not the pattern remembered, or when the memo is full.
  void use(const PatternPtr& wanted) {
    if (pattern == wanted && found.size() < LIMIT) return;
    if (pattern != wanted) {
      bool runs_on = false;
      tag_shaped = wanted != nullptr && is_tag_shaped(wanted->expression(), &runs_on) && !runs_on;
    }
    pattern = wanted;
    found.clear();
  }

  // What the pattern finds in `tag`, if anything.
  const std::optional<std::string>& in_tag(std::string_view tag) {
    if (auto known = found.find(tag); known != found.end()) return known->second;
    std::optional<std::string> text;
    if (std::optional<RegexMatch> match = pattern->search(tag)) text = match->group(tag);
    return found.emplace(std::string(tag), std::move(text)).first->second;
  }
};

thread_local TagFindMemo language_memo;
thread_local TagFindMemo region_memo;

// The memos are made in every thread before its first task.
[[maybe_unused]] const bool MEMOS_MADE_EARLY = (SharedThreads::prepare_each_thread([] {
                                                  tag_memo.words.size();
                                                  language_memo.found.size();
                                                  region_memo.found.size();
                                                }),
                                                true);

// The text of the first match of `pattern` in `name`. A pattern of which every match is one
// whole tag finds the first of the name's tags that it matches, so only the tags are searched.
std::optional<std::string> first_match(TagFindMemo& memo, const PatternPtr& pattern, std::string_view name) {
  memo.use(pattern);
  if (!memo.tag_shaped) {
    std::optional<RegexMatch> match = pattern->search(name);
    if (!match) return std::nullopt;
    return match->group(name);
  }
  std::optional<std::string> first;
  for_each_tag(name, [&](std::string_view tag, bool) {
    first = memo.in_tag(tag);
    return !first;
  });
  return first;
}

// Answers, for one text that may change between questions, which tag-shaped rules can match it:
// those whose slot is set in the mask of one of its pieces.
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

  static bool slot_set(const std::vector<std::uint64_t>& mask, int slot) {
    return (mask[static_cast<std::size_t>(slot) / 64] >> (static_cast<std::size_t>(slot) % 64)) & 1U;
  }

 private:
  void refresh(std::string_view text) {
    seen_size_ = text.size();
    mask_.assign(word_count_, 0);
    TagMemo& memo = tag_memo;
    if (memo.lists_id != lists_.id || memo.offsets.size() >= TagMemo::LIMIT) {
      memo.lists_id = lists_.id;
      memo.offsets.clear();
      memo.words.clear();
    }
    // The pieces: each "(" with the text up to the first ")" after it. A piece with no other "("
    // is a tag, looked up. One that holds another "(" can only be matched whole by a rule that
    // runs on over it, so those rules are let through; the others' matches in it are matches
    // in its last tag, which is looked up itself.
    for_each_tag(text, [&](std::string_view tag, bool follows_open) {
      const std::size_t offset = tag_offset(memo, tag);
      for (std::size_t w = 0; w < word_count_; ++w) mask_[w] |= memo.words[offset + w];
      if (follows_open)
        for (std::size_t w = 0; w < word_count_; ++w) mask_[w] |= lists_.run_on_slots[w];
      return true;
    });
  }

  std::size_t tag_offset(TagMemo& memo, std::string_view tag) const {
    if (auto found = memo.offsets.find(tag); found != memo.offsets.end()) return found->second;
    const std::size_t offset = memo.words.size();
    memo.words.resize(offset + word_count_, 0);
    const CharMask characters = CharMask::of(tag);
    for (std::size_t slot = 0; slot < lists_.slot_tests.size(); ++slot) {
      const TagTest& test = lists_.slot_tests[slot];
      // The tag holds no other tag, so a tag-shaped pattern found in it spans the whole of it.
      if (test.pattern != nullptr ? test.pattern->may_occur_in(characters) && test.pattern->contains(tag)
                                  : TitleTools::tag_holds(tag, test.literal))
        memo.words[offset + slot / 64] |= std::uint64_t{1} << (slot % 64);
    }
    memo.offsets.emplace(std::string(tag), offset);
    return offset;
  }

  const CompiledTitleLists& lists_;
  const std::size_t word_count_;
  std::size_t seen_size_ = std::string_view::npos;
  std::vector<std::uint64_t> mask_;
};

}  // namespace

namespace {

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

bool version_ignored(std::string_view name, const CompiledTitleLists& lists) {
  for (const PatternPtr& pattern : lists.version_ignore_patterns) {
    if (pattern->contains(name)) return true;
  }
  return false;
}

// A byte that may begin a white-space character for Text::strip (ASCII white space, the ASCII
// separators, or any non-ASCII lead byte, checked exactly by Text::strip).
bool may_be_space(unsigned char byte) {
  return byte == ' ' || (byte >= 0x09 && byte <= 0x0D) || (byte >= 0x1C && byte <= 0x1F) || byte >= 0x80;
}

// Strips white space at both ends; returns true when that changed the text.
bool strip_in_place(std::string& text) {
  if (text.empty()) return false;
  if (!may_be_space(static_cast<unsigned char>(text.front())) && !may_be_space(static_cast<unsigned char>(text.back())))
    return false;
  // Cut in place: most names keep their buffer.
  const std::string_view kept = Text::stripped(text);
  if (kept.size() == text.size()) return false;
  const auto start = static_cast<std::size_t>(kept.data() - text.data());
  text.erase(start + kept.size());
  text.erase(0, start);
  return true;
}

// The offset of the first two adjacent spaces, or npos.
std::size_t double_space(std::string_view text) {
  for (std::size_t i = text.find(' '); i != std::string_view::npos && i + 1 < text.size(); i = text.find(' ', i + 1))
    if (text[i + 1] == ' ') return i;
  return std::string_view::npos;
}

// One left-to-right pass replacing each pair of adjacent spaces by one space (so three spaces
// become two), in place. Returns true when the text then holds no two adjacent spaces.
bool collapse_in_place(std::string& text) {
  std::size_t read = double_space(text);
  if (read == std::string_view::npos) return true;
  const std::size_t size = text.size();
  std::size_t write = read;
  while (read < size) {
    const bool pair = text[read] == ' ' && read + 1 < size && text[read + 1] == ' ';
    text[write++] = text[read];
    read += pair ? 2 : 1;
  }
  text.resize(write);
  return double_space(text) == std::string_view::npos;
}

// Removes every match of `pattern`; leaves the text untouched when there is none. Returns true
// when there was a match.
bool remove_in_place(const Pattern& pattern, std::string& text) {
  if (!pattern.contains(text)) return false;
  text = pattern.remove(text);
  return true;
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
  if (!is_literal_tag(entry)) return false;
  std::vector<std::string> found;
  for_each_tag(text, [&](std::string_view tag, bool) {
    if (tag == entry || !TitleTools::tag_holds(tag, entry)) return true;
    const std::vector<std::string> items = Text::split(tag.substr(1, tag.size() - 2), ", ");
    if (std::all_of(items.begin(), items.end(), [&](const std::string& item) { return is_listed_item(item, lists); }))
      found.emplace_back(tag);
    return true;
  });
  for (const std::string& tag : found) Text::erase_all(text, tag);
  return !found.empty();
}

void replace_in_place(std::string& text, std::string_view from, std::string_view to) {
  if (Text::find(text, from) != std::string::npos) text = Text::replace_all(text, from, to);
}

bool contains_text(std::string_view text, std::string_view needle) {
  return Text::find(text, needle) != std::string_view::npos;
}

// The text without its first and last code point.
std::string inner_text(std::string_view text) {
  // Between two one-byte characters (a tag's parentheses) the inner text is the bytes between.
  const auto one_byte = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  if (text.size() >= 2 && one_byte(text.front()) && one_byte(text.back()))
    return std::string(text.substr(1, text.size() - 2));
  std::size_t length = Text::length(text);
  if (length < 2) return {};
  return Text::slice(text, 1, length - 2);
}

// The byte offset where the code point that ends just before `offset` begins.
std::size_t previous_code_point(std::string_view text, std::size_t offset) {
  if (offset == 0) return 0;
  std::size_t start = offset - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return start;
}

}  // namespace

PatternTuple TitleTools::modern_edition_patterns(const Config& config) {
  return compiled_lists(config)->modern_edition_patterns;
}

const PatternTuple& TitleTools::modern_edition_patterns(const CompiledTitleLists& lists) {
  return lists.modern_edition_patterns;
}

bool TitleTools::tag_holds(std::string_view tag, std::string_view entry) {
  if (tag == entry) return true;
  // Most tags are checked against entries they do not hold: the cheap tests come first.
  if (tag.size() < entry.size() + 2 || entry.size() < 2 || tag.front() != '(' || entry.front() != '(') return false;
  const std::string_view item = entry.substr(1, entry.size() - 2);
  if (tag.find(item) == std::string_view::npos || tag.find(", ") == std::string_view::npos) return false;
  if (!is_literal_tag(entry) || !is_literal_tag(tag)) return false;
  bool held = false;
  for_each_list_item(tag, [&](std::string_view listed) {
    held = listed == item;
    return !held;
  });
  return held;
}

bool TagMatches::may_contain(const Pattern* pattern) const {
  if (lists_ == nullptr) return true;
  if (pattern != nullptr && !pattern->may_occur_in(characters_)) return false;
  const auto found = lists_->pattern_slots.find(pattern);
  return found == lists_->pattern_slots.end() || found->second < 0 || TagRuleFilter::slot_set(mask_, found->second);
}

void TitleTools::add_held_texts(const std::vector<std::string>& tags, std::unordered_set<std::string>& held) {
  for (const std::string& tag : tags) {
    held.insert(tag);
    if (!is_literal_tag(tag) || tag.find(", ") == std::string::npos) continue;
    for_each_list_item(tag, [&held](std::string_view item) {
      held.insert("(" + std::string(item) + ")");
      return true;
    });
  }
}

namespace {

// False when no byte of `text` is the first byte of any of `texts`, so that `text` holds none of
// them. One pass over `text`, for a name that is searched for each of a list of characters.
bool holds_first_byte_of_any(std::string_view text, const std::vector<std::string>& texts) {
  std::array<bool, 256> first{};
  for (const std::string& entry : texts) {
    if (entry.empty()) continue;
    first[static_cast<unsigned char>(entry.front())] = true;
  }
  return std::any_of(text.begin(), text.end(), [&first](char c) { return first[static_cast<unsigned char>(c)]; });
}

}  // namespace

TagMatches TitleTools::tag_matches(std::string_view name, const CompiledTitleLists& lists) {
  TagMatches matches;
  matches.lists_ = &lists;
  matches.mask_ = TagRuleFilter(lists).mask(name);
  matches.characters_ = CharMask::of(name);
  return matches;
}

std::string TitleTools::replace_invalid_characters(std::string_view name, const Config& config, bool is_header_detail) {
  static const Pattern COLON_BEFORE_SPACE(R"((\S):\s)");
  std::string result(name);
  // Most names hold none of the characters, which one pass over the name tells.
  if (holds_first_byte_of_any(name, config.sanitized_characters)) {
    for (const std::string& character : config.sanitized_characters) {
      if (character.empty() || !contains_text(result, character)) continue;
      if (character == ":") {
        if (COLON_BEFORE_SPACE.contains(result)) result = COLON_BEFORE_SPACE.sub(result, R"(\1 - )");
        replace_in_place(result, ":", "-");
      } else if (character == "\"") {
        result = Text::replace_all(result, character, "'");
      } else if (character == "\\" || character == "/") {
        if (is_header_detail) result = Text::replace_all(result, character, "-");
      } else {
        result = Text::replace_all(result, character, "-");
      }
    }
  }
  if (!is_header_detail && result.starts_with('.')) result.replace(0, 1, "\xEF\xBC\x8E");
  return result;
}

std::string TitleTools::normalize_discs(std::string_view name, const Config& config, const CompiledTitleLists& lists) {
  if (!may_hold_disc_variant(name, lists)) return std::string(name);
  return normalize_discs(name, config);
}

std::string TitleTools::normalize_discs(std::string_view name, const Config& config) {
  std::string result(name);
  for (const auto& [variant, standard] : config.tags_disc_rename) {
    if (!variant.empty()) replace_in_place(result, variant, standard);
  }
  return result;
}

std::string TitleTools::remove_tags(std::string_view name, const Config& config) {
  return remove_tags(name, config, *compiled_lists(config));
}

std::string TitleTools::remove_tags(std::string_view name, const Config& config, const CompiledTitleLists& lists) {
  return remove_tags(name, config, lists, nullptr);
}

std::string TitleTools::remove_tags(std::string_view name, const Config& config, const CompiledTitleLists& lists,
                                    const TagMatches& matches) {
  return remove_tags(name, config, lists, matches.lists_ == &lists ? &matches.mask_ : nullptr);
}

std::string TitleTools::remove_tags(std::string_view name, const Config& config, const CompiledTitleLists& lists,
                                    const std::vector<std::uint64_t>* known_mask) {
  using Kind = CompiledTitleLists::RuleKind;
  const Regex& regex = *config.regex;
  std::string result(name);
  // Skips the rules that cannot match; every other step is taken as if each rule were run.
  TagRuleFilter filter(lists);
  if (known_mask != nullptr) filter.know(result, *known_mask);
  // Every step only takes characters out: the characters of the name stay a superset.
  const CharMask characters = CharMask::of(result);

  // Only the rules that may change the name are run. Every change is followed by stripping, so
  // the one strip a skipped rule would have made is the strip of the first valid expression.
  bool stripped = false;
  for (std::size_t i = next_rule_to_run(0, filter.current_mask(result), lists); i < lists.tags_ignore.size();
       i = next_rule_to_run(i + 1, filter.current_mask(result), lists)) {
    if (!stripped && lists.first_stripping_rule < i) {
      strip_in_place(result);
      stripped = true;
    }
    const TagRule& rule = lists.tags_ignore[i];
    const int slot = lists.tags_ignore_slots[i];
    if (lists.tags_ignore_kinds[i] == Kind::regex) {
      const Pattern& pattern = *lists.tags_ignore_patterns[i];
      if (pattern.may_occur_in(characters) && filter.may_match(slot, result)) remove_in_place(pattern, result);
      strip_in_place(result);
      stripped = true;
    } else {
      if (!filter.may_match(slot, result)) continue;
      const bool whole = contains_text(result, rule.text);
      if (whole) Text::erase_all(result, rule.text);
      if (!erase_edition_lists(result, rule.text, lists) && !whole) continue;
      collapse_in_place(result);
      strip_in_place(result);
    }
  }
  if (!stripped && lists.first_stripping_rule < lists.tags_ignore.size()) strip_in_place(result);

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
    if (found && pattern == regex.long_version && version_ignored(result, lists)) return;
    const bool removed = found && (result = pattern->remove(result), true);
    const bool stripped = (removed || !unchanged_since_strip) && strip_in_place(result);
    unchanged_since_strip = true;
    if (removed || stripped || may_hold_double_space) may_hold_double_space = !collapse_in_place(result);
  };
  for (const PatternTuple* tuple : {&regex.dates, &regex.mpal, &regex.ntsc, &regex.pal_60hz, &regex.pal,
                                    &regex.preproduction, &regex.secam, &regex.unl_group, &regex.versions}) {
    for (const PatternPtr& pattern : *tuple) remove_pattern(pattern);
  }
  for (const PatternPtr* pattern : {&regex.multimedia, &regex.oem, &regex.rerelease, &regex.review})
    remove_pattern(*pattern);
  return result;
}

std::string TitleTools::regions(std::string_view name, const Config& config, std::string_view method) {
  const PatternPtr& pattern = config.regex->region_order_default;
  if (!pattern) return {};
  const std::optional<std::string> found = first_match(region_memo, pattern, name);
  if (!found) return {};
  const std::string& tag = *found;
  if (method == "remove") {
    std::string result(name);
    Text::erase_all(result, " " + tag);
    return Text::strip(result);
  }
  if (method == "get") return Text::replace_all(inner_text(tag), "Export", "World");
  return {};
}

std::string TitleTools::languages(std::string_view name, const std::vector<std::string>& tags, const Config& config,
                                  std::string_view method) {
  const PatternPtr& pattern = config.regex->languages;
  std::vector<std::string> collected;
  if (!tags.empty()) {
    language_memo.use(pattern);
    for (const std::string& tag : tags) {
      if (const std::optional<std::string>& text = language_memo.in_tag(tag)) collected.push_back(*text);
    }
  } else {
    std::optional<RegexMatch> match = pattern->search(name);
    collected.push_back(match ? match->group(name) : std::string());
  }
  if (collected.empty()) return {};

  if (method == "remove") {
    std::string result(name);
    for (const std::string& text : collected) {
      Text::erase_all(result, text);
      collapse_in_place(result);
      strip_in_place(result);
    }
    return result;
  }
  if (method == "get") return inner_text(Text::strip(collected.front()));
  return {};
}

std::string TitleTools::get_region_free_name(std::string_view name, const std::vector<std::string>& tags,
                                             const Config& config) {
  std::string result(name);
  std::string without_region = regions(result, config, "remove");
  if (!without_region.empty()) result = std::move(without_region);
  std::string without_languages = languages(result, tags, config, "remove");
  if (!without_languages.empty()) result = std::move(without_languages);
  if (result.empty()) return std::string(name);
  return result;
}

std::string TitleTools::get_short_name(std::string_view name, const std::vector<std::string>& tags,
                                       const Config& config) {
  return get_short_name(name, tags, config, *compiled_lists(config));
}

std::string TitleTools::get_short_name(std::string_view name, const std::vector<std::string>& tags,
                                       const Config& config, const CompiledTitleLists& lists) {
  return get_short_name(name, tags, config, lists, nullptr);
}

std::string TitleTools::get_short_name(std::string_view name, const std::vector<std::string>& tags,
                                       const Config& config, const CompiledTitleLists& lists,
                                       const TagMatches& matches) {
  return get_short_name(name, tags, config, lists, &matches);
}

std::string TitleTools::get_short_name(std::string_view name, const std::vector<std::string>& tags,
                                       const Config& config, const CompiledTitleLists& lists,
                                       const TagMatches* matches) {
  std::string result = normalize_discs(name, config, lists);
  // The matches are those of `name`: of any use only while the discs left it as it was.
  const bool known = matches != nullptr && matches->lists_ == &lists && result == name;
  result = remove_tags(result, config, lists, known ? &matches->mask_ : nullptr);
  result = get_region_free_name(result, tags, config);
  return Text::lower(Text::strip(result));
}

std::string TitleTools::get_group_name(std::string_view name, const Config& config) {
  return get_group_name(name, config, *compiled_lists(config));
}

std::string TitleTools::get_group_name(std::string_view name, const Config& config, const CompiledTitleLists& lists) {
  const Regex& regex = *config.regex;
  std::string result = Text::rstrip(name);

  std::size_t bracket = result.find('(');
  if (bracket != std::string::npos) {
    // Cut just before the character in front of the first "(" (normally its space). With the
    // "(" at the very start there is none, and the last character goes instead.
    std::size_t cut = bracket > 0 ? previous_code_point(result, bracket) : previous_code_point(result, result.size());
    result = Text::rstrip(std::string_view(result).substr(0, cut));
  }

  const std::array<const PatternPtr*, 13> sequence = {&regex.dreamcast_version,
                                                      &regex.fmtowns_version,
                                                      &regex.long_version,
                                                      &regex.mpal_1,
                                                      &regex.ntsc_1,
                                                      &regex.ntsc_2,
                                                      &regex.ntsc_pal,
                                                      &regex.pal_60,
                                                      &regex.pal_1,
                                                      &regex.pal_2,
                                                      &regex.ntsc_pal,
                                                      &regex.secam_1,
                                                      &regex.secam_2};
  bool unchanged_since_strip = false;
  // Every step only takes characters out: the characters of the name stay a superset.
  const CharMask characters = CharMask::of(result);
  for (const PatternPtr* pattern : sequence) {
    const bool found = (*pattern)->may_occur_in(characters) && (*pattern)->contains(result);
    // As in remove_tags: only the long-version words of a version-ignore name stay.
    if (found && *pattern == regex.long_version && version_ignored(result, lists)) continue;
    const bool removed = found && (result = (*pattern)->remove(result), true);
    if (removed || !unchanged_since_strip) strip_in_place(result);
    unchanged_since_strip = true;
  }

  result = Text::lower(result);
  collapse_in_place(result);
  return Text::strip(result);
}

bool TitleTools::check_title_equivalence(const DatNode& title_1, const DatNode& title_2, const TitleSet& title_set) {
  if (title_1.short_name != title_2.short_name || title_1.is_demo != title_2.is_demo) return false;
  // A view, so that each category is told apart by its size before any text is compared.
  constexpr std::string_view BIOS = "BIOS";
  auto is_bios = [BIOS](const DatNode& title) {
    return std::find(title.categories.begin(), title.categories.end(), BIOS) != title.categories.end();
  };
  if (is_bios(title_1) || is_bios(title_2)) return false;
  if (!title_set.empty() && (!title_set.contains(&title_1) || !title_set.contains(&title_2))) return false;
  return true;
}

TitleGroups& TitleTools::convert_to_virtual_titles(const TitleSet& title_set, TitleGroups& compare_groups,
                                                   const std::string& title_group, const Config& config) {
  const Regex& regex = *config.regex;
  TitleSet& group = compare_groups[title_group];
  for (const DatNodePtr& compilation : title_set) {
    for (const auto& [game, contained] : compilation->contains_titles) {
      if (Text::lower(game) != title_group) continue;

      std::string preproduction_tag;
      for (const PatternPtr& pattern : regex.preproduction) {
        if (std::optional<RegexMatch> match = pattern->search(compilation->full_name)) {
          preproduction_tag = " " + match->group(compilation->full_name);
          break;
        }
      }

      std::string languages_text;
      const std::string& original = compilation->languages_title_orig_str;
      std::vector<std::string> parts;
      if (contains_text(original, "+")) parts = Text::split(original, "+");
      if (!parts.empty() && contained.position >= 1 && static_cast<std::size_t>(contained.position) <= parts.size()) {
        languages_text = " (" + parts[contained.position - 1] + ")";
      } else if (!compilation->languages.empty()) {
        // Also taken when the game's position has no part in the compilation's "+" tag.
        languages_text = " (" + Text::join(compilation->languages, ",") + ")";
      }

      std::string full_name = ":V: " + game + " (" + Text::join(compilation->regions, ", ") + ")" + languages_text +
                              preproduction_tag + " • " + compilation->full_name;
      bool present = std::any_of(group.begin(), group.end(),
                                 [&](const DatNodePtr& title) { return title->full_name == full_name; });
      if (present) continue;

      DatNodePtr virtual_title = compilation->deep_copy();
      virtual_title->full_name = std::move(full_name);
      virtual_title->short_name = Text::lower(game);
      std::string language_list = Text::strip(languages_text);
      Text::erase_all(language_list, "(");
      Text::erase_all(language_list, ")");
      virtual_title->languages = Text::split(language_list, ",");
      virtual_title->clonelist_priority = contained.priority;
      group.insert(std::move(virtual_title));
    }
  }
  return compare_groups;
}

namespace {

// The kind under which a version pattern's value is stored, or null for the kinds that only
// set the preproduction flag.
const char* version_kind(const Regex& regex, const PatternPtr& pattern) {
  if (pattern == regex.revision) return "revision";
  if (pattern == regex.sega_panasonic_ring_code || pattern == regex.sega_ringedge_serial) return "sega";
  if (pattern == regex.nec_mastering_code) return "nec";
  if (pattern == regex.beta) return "beta";
  if (pattern == regex.alpha) return "alpha";
  if (pattern == regex.proto) return "proto";
  if (pattern == regex.preprod || pattern == regex.dev) return nullptr;
  if (pattern == regex.build) return "build";
  if (pattern == regex.alt) return "alt";
  if (pattern == regex.ps_firmware) return "firmware";
  if (pattern == regex.ps1_2_id || pattern == regex.ps3_id || pattern == regex.ps3_digital_id ||
      pattern == regex.ps4_id || pattern == regex.ps5_id || pattern == regex.psp_id || pattern == regex.ps_vita_id)
    return "playstation";
  if (pattern == regex.benesse_id) return "benesse";
  return "version";
}

bool is_preproduction_kind(const Regex& regex, const PatternPtr& pattern) {
  return pattern == regex.beta || pattern == regex.alpha || pattern == regex.proto || pattern == regex.preprod ||
         pattern == regex.dev;
}

// The decimal digits of a run of (any Unicode) digits, in ASCII, without leading zeros ("0"
// when all are zero).
std::string ascii_number(std::string_view digits) {
  std::string ascii;
  for (char32_t code_point : Text::decode(digits)) {
    int value = Text::digit_value(code_point);
    if (value >= 0 && !(ascii.empty() && value == 0)) ascii.push_back(static_cast<char>('0' + value));
  }
  return ascii.empty() ? "0" : ascii;
}

// The value of a run of (any Unicode) digits; only called on short, fixed-length runs.
int digits_value(std::string_view digits) {
  int value = 0;
  for (char32_t code_point : Text::decode(digits)) value = value * 10 + std::max(Text::digit_value(code_point), 0);
  return value;
}

std::string largest_number(const std::vector<std::string>& runs) {
  std::string best;
  for (const std::string& run : runs) {
    std::string number = ascii_number(run);
    if (best.empty() || number.size() > best.size() || (number.size() == best.size() && number > best)) best = number;
  }
  return best;
}

std::string greatest_text(const std::vector<std::string>& texts) {
  std::string best;
  for (const std::string& text : texts) best = std::max(best, text);
  return best;
}

// Makes "Version 1.2", " v1.2" and "(v1.2beta)" forms look like the "(v1.2)" tag; true when any
// form was rewritten. `allowed()` is asked once, when the first form is found: false leaves the
// text as it is.
template <typename Allowed>
bool rewrite_word_versions(std::string& text, Allowed allowed) {
  static const Pattern WORD_VERSION(R"( Version ((\d\.?)+))");
  static const Pattern BARE_VERSION(R"( (v(\d\.?)+))");
  static const Pattern BETA_VERSION(R"( \((v(\d\.?)+)beta\))");
  bool changed = false;
  for (const auto& [pattern, replacement] :
       {std::pair{&WORD_VERSION, R"( (v\1))"}, std::pair{&BARE_VERSION, R"( (\1))"},
        std::pair{&BETA_VERSION, R"( (\1) (Beta))"}}) {
    if (!pattern->contains(text)) continue;
    if (!changed && !allowed()) return false;
    text = pattern->sub(text, replacement);
    changed = true;
  }
  return changed;
}

// The kind-specific first step on the version text of one pattern.
void first_version_step(const Regex& regex, const PatternPtr& pattern, std::string& value) {
  static const Pattern DIGIT_RUN(R"(\d+)");
  if (pattern == regex.famicom_disk_system_version) {
    value = greatest_text(DIGIT_RUN.find_all_text(value));
  } else if (pattern == regex.nec_mastering_code) {
    value = greatest_text(Text::split(value, ", "));
  } else if (pattern == regex.sega_panasonic_ring_code) {
    std::vector<std::string> runs = DIGIT_RUN.find_all_text(value);
    value = runs.empty() ? "0" : largest_number(runs);
  } else if (pattern == regex.benesse_id) {
    std::vector<std::string> ids = regex.benesse_id_singular->find_all_text(value);
    value = ids.empty() ? "0" : ids.back();
  } else if (pattern == regex.beta || pattern == regex.alpha || pattern == regex.proto || pattern == regex.alt) {
    if (value == "Beta" || value == "Alpha" || value == "Proto" || value == "Prototype" || value == "Alt") value = "0";
  }
}

// The clean-up every version text goes through, in order.
void clean_version(const Regex& regex, const PatternPtr& pattern, std::string_view title_full_name,
                   std::string& value) {
  static const Pattern VERSION_COUNT(R"(v[\d+\.\-]+)");
  static const Pattern VERSION_AND_DATE(R"(v[\d+\.]+(?:, )\d{4}-\d{2}-\d{2})");
  static const Pattern VERSION_OR_DATE_COUNT(R"((v[\d+\.]+|\d{4}-\d{2}-\d{2}))");
  static const Pattern NUMBER_RUN(R"([\d+\.\-]+)");
  static const Pattern VER_DOT(R"(ver\.)", true);
  static const Pattern MARKERS(R"(version|^(v|Rev|Version|Beta|Alpha|Prototype|Proto|Build|Alt|FW)|\s)", true);

  Text::erase_all(value, "PS3 ");
  replace_in_place(value, "-to-", ", ");
  replace_in_place(value, " - AGI", ",");
  Text::erase_all(value, "rev");

  std::size_t count = VERSION_AND_DATE.contains(value) ? VERSION_OR_DATE_COUNT.find_all(value).size()
                                                       : VERSION_COUNT.find_all(value).size();
  if (count == 2) {
    std::vector<std::string> runs = NUMBER_RUN.find_all_text(value);
    if (runs.size() >= 2) {
      std::string first = contains_text(runs[0], "..") ? value : runs[0];
      value = first + "." + Text::replace_all(runs[1], "-", ".");
    }
  }

  value = Text::strip(value);
  if (pattern == regex.long_version) remove_in_place(VER_DOT, value);
  if (pattern != regex.nintendo_mastering_code && pattern != regex.ps_vita_id) remove_in_place(MARKERS, value);
  if (contains_text(value, "666") && contains_text(title_full_name, "Doom")) replace_in_place(value, "666", "6.6.6");
  if (value.starts_with('.')) value.replace(0, 1, "0.");
}

}  // namespace

NormalizedVersion TitleTools::get_normalized_version(std::string_view title_full_name, const Config& config) {
  return get_normalized_version(title_full_name, config, *compiled_lists(config));
}

NormalizedVersion TitleTools::get_normalized_version(std::string_view title_full_name, const Config& config,
                                                     const CompiledTitleLists& lists) {
  (void)config;  // the lists are those of the config's pattern table
  return get_normalized_version(title_full_name, lists);
}

std::shared_ptr<const CompiledTitleLists> TitleTools::held_lists(const CompiledTitleLists& lists) {
  return lists.shared_from_this();
}

const NormalizedVersion& TitleTools::normalized_version(DatNode& title) {
  if (title.version_lists) {
    title.normalized_version = get_normalized_version(title.full_name_original, *title.version_lists);
    title.version_lists.reset();
  }
  return title.normalized_version;
}

NormalizedVersion TitleTools::get_normalized_version(std::string_view title_full_name,
                                                     const CompiledTitleLists& lists) {
  const Regex& regex = *lists.regex;
  // Asked only of a name that holds a version-like form the answer decides on.
  std::optional<bool> ignored;
  auto ignore_title = [&] {
    if (!ignored) ignored = version_ignored(title_full_name, lists);
    return *ignored;
  };

  NormalizedVersion result;
  std::string working(title_full_name);
  TagRuleFilter filter(lists);
  bool rewritten = false;
  bool dreamcast_found = false;
  bool fmtowns_found = false;

  for (std::size_t index = 0; index < regex.versions.size(); ++index) {
    const PatternPtr& pattern = regex.versions[index];
    if (pattern == regex.long_version && (dreamcast_found || fmtowns_found)) continue;
    if (pattern == regex.version && fmtowns_found) continue;

    // The three rewrites leave a rewritten text unchanged, so applying them once, at the first
    // pattern that asks for them, gives the same working copy as applying them before each search.
    // A version-ignore name keeps its words as they are.
    if (index >= 3 && !rewritten) {
      if (rewrite_word_versions(working, [&] { return !ignore_title(); })) filter.forget();
      rewritten = true;
    }

    if (!filter.may_match(lists.versions.slot(index, pattern), working)) continue;
    std::optional<RegexMatch> match = pattern->search(working);
    if (!match) continue;
    // The long-version words of a version-ignore name are part of its name, no version.
    if (pattern == regex.long_version && ignore_title()) continue;
    std::string value = match->group(working);
    Text::erase_all(value, "(");
    Text::erase_all(value, ")");

    first_version_step(regex, pattern, value);
    clean_version(regex, pattern, title_full_name, value);

    if (const char* kind = version_kind(regex, pattern)) result[kind] = value;
    if (is_preproduction_kind(regex, pattern)) result["preproduction"] = "true";
    if (pattern == regex.dreamcast_version) dreamcast_found = true;
    if (pattern == regex.fmtowns_version) fmtowns_found = true;
  }
  return result;
}

std::int64_t TitleTools::get_date(std::string_view name, const Config& config) {
  static const Pattern ANY_MONTH(
      "January|February|March|April|May|June|July|August|September|October|November|December", true);
  static const std::array<Pattern, 12> MONTH_AND_COMMA = {
      Pattern("January, ", true), Pattern("February, ", true), Pattern("March, ", true),
      Pattern("April, ", true),   Pattern("May, ", true),      Pattern("June, ", true),
      Pattern("July, ", true),    Pattern("August, ", true),   Pattern("September, ", true),
      Pattern("October, ", true), Pattern("November, ", true), Pattern("December, ", true)};
  static const Pattern SIX_DIGITS(R"(\((\d{6})\))");
  static const Pattern EIGHT_DIGITS(R"(\((\d{8})\))");
  static const Pattern TIME_STAMP(R"(\((\d{8})T(\d{6})\))");

  const PatternTuple& dates = config.regex->dates;
  std::string text(name);

  // Partial dates are completed first: the missing day or month becomes the first one, and a
  // missing year becomes 1970.
  if (dates[5]->contains(text)) text = dates[5]->sub(text, R"((\1-01))");
  if (dates[6]->contains(text)) text = dates[6]->sub(text, R"((\1-01-01))");
  if (dates[8]->contains(text)) text = dates[8]->sub(text, R"((1970-\1)");
  if (ANY_MONTH.contains(text)) {
    static const std::array<const char*, 12> MONTH_NUMBERS = {"01-01-", "02-01-", "03-01-", "04-01-",
                                                              "05-01-", "06-01-", "07-01-", "08-01-",
                                                              "09-01-", "10-01-", "11-01-", "12-01-"};
    for (std::size_t month = 0; month < MONTH_AND_COMMA.size(); ++month) {
      if (MONTH_AND_COMMA[month].contains(text)) text = MONTH_AND_COMMA[month].sub(text, MONTH_NUMBERS[month]);
    }
  }

  const bool us_date = dates[2]->contains(text);
  const bool two_digit_year = dates[3]->contains(text);
  const bool time_stamp = dates[4]->contains(text);

  for (const PatternPtr& pattern : dates) {
    std::optional<RegexMatch> match = pattern->search(text);
    if (!match) continue;
    std::string found = match->group(text);
    std::string shortened = Text::replace_all(found, "-", "");
    if (shortened != found) text = Text::replace_all(text, found, shortened);

    int year = 0, month = 0, day = 0;
    std::int64_t time = 0;
    if (two_digit_year) {
      std::optional<RegexMatch> tag = SIX_DIGITS.search(text);
      if (!tag) continue;
      std::string digits = tag->group(text, 1);
      int short_year = digits_value(Text::slice(digits, 0, 2));
      year = short_year < 70 ? 2000 + short_year : 1900 + short_year;
      month = digits_value(Text::slice(digits, 2, 2));
      day = digits_value(Text::slice(digits, 4, 2));
    } else if (us_date) {
      std::optional<RegexMatch> tag = EIGHT_DIGITS.search(text);
      if (!tag) continue;
      std::string digits = tag->group(text, 1);
      month = digits_value(Text::slice(digits, 0, 2));
      day = digits_value(Text::slice(digits, 2, 2));
      year = digits_value(Text::slice(digits, 4, 4));
    } else if (time_stamp) {
      std::optional<RegexMatch> tag = TIME_STAMP.search(text);
      if (!tag) continue;
      std::string digits = tag->group(text, 1);
      year = digits_value(Text::slice(digits, 0, 4));
      month = digits_value(Text::slice(digits, 4, 2));
      day = digits_value(Text::slice(digits, 6, 2));
      time = digits_value(tag->group(text, 2));
    } else {
      std::optional<RegexMatch> tag = EIGHT_DIGITS.search(text);
      if (!tag) continue;
      std::string digits = tag->group(text, 1);
      year = digits_value(Text::slice(digits, 0, 4));
      month = digits_value(Text::slice(digits, 4, 2));
      day = digits_value(Text::slice(digits, 6, 2));
    }
    if (year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= 31)
      return ((static_cast<std::int64_t>(year) * 100 + month) * 100 + day) * 1000000 + time;
  }
  return 0;
}
