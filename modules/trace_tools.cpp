/*
 * Decides whether tracing applies to a set of titles and prints the numbered trace entries. The
 * enabling path lower-cases and compiles the trace text once, keeps it in a cache of the calling
 * thread, then searches the lower-cased full names until one matches. The printing path looks a
 * code up in a sorted table, fills the placeholders of its message from the caller's texts, and
 * writes message, titles and kept/removed pair to standard error. The two paths share no state:
 * printing does not check that tracing is enabled, so that test belongs to the caller.
 */
#include "modules/trace_tools.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "modules/base/bounded_cache.hpp"
#include "modules/base/console.hpp"
#include "modules/base/per_thread.hpp"
#include "modules/base/regex_engine.hpp"
#include "modules/base/text.hpp"

namespace {

// Both members view string literals of the table below, which last for the whole run, so a view
// handed out from an entry stays valid without a copy.
struct TraceMessage {
  std::string_view code;
  // May hold placeholders in braces, which format_message fills. A message may also open a style
  // without closing it, as REF0016 does with {warning_bold}; print_trace ends the style after the
  // text.
  std::string_view text;
};

// Sorted by code, so lookups can bisect. The codes are fixed and the gaps (REF0018,
// REF0025-REF0027, REF0056, REF0063-REF0065, REF0085, REF0089, REF0105) stay empty on purpose:
// a code names one message in every trace ever printed, so a new message takes the code after
// the highest, never a gap.
constexpr TraceMessage TRACE_MESSAGES[] = {
    {"REF0001", "Original unmodified group:"},
    {"REF0002", "Group after taking clone list priorities into account:"},
    {"REF0003", "Group after cleaning up preproduction/bad/pirate/mixed version-revision titles:"},
    {"REF0004", "Group after handling modern title rips:"},
    {"REF0005", "[First pass] Group after filtering by user language order:"},
    {"REF0006", "Group after handling special editions:"},
    {"REF0007", "Group after handling versions and revisions:"},
    {"REF0008", "Group after handling modern title rips:"},
    {"REF0009", "Group after choosing dates:"},
    {"REF0010", "Group after choosing good, original versions over alternatives:"},
    {"REF0011", "Group after handling promotions and demotions:"},
    {"REF0012", "Group after handling \"Made in\" titles:"},
    {"REF0013", "Cross region parents:"},
    {"REF0014", "Group after lower priority region, non-superset clones removed:"},
    {"REF0015", "Highest language priority titles:"},
    {"REF0016", "{warning_bold}Top superset title for tag free name {1}: {0}"},
    {"REF0017", "Top superset title/s for group:"},
    {"REF0019", "{success_bold}ACTION: Clone assignments (might be reassigned later):"},
    {"REF0020", "ACTION: Compare clone list priority:"},
    {"REF0021", "ACTION: Compare clone list priority:"},
    {"REF0022", "ACTION: Compare clone list priority (both titles are supersets):"},
    {"REF0023", "ACTION: Compare clone list priority (both titles are supersets):"},
    {"REF0024", "ACTION: Compare dates:"},
    {"REF0028", "Compare languages\nUser language order: {0}"},
    {"REF0029", "Compare languages\nUser language order: {0}"},
    {"REF0030", "ACTION: Favor multiple regions higher up user region order:"},
    {"REF0031", "ACTION: Favor multiple regions higher up user region order:"},
    {"REF0032", "ACTION: Choose title with string:"},
    {"REF0033", "ACTION: Choose title without string:"},
    {"REF0034", "ACTION: Choose title with string:"},
    {"REF0035", "ACTION: Choose title without string:"},
    {"REF0036", "ACTION: Choose \"Made in\" title:"},
    {"REF0037", "ACTION: Choose \"Made in\" title:"},
    {"REF0038", "ACTION: Choose higher versions:"},
    {"REF0039", "ACTION: Choose higher versions:"},
    {"REF0040", "ACTION: Choose higher versions:"},
    {"REF0041", "ACTION: Choose higher versions:"},
    {"REF0042", "ACTION: Excluded due to categories: {0}"},
    {"REF0043", "[Second pass] Group after filtering by user language order:"},
    {"REF0044", "ACTION: Excluded due to a categories regex: {0}"},
    {"REF0045", "ACTION: Excluded due to a system override:"},
    {"REF0046", "ACTION: Excluded due to a global override:"},
    {"REF0047", "ACTION: Included due to a system override:"},
    {"REF0048", "ACTION: Included due to a global override:"},
    {"REF0049", "ACTION: Removed due to user language filters: {0}"},
    {"REF0050", "Would have been a system override exclude, but was cancelled out by a system include:"},
    {"REF0051", "Would have been a global override exclude, but was cancelled out by a global include:"},
    {"REF0052", "Would have been a global override exclude, but was cancelled out by a system include:"},
    {"REF0053", "ACTION: Changing categories for title found in clone list {b}Categories{be} object:"},
    {"REF0054", "ACTION: Removing title found in clone list {b}Removes{be} object:"},
    {"REF0055", "ACTION: Moving title found in clone list {b}Variants{be} object to other group:"},
    {"REF0057", "ACTION: Fail safe removal of title with lower string value:"},
    {"REF0058", "ACTION: Fail safe removal of title with lower string value:"},
    {"REF0059", "Group after filtering by string comparison:"},
    {"REF0060", "Group after handling unlicensed/aftermarket/pirate versions:"},
    {"REF0061", "Group after handling Alt versions:"},
    {"REF0062", "ACTION: Excluded due to known MIA:"},
    {"REF0066", "ACTION: Included due to being related to a system or global override:"},
    {"REF0067",
     "Original unmodified group: \n\nVirtual titles are marked with a :V:, the original compilation title is after the •"},
    {"REF0068",
     "Group after filtering by user language order:\n\nVirtual titles are marked with a :V:, the original compilation title is after the •"},
    {"REF0069",
     "Group after filtering by region order:\n\nVirtual titles are marked with a :V:, the original compilation title is after the •"},
    {"REF0070", "Group with original compilation names:"},
    {"REF0071", "Contenders for crossover groups: {b}{0}{be}"},
    {"REF0072", "Looking for this ideal combination: {b}{all}{be}\n\nFound:"},
    {"REF0073", "ACTION: Compilation clone assignments"},
    {"REF0074", "Only one title in this region, skipping filtering:"},
    {"REF0075", "ACTION: Tie breaker, remove the compilation title:"},
    {"REF0076", "Group after choosing superset titles:"},
    {"REF0077", "ACTION: Choose supersets:"},
    {"REF0078", "ACTION: Choose supersets:"},
    {"REF0079", "Group after favoring multiple regions higher up user region order:"},
    {"REF0080", "Group after filtering by clone list priority:"},
    {"REF0081", "ACTION: Choose more languages:"},
    {"REF0082", "ACTION: Choose more languages:"},
    {"REF0083",
     "Fallback language comparison. Compare languages based on default region order.\nDefault region language order: {0}"},
    {"REF0084",
     "Fallback language comparison. Compare languages based on default region order.\nDefault region language order: {0}"},
    {"REF0086", "ACTION: User has region bias enabled, selecting a higher region title than the superset:"},
    {"REF0087", "ACTION: Keeping superset title:"},
    {"REF0088", "ACTION: Keeping superset title:"},
    {"REF0090", "ACTION: Keeping compilation that contains another:"},
    {"REF0091", "ACTION: Keeping compilation that contains another:"},
    {"REF0092", "Group after removing preproduction:"},
    {"REF0093", "ACTION: Tie breaker, remove the compilation title:"},
    {"REF0094", "ACTION: Favor primary region higher up user region order (individual title vs compilation):"},
    {"REF0095", "ACTION: Favor primary region higher up user region order (individual title vs compilation):"},
    {"REF0096", "Group after choosing video standard:"},
    {"REF0097", "Fallback language comparison. Compare languages based on region order.\nRegion language order: {0}"},
    {"REF0098", "Fallback language comparison. Compare languages based on region order.\nRegion language order: {0}"},
    {"REF0099", "ACTION: Kept due to system post filter:"},
    {"REF0100", "ACTION: Kept due to global post filter:"},
    {"REF0101", "Group after fallback user language priority check:"},
    {"REF0102", "Group after fallback higher priority region check:"},
    {"REF0103", "Group after non-superset clones removed:"},
    {"REF0104", "Group after fallback user language priority check:"},
    {"REF0106", "ACTION: Compare clone list priority (both titles are supersets):"},
    {"REF0107", "ACTION: Compare clone list priority (both titles are supersets):"},
    {"REF0108", "ACTION: Changing categories for title found in clone list {b}Variants{be} object:"},
    {"REF0109",
     "ACTION: Moving title found in clone list {b}Variants{be} object to other group due to a condition being true:"},
    {"REF0110", "ACTION: Changing a title's priority due to a condition in the {b}Variants{be} object being true:"},
    {"REF0111", "ACTION: Setting a title's local name due to a condition in the {b}Variants{be} object being true:"},
    {"REF0112", "ACTION: Marking a title as English-friendly due to an entry in the {b}Variants{be} object:"},
    {"REF0113",
     "ACTION: Marking a title as English-friendly due to a condition in the {b}Variants{be} object being true:"},
    {"REF0114",
     "ACTION: Found a superset assigned as a both a parent and clone. Setting title with the superset as a parent to the superset's parent to resolve the conflict:"},
    {"REF0115", "ACTION: Setting a title's local name as defined in the {b}Variants{be} object:"},
    {"REF0116", "ACTION: Setting a title as a superset due to a condition in the {b}Variants{be} object being true:"},
    {"REF0117", "ACTION: Choose title without string:"},
    {"REF0118", "ACTION: Choose title without string:"},
    {"REF0119", "Group after good dump/production/retail check:"},
    {"REF0120", "INFO: Here are the title groups in contention:"},
    {"REF0121", "INFO: Here are the regions required for each group in contention:"},
    {"REF0122", "INFO: Here are the combinations in groups of {0}:"},
    {"REF0123", "INFO: Here are the results of the candidate selection stages:"},
    {"REF0124", "INFO: Testing these candidates for consideration:"},
    {"REF0125", "INFO: Test details for candidate:"},
    {"REF0126", "Group after choosing individual title due to user preference:"},
    {"REF0127", "Group after choosing superset:"},
    {"REF0128", "Group after comparing compilations:"},
    {"REF0129", "ACTION: Marking a title as the oldest due to an entry in the {b}Variants{be} object:"},
    {"REF0130", "ACTION: Compare clone list priority, oldest title:"},
    {"REF0131", "ACTION: Compare clone list priority, oldest title:"},
    {"REF0132", "ACTION: Marking a title as the oldest due to a condition in the {b}Variants{be} object being true:"},
    {"REF0133", "Group after handling budget editions:"},
    {"REF0134", "ACTION: ROM tagged as MIA due to CRC match in {b}{0}{be} (CRC: {1}):"},
    {"REF0135", "ACTION: ROM tagged as MIA due to CRC and name match in {b}{0}{be} (CRC: {1}, name: {2}):"},
    {"REF0136", "ACTION: Title tagged as supporting RetroAchievements {b}{0}{be}"},
    {"REF0137", "ACTION: Choose RetroAchievements:"},
    {"REF0138", "ACTION: Choose RetroAchievements:"},
    {"REF0139", "Group after choosing RetroAchievements titles due to user preference:"},
    {"REF0140", "Group after comparing World titles to USA, Europe, or Japan:"},
};

// The compiled trace patterns of this thread by their texts (null for a text that compiles in
// neither form): one, as a run has one trace, rebuilt when the text changes and for each DAT.
struct TracePatterns {
  // The map owns the compiled patterns. A null entry is a remembered failure, so a text that does
  // not compile is tried once and not again for every set of titles tested.
  BoundedCache<std::unordered_map<std::string, std::unique_ptr<Pattern>, TextHash, std::equal_to<>>> patterns{1};
};

// The function passed here empties the memo, which destroys the pattern in it, so a pointer from
// trace_pattern must not be held across such a reset.
PerThread<TracePatterns> trace_patterns([](TracePatterns& memo) { memo.patterns.clear(); });

// Returns a pointer borrowed from this thread's cache, or null when the text compiles in neither
// form. Because the cache holds one entry, asking for another text can destroy the pattern
// returned before; use the result at once, as any_traced does, and do not store it or pass it to
// another thread.
const Pattern* trace_pattern(std::string_view trace_str) {
  auto& cache = trace_patterns.get().patterns;
  // Tests whether an entry exists, not whether its pattern is set: a stored null is a hit too and
  // is returned as null without compiling again.
  if (const auto* found = cache.find(trace_str)) return found->second.get();
  std::unique_ptr<Pattern> pattern;
  // The pattern is lower-cased like the names; when lower-casing breaks it (an escape such
  // as \P whose lower-case form means something else or nothing), the pattern as given is
  // used, which the case-insensitive search makes equivalent for ordinary text.
  for (const std::string& candidate : {Text::lower(trace_str), std::string(trace_str)}) {
    // A RegexError from the lower-cased form is swallowed so that the loop goes on to the text as
    // given. When that fails as well, the loop ends with the pattern still null.
    try {
      pattern = std::make_unique<Pattern>(candidate, true);
      break;
    } catch (const RegexError&) {
    }
  }
  // Adds the entry even when the pattern is null, which is what makes the failure remembered. The
  // cache takes ownership and the caller gets the bare pointer.
  return cache.add(std::string(trace_str), std::move(pattern)).second.get();
}

// A template because the callers pass two container types, a TitleSet and a vector; it needs just
// empty(), iteration and elements that point to something with a full_name.
template <class Titles>
bool any_traced(const Titles& titles, std::string_view trace_str) {
  // Comes before the pattern lookup, so with tracing off nothing is compiled or cached. It also
  // matters for the result: an empty regular expression matches every name, which would trace all
  // titles.
  if (trace_str.empty() || titles.empty()) return false;
  const Pattern* pattern = trace_pattern(trace_str);
  // A trace text that cannot be compiled traces nothing here instead of ending the run.
  if (pattern == nullptr) return false;
  for (const auto& title : titles)
    if (pattern->contains(Text::lower(title->full_name))) return true;
  return false;
}

// Expects a name that is_placeholder has accepted. What is none of the words is read as a decimal
// number, and other characters would give a meaningless index.
std::string placeholder_value(std::string_view name, const std::vector<std::string>& variable) {
  if (name == "b") return Font::bold;
  if (name == "be") return Font::bold_end;
  if (name == "warning_bold") return Font::warning_bold;
  if (name == "success_bold") return Font::success_bold;
  if (name == "all") return TraceTools::list_text(variable);
  std::size_t index = 0;
  // Builds the index digit by digit: "12" gives 0 * 10 + 1 = 1, then 1 * 10 + 2 = 12. With the
  // three digits is_placeholder allows, the highest value is 999, so the sum cannot overflow.
  for (char c : name) index = index * 10 + static_cast<std::size_t>(c - '0');
  // An index past the end gives empty text: with one text passed, {0} is filled and {1} disappears
  // from the message.
  return index < variable.size() ? variable[index] : std::string();
}

// Must accept the same words that placeholder_value handles; a word added here alone would fall
// through to its digit arithmetic. "{}" and numbers of four or more digits are refused, so they
// stay in the message as written.
bool is_placeholder(std::string_view name) {
  if (name == "b" || name == "be" || name == "warning_bold" || name == "success_bold" || name == "all") return true;
  return !name.empty() && name.size() < 4 &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Prints up to three independent parts, each skipped when its input is empty or off. An entry with
// a code alone therefore prints without a pause, while one with both titles and a kept/removed
// pair pauses twice.
template <class Titles>
void print_trace(std::string_view trace_reference, const std::vector<std::string>& variable, const Titles& titles,
                 bool keep_remove) {
  if (!trace_reference.empty()) {
    std::string text = "\n" + Font::bold + Font::underline + std::string(trace_reference) + Font::end + ": " +
                       TraceTools::format_message(trace_reference, variable) + Font::end + "\n";
    eprint(text, PrintOptions{.indent = 0});
  }
  if (!titles.empty()) {
    // The views borrow the names inside the titles, which the caller's container keeps alive for
    // the whole call, so sorting moves views and copies no text.
    std::vector<std::string_view> names;
    names.reserve(titles.size());
    for (const auto& title : titles) names.emplace_back(title->full_name);
    // Has to come before the removal of duplicates, since std::unique drops only neighbours that
    // are equal: B, A, B becomes A, B, B and then A, B. It also makes the output independent of
    // the container's own order.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (std::string_view name : names) eprint("• " + std::string(name), PrintOptions{.wrap = false});
    eprint("", PrintOptions{.pause = true});
  }
  if (keep_remove) {
    // The same list fills {0} and {1} of the message and names the two titles here. A list that is
    // too short gives empty text instead of a read past its end.
    const std::string kept = variable.size() > 0 ? variable[0] : std::string();
    const std::string removed = variable.size() > 1 ? variable[1] : std::string();
    eprint("+ Keeping:  " + kept, PrintOptions{.wrap = false});
    eprint("- Removing: " + removed, PrintOptions{.wrap = false, .level = "disabled"});
    eprint("", PrintOptions{.pause = true});
  }
}

}  // namespace

bool TraceTools::trace_enable(const TitleSet& title_set, std::string_view trace_str) {
  return any_traced(title_set, trace_str);
}

bool TraceTools::trace_enable(const std::vector<DatNodePtr>& titles, std::string_view trace_str) {
  return any_traced(titles, trace_str);
}

// Only this overload has default arguments, so a call that passes no titles resolves to it without
// ambiguity.
void TraceTools::trace_title(std::string_view trace_reference, const std::vector<std::string>& variable,
                             const TitleSet& title_set, bool keep_remove) {
  print_trace(trace_reference, variable, title_set, keep_remove);
}

void TraceTools::trace_title(std::string_view trace_reference, const std::vector<std::string>& variable,
                             const std::vector<DatNodePtr>& titles, bool keep_remove) {
  print_trace(trace_reference, variable, titles, keep_remove);
}

// Bisects by string order, which equals numeric order because the codes share one prefix and
// width. An unsorted entry in the table would make lookups miss.
std::string_view TraceTools::message_template(std::string_view code) {
  auto found = std::lower_bound(std::begin(TRACE_MESSAGES), std::end(TRACE_MESSAGES), code,
                                [](const TraceMessage& message, std::string_view key) { return message.code < key; });
  // The search yields the first code not below the key, so equality must be checked: REF0018 lands
  // on REF0019 and has to give empty text. The end test comes first, because a key above the last
  // code has no entry to read.
  if (found == std::end(TRACE_MESSAGES) || found->code != code) return {};
  return found->text;
}

// Copies the template from left to right in one pass. Filled values go straight to the result and
// are not scanned again, so braces inside a title name are printed as they are. An unknown code
// has an empty template and gives empty text.
std::string TraceTools::format_message(std::string_view code, const std::vector<std::string>& variable) {
  std::string_view text = message_template(code);
  std::string result;
  result.reserve(text.size());
  std::size_t position = 0;
  while (position < text.size()) {
    std::size_t open = text.find('{', position);
    if (open == std::string_view::npos) break;
    std::size_t close = text.find('}', open + 1);
    // An opening brace without a closing one is plain text: the append after the loop copies it
    // with the rest.
    if (close == std::string_view::npos) break;
    std::string_view name = text.substr(open + 1, close - open - 1);
    result.append(text.substr(position, open - position));
    if (is_placeholder(name)) {
      result += placeholder_value(name, variable);
    } else {
      // Keeps an unknown name together with its braces.
      result.append(text.substr(open, close - open + 1));
    }
    // Is at most text.size(), reached when a placeholder ends the message; substr accepts that
    // position and returns empty text.
    position = close + 1;
  }
  result.append(text.substr(position));
  return result;
}

// Fills {all}, as in REF0072. An empty list gives "[]".
std::string TraceTools::list_text(const std::vector<std::string>& items) {
  std::string result = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string& item = items[i];
    if (i > 0) result += ", ";
    // The quote is chosen per item so that escapes are rare: it's becomes "it's" with no escape,
    // while an item with both kinds falls back to single quotes and escapes the single ones.
    const bool has_single = item.find('\'') != std::string::npos;
    const bool has_double = item.find('"') != std::string::npos;
    const char quote = has_single && !has_double ? '"' : '\'';
    result += quote;
    // Unsigned on purpose: where char is signed, the bytes of a multi-byte UTF-8 character would
    // be negative, pass the test for values below 0x20 and be escaped. As it is, they are copied
    // unchanged.
    for (unsigned char c : item) {
      // Each input byte takes one branch, so backslashes added by the escapes are not doubled in
      // turn.
      if (c == '\\') {
        result += "\\\\";
      } else if (c == static_cast<unsigned char>(quote)) {
        result += '\\';
        result += static_cast<char>(c);
      } else if (c == '\n') {
        result += "\\n";
      } else if (c == '\r') {
        result += "\\r";
      } else if (c == '\t') {
        result += "\\t";
      } else if (c < 0x20 || c == 0x7f) {
        // Room for the backslash, the x, two hex digits and the terminator: byte 0x1b becomes
        // \x1b.
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
        result += escaped;
      } else {
        result += static_cast<char>(c);
      }
    }
    result += quote;
  }
  result += "]";
  return result;
}
