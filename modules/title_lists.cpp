#include "modules/title_lists.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>

#include "modules/regex_cache.hpp"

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

}  // namespace

// True when every match of `expression` is a piece of the name, a "(" and the first ")" after
// it, and whether a piece holds a match follows from the piece alone. It is "\(", then items
// none of which can match a parenthesis, then "\)", with no alternation outside groups, no
// quantifier on either end, and nothing that looks outside the match (look-behinds, anchors,
// word boundaries, back references; a look-ahead of such items stays inside the piece). One
// lazy run of any characters may come last, just before the "\)" and the ends of its groups:
// nothing before it can take a ")", so it ends the match at the first one. Whatever this reading
// does not follow gives false, which only means that the rule is always run as a pattern.
bool TagPieces::is_tag_shaped(std::string_view e, bool* runs_on) {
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

bool TagPieces::is_literal_tag(std::string_view text) {
  return text.size() >= 2 && text.front() == '(' && text.back() == ')' &&
         std::none_of(text.begin() + 1, text.end() - 1, is_parenthesis);
}

namespace {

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
    if (TagPieces::is_tag_shaped(expression, &runs_on)) return add_slot({pattern.get(), {}, runs_on});
    const std::string_view rest = std::string_view(expression).substr(std::min<std::size_t>(2, expression.size()));
    if (!expression.starts_with("\\s") || !TagPieces::is_tag_shaped(rest, &runs_on)) return -1;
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
      table.pattern_slots.push_back(slot);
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
    if (kind == Kind::string && TagPieces::is_literal_tag(rule.text)) slot = add_slot({nullptr, rule.text});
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

bool CompiledTitleLists::may_hold_disc_variant(std::string_view name) const {
  if (!disc_pairs_known) return true;
  const auto by_pair = [](const std::pair<std::uint16_t, std::string>& variant, std::uint16_t pair) {
    return variant.first < pair;
  };
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (((disc_first_bytes[byte / 64] >> (byte % 64)) & 1U) == 0) continue;
    const std::uint16_t pair = byte_pair(name[i], name[i + 1]);
    for (auto variant = std::lower_bound(disc_variants.begin(), disc_variants.end(), pair, by_pair);
         variant != disc_variants.end() && variant->first == pair; ++variant)
      if (name.substr(i).starts_with(variant->second)) return true;
  }
  return false;
}

std::shared_ptr<const CompiledTitleLists> TitleLists::compiled_lists(const Config& config) {
  TitlePatternCache* cache = config.title_pattern_cache.get();
  if (cache == nullptr) return compile_lists(config);
  std::lock_guard lock(cache->mutex);
  if (!lists_current(cache->current.get(), config)) cache->current = compile_lists(config);
  return cache->current;
}

std::shared_ptr<const CompiledTitleLists> TitleLists::held_lists(const CompiledTitleLists& lists) {
  return lists.shared_from_this();
}

bool CompiledTitleLists::version_ignored(std::string_view name) const {
  for (const PatternPtr& pattern : version_ignore_patterns) {
    if (pattern->contains(name)) return true;
  }
  return false;
}
