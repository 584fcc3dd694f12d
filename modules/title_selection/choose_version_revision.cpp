/*
 * Decides between equivalent titles by comparing their texts for one version kind. The entry point
 * first has the normalized versions worked out, then gives tie_break_pass a callback that looks
 * the kind up in both titles and returns which one loses. When both have it, compare_version_texts
 * compares whole numbers or raw texts if neither holds a dot; otherwise it splits both into
 * components, aligns leading zeros and compares item by item.
 */
#include "modules/title_selection/choose_version_revision.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "modules/base/text.hpp"
#include "modules/title_selection/tie_break.hpp"
#include "modules/titletools.hpp"
#include "modules/trace_tools.hpp"

namespace {

// A whole decimal number of any length: its sign and its digits (ASCII, no leading zeros, "0"
// for zero), so that long serials compare by value without overflow.
struct BigNumber {
  bool negative = false;
  std::string digits;
};

// An optional sign followed by one or more decimal digits (any Unicode decimal digit).
std::optional<BigNumber> parse_number(std::string_view text) {
  const std::u32string code_points = Text::decode(text);
  std::size_t start = 0;
  BigNumber number;
  if (!code_points.empty() && (code_points[0] == U'+' || code_points[0] == U'-')) {
    number.negative = code_points[0] == U'-';
    start = 1;
  }
  if (start == code_points.size()) return std::nullopt;
  for (std::size_t i = start; i < code_points.size(); ++i) {
    const int value = Text::digit_value(code_points[i]);
    if (value < 0) return std::nullopt;
    // Drops leading zeros, so "007" becomes "7"; compare_numbers relies on this when it ranks by
    // digit count.
    if (number.digits.empty() && value == 0) continue;
    number.digits.push_back(static_cast<char>('0' + value));
  }
  if (number.digits.empty()) {
    number.digits = "0";
    // Zero loses its sign, or "-0" and "0" would differ in compare_numbers.
    number.negative = false;
  }
  return number;
}

// string::compare promises only a sign, so its result is brought to -1, 0 or 1.
int sign_of(int value) { return (value > 0) - (value < 0); }

int compare_numbers(const BigNumber& a, const BigNumber& b) {
  if (a.negative != b.negative) return a.negative ? -1 : 1;
  int magnitude = 0;
  // Without leading zeros the longer digit run is the larger: "100" beats "99", though as text it
  // would sort first. Equal lengths can be compared as text.
  if (a.digits.size() != b.digits.size()) magnitude = a.digits.size() < b.digits.size() ? -1 : 1;
  else magnitude = sign_of(a.digits.compare(b.digits));
  return a.negative ? -magnitude : magnitude;
}

// Texts in code-point order (bytewise on UTF-8).
int compare_texts(std::string_view a, std::string_view b) { return sign_of(a.compare(b)); }

// One item of a version component: a number, or a text that is not a whole number.
struct Item {
  bool is_number = false;
  BigNumber number;
  std::string text;
};

Item make_item(const std::string& token) {
  Item item;
  if (auto number = parse_number(token)) {
    item.is_number = true;
    item.number = std::move(*number);
  } else {
    item.text = token;
  }
  return item;
}

// Keeps the kind of the given item, since compare_items ranks mixed kinds by kind alone. A text
// "0" sorts below any ASCII letter, so the component "1" padded against "1b" becomes 1, "0" and is
// lower.
Item zero_like(const Item& item) {
  Item zero;
  zero.is_number = item.is_number;
  if (item.is_number) zero.number.digits = "0";
  else zero.text = "0";
  return zero;
}

// Numbers by value, texts by code points; a text is below a number.
int compare_items(const Item& a, const Item& b) {
  if (a.is_number && b.is_number) return compare_numbers(a.number, b.number);
  if (!a.is_number && !b.is_number) return compare_texts(a.text, b.text);
  return a.is_number ? 1 : -1;
}

bool is_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

// The runs of digits and the runs of ASCII letters of one dot-separated part, in order; other
// characters only separate them.
std::vector<std::string> part_tokens(std::string_view part) {
  // Signs and punctuation are dropped, so "1-b2" gives "1", "b", "2", and a part without digits or
  // letters gives no tokens.
  std::vector<std::string> tokens;
  const std::u32string code_points = Text::decode(part);
  std::size_t i = 0;
  while (i < code_points.size()) {
    const bool digit = Text::digit_value(code_points[i]) >= 0;
    if (!digit && !is_ascii_letter(code_points[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < code_points.size() &&
           (digit ? Text::digit_value(code_points[end]) >= 0 : is_ascii_letter(code_points[end])))
      ++end;
    tokens.push_back(Text::encode(std::u32string_view(code_points).substr(i, end - i)));
    i = end;
  }
  return tokens;
}

using Tokens = std::vector<std::string>;

std::vector<Tokens> components_of(std::string_view text) {
  std::vector<Tokens> components;
  // Without a dot the text stays one unsplit token, so "1a" against "1.0" is a text facing the
  // number 1 and ranks lower, whereas the "1a" in "1a.0" splits into "1" and "a".
  if (text.find('.') == std::string_view::npos) {
    components.push_back({std::string(text)});
    return components;
  }
  for (const std::string& part : Text::split(text, ".")) components.push_back(part_tokens(part));
  return components;
}

// A longer first token that starts with "0" makes the other first token as long by appending
// "0"s, in decimal-fraction fashion: "05" against "1" reads the "1" as "10".
void align_leading_zeros(std::vector<Tokens>& components_1, std::vector<Tokens>& components_2) {
  // Components present in only one text have nothing to align with. In "1.05" against "1.1" the
  // second pair becomes "05" and "10", so 5 is compared with 10 and "1.1" is higher; this must
  // happen before make_item drops the zeros.
  const std::size_t shared = std::min(components_1.size(), components_2.size());
  for (std::size_t i = 0; i < shared; ++i) {
    if (components_1[i].empty() || components_2[i].empty()) continue;
    std::string& token_1 = components_1[i].front();
    std::string& token_2 = components_2[i].front();
    const std::size_t length_1 = Text::length(token_1);
    const std::size_t length_2 = Text::length(token_2);
    if (length_1 > length_2 && token_1.starts_with('0')) token_2.append(length_1 - length_2, '0');
    else if (length_2 > length_1 && token_2.starts_with('0')) token_1.append(length_2 - length_1, '0');
  }
}

std::vector<Item> items_of(const Tokens& tokens) {
  std::vector<Item> items;
  items.reserve(tokens.size());
  for (const std::string& token : tokens) items.push_back(make_item(token));
  return items;
}

// Takes its lists by value because padding changes the shorter one while the caller keeps its own.
int compare_components(std::vector<Item> a, std::vector<Item> b) {
  // The shorter component gets a zero item for each item of the longer one after its first.
  if (a.size() != b.size()) {
    std::vector<Item>& shorter = a.size() < b.size() ? a : b;
    const std::vector<Item>& longer = a.size() < b.size() ? b : a;
    for (std::size_t i = 1; i < longer.size(); ++i) shorter.push_back(zero_like(longer[i]));
  }
  const std::size_t shared = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < shared; ++i)
    if (const int order = compare_items(a[i], b[i]); order != 0) return order;
  // Reached when the shared items tie. An empty component against a single 0 shares no item, so
  // its smaller size makes it lower.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int compare_dotted(std::string_view first, std::string_view second) {
  std::vector<Tokens> components_1 = components_of(first);
  std::vector<Tokens> components_2 = components_of(second);
  align_leading_zeros(components_1, components_2);
  const std::size_t count = std::max(components_1.size(), components_2.size());
  // Stands in for components past the end of the shorter text: "1.2" equals "1.2.0", is below
  // "1.2.1", and is above "1.2.a" because a number outranks a text.
  const std::vector<Item> missing = {make_item("0")};
  for (std::size_t i = 0; i < count; ++i) {
    const std::vector<Item> items_1 = i < components_1.size() ? items_of(components_1[i]) : missing;
    const std::vector<Item> items_2 = i < components_2.size() ? items_of(components_2[i]) : missing;
    if (const int order = compare_components(items_1, items_2); order != 0) return order;
  }
  return 0;
}

}  // namespace

int compare_version_texts(std::string_view first, std::string_view second) {
  if (first.find('.') != std::string_view::npos || second.find('.') != std::string_view::npos)
    return compare_dotted(first, second);
  const auto number_1 = parse_number(first);
  const auto number_2 = parse_number(second);
  // Both must be numbers for "10" to beat "9"; with "10a" against "9" the raw texts decide and
  // "10a" is lower.
  if (number_1 && number_2) return compare_numbers(*number_1, *number_2);
  return compare_texts(first, second);
}

TitleSet& choose_version_revision(TitleSet& title_set, std::string_view version_string, const Config& config,
                                  bool report_on_match) {
  if (title_set.size() < 2) return title_set;
  // Has to precede the pass, because the callback dereferences each title's normalized_version
  // without checking it.
  for (const DatNodePtr& title : title_set) TitleTools::normalized_version(*title);
  const bool oldest = config.user_input.oldest;
  const std::string kind(version_string);
  auto trace = [&](const char* code, const DatNode& kept, const DatNode& removed) {
    if (report_on_match) TraceTools::trace_title(code, {kept.full_name, removed.full_name}, TitleSet{}, true);
  };

  return tie_break_pass(title_set, [&](const DatNode& title_1, const DatNode& title_2) {
    const auto version_1 = title_1.normalized_version->find(kind);
    const auto version_2 = title_2.normalized_version->find(kind);
    const bool has_1 = version_1 != title_1.normalized_version->end();
    const bool has_2 = version_2 != title_2.normalized_version->end();
    if (!has_1 && !has_2) return PairVerdict::none;
    if (has_1 != has_2) {
      const DatNode& holder = has_1 ? title_1 : title_2;
      // A preproduction tag of this kind loses even under the oldest preference.
      const bool holder_loses = holder.normalized_version->contains("preproduction") || oldest;
      // With only title_2 holding the kind and the oldest preference set, has_1 is false and
      // holder_loses true, so title_1 stays. The "preproduction" key counts whichever kind is
      // being compared.
      const bool first_stays = has_1 != holder_loses;
      trace(has_1 ? "REF0038" : "REF0039", first_stays ? title_1 : title_2, first_stays ? title_2 : title_1);
      return first_stays ? PairVerdict::second_loses : PairVerdict::first_loses;
    }
    const int order = compare_version_texts(version_1->second, version_2->second);
    // Differing texts can tie too, such as "1" and "1.0", and then neither title is removed here.
    if (order == 0) return PairVerdict::none;
    const bool first_higher = order > 0;
    const bool first_stays = first_higher != oldest;
    trace(first_higher ? "REF0040" : "REF0041", first_stays ? title_1 : title_2, first_stays ? title_2 : title_1);
    return first_stays ? PairVerdict::second_loses : PairVerdict::first_loses;
  });
}
