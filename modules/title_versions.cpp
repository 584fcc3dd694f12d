/*
 * Turns a title's full name into values that can be compared: version texts stored by kind, and a
 * date packed into one integer. For versions, the patterns run in table order over a working copy
 * of the name; each hit loses its brackets, gets a kind-specific first step, then the shared
 * clean-up, and is stored under its kind, where a later hit replaces an earlier one. A
 * TagRuleFilter rules out patterns before they are searched and has to be told when the working
 * copy is rewritten. Dates take a separate path that completes partial dates in a copy of the
 * name, then reads the digits in brackets.
 */
#include "modules/title_versions.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "modules/base/text.hpp"
#include "modules/name_edits.hpp"
#include "modules/title_tags.hpp"

namespace {

// The kind under which a version pattern's value is stored, or null for the kinds that only
// set the preproduction flag.
const char* version_kind(const Regex& regex, const PatternPtr& pattern) {
  // Patterns are told apart by pointer, not by their text, so `pattern` has to come from this same
  // `regex`. A pattern named in none of these tests falls through to "version", which is how
  // several patterns come to share that one entry.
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
    // Zeros are dropped only while nothing has been kept yet: "007" gives "7", "100" stays "100".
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

// Compares numbers as text, so no run is too long for an integer type. As ascii_number leaves no
// leading zeros, the longer number is the larger ("10" over "9"), and byte order decides between
// equal lengths. No runs give an empty string, which the caller has to handle.
std::string largest_number(const std::vector<std::string>& runs) {
  std::string best;
  for (const std::string& run : runs) {
    std::string number = ascii_number(run);
    if (best.empty() || number.size() > best.size() || (number.size() == best.size() && number > best)) best = number;
  }
  return best;
}

// Byte order, not numeric order: "B1" beats "A9". An empty list gives an empty string.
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
  // The order keeps the forms apart: the first rewrite puts a "(" before the "v", so the second,
  // which needs a space there, does not wrap it again. " (v1.2beta)" becomes " (v1.2) (Beta)",
  // leaving two tags for the patterns to find.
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
    // A bare word carries no number, and clean_version would strip it to an empty text; "0"
    // records an unnumbered one. "Beta 2" is left alone here and ends as "2".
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
  // This and the next replacement must precede the counting below: NUMBER_RUN accepts dashes, so
  // in "v1.0-to-v1.1" a lone "-" would be taken as the second number.
  NameEdits::replace_in_place(value, "-to-", ", ");
  NameEdits::replace_in_place(value, " - AGI", ",");
  Text::erase_all(value, "rev");

  std::size_t count = VERSION_AND_DATE.contains(value) ? VERSION_OR_DATE_COUNT.find_all(value).size()
                                                       : VERSION_COUNT.find_all(value).size();
  if (count == 2) {
    std::vector<std::string> runs = NUMBER_RUN.find_all_text(value);
    if (runs.size() >= 2) {
      std::string first = NameEdits::contains_text(runs[0], "..") ? value : runs[0];
      value = first + "." + Text::replace_all(runs[1], "-", ".");
    }
  }

  value = Text::strip(value);
  // Has to run before MARKERS, which would take only the "v" of a leading "ver." and leave "er."
  // behind.
  if (pattern == regex.long_version) NameEdits::remove_in_place(VER_DOT, value);
  if (pattern != regex.nintendo_mastering_code && pattern != regex.ps_vita_id)
    NameEdits::remove_in_place(MARKERS, value);
  if (NameEdits::contains_text(value, "666") && NameEdits::contains_text(title_full_name, "Doom"))
    NameEdits::replace_in_place(value, "666", "6.6.6");
  if (value.starts_with('.')) value.replace(0, 1, "0.");
}

}  // namespace

NormalizedVersion TitleVersions::get_normalized_version(std::string_view title_full_name, const Config& config) {
  return get_normalized_version(title_full_name, *TitleLists::compiled_lists(config));
}

const NormalizedVersion& TitleVersions::normalized_version(DatNode& title) {
  // The held lists double as the mark that the version is still to be worked out. The first call
  // stores the result and lets them go; later calls return the stored value, even if the name has
  // changed since. That first call writes to the title, so two threads must not make it on the
  // same title at once.
  if (title.version_lists) {
    title.normalized_version = get_normalized_version(title.full_name_original, *title.version_lists);
    title.version_lists.reset();
  }
  return title.normalized_version;
}

NormalizedVersion TitleVersions::get_normalized_version(std::string_view title_full_name,
                                                        const CompiledTitleLists& lists) {
  const Regex& regex = *lists.regex;
  // Asked only of a name that holds a version-like form the answer decides on.
  std::optional<bool> ignored;
  auto ignore_title = [&] {
    if (!ignored) ignored = lists.version_ignored(title_full_name);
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
    // A Dreamcast or FM Towns hit is stored under "version" too, so a later hit of a general
    // pattern would overwrite it. The flags only hold back patterns that come after those two in
    // the table.
    if (pattern == regex.long_version && (dreamcast_found || fmtowns_found)) continue;
    if (pattern == regex.version && fmtowns_found) continue;

    // The three rewrites leave a rewritten text unchanged, so applying them once, at the first
    // pattern that asks for them, gives the same working copy as applying them before each search.
    // A version-ignore name keeps its words as they are.
    if (index >= 3 && !rewritten) {
      // The filter knows a text by its size alone, and these rewrites can cancel out: " Version 1"
      // loses five characters, " v1" gains two and " (v1beta)" gains three. Without forget() the
      // old mask could then rule out the new tags.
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

    // Beta, alpha and proto set both their own entry and the preproduction flag; preprod and dev
    // set the flag alone.
    if (const char* kind = version_kind(regex, pattern)) result[kind] = value;
    if (is_preproduction_kind(regex, pattern)) result["preproduction"] = "true";
    if (pattern == regex.dreamcast_version) dreamcast_found = true;
    if (pattern == regex.fmtowns_version) fmtowns_found = true;
  }
  return result;
}

// Returns the date as the digits YYYYMMDDhhmmss in one integer, so that plain comparison orders
// dates: "(1999-12-31)" gives 19991231000000. The result is 0, below every real date, when nothing
// usable is found. The entries of `dates` are used by position, so their order in the table
// matters here.
std::int64_t TitleVersions::get_date(std::string_view name, const Config& config) {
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
    // "May, 1990" becomes "05-01-1990": the first of the month, in the month-day-year order that
    // the us_date branch reads.
    for (std::size_t month = 0; month < MONTH_AND_COMMA.size(); ++month) {
      if (MONTH_AND_COMMA[month].contains(text)) text = MONTH_AND_COMMA[month].sub(text, MONTH_NUMBERS[month]);
    }
  }

  // The layout is settled once for the whole text, before the loop starts taking dashes out of it.
  // When several apply, a two-digit year wins over a US date, and that over a time stamp.
  const bool us_date = dates[2]->contains(text);
  const bool two_digit_year = dates[3]->contains(text);
  const bool time_stamp = dates[4]->contains(text);

  // A pattern's match only opens the round and shows which dashes to drop; the digits come from
  // the first bracketed run of the expected length in the whole text. The shortened text carries
  // over to later patterns, which get their turn when a round finds no such run or an impossible
  // date.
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
      // Two-digit years cover 1970 to 2069: "70" is 1970 and "69" is 2069, so none falls below the
      // 1970 limit checked below.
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
      // Six digits stay below 1000000, so the time cannot spill into the day when it is added to
      // the result.
      time = digits_value(tag->group(text, 2));
    } else {
      std::optional<RegexMatch> tag = EIGHT_DIGITS.search(text);
      if (!tag) continue;
      std::string digits = tag->group(text, 1);
      year = digits_value(Text::slice(digits, 0, 4));
      month = digits_value(Text::slice(digits, 4, 2));
      day = digits_value(Text::slice(digits, 6, 2));
    }
    // The widening comes before the multiplications because the packed value, around 2 * 10^13,
    // does not fit in 32 bits.
    if (year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= 31)
      return ((static_cast<std::int64_t>(year) * 100 + month) * 100 + day) * 1000000 + time;
  }
  return 0;
}
