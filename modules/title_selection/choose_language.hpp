#pragma once
// Tie-breaks by language: the user's language order with its fallbacks, and the top language of
// each short name.

#include <compare>
#include <set>
#include <string>
#include <vector>

#include "modules/base/regex_engine.hpp"
#include "modules/config/config.hpp"
#include "modules/dat/dat_node.hpp"

// One short name's best language priority and top language (a language-order entry, or empty
// text when none of its candidates has one).
struct ShortNameTopLanguage {
  std::string short_name;
  int priority = 0;
  std::string top_language;

  auto operator<=>(const ShortNameTopLanguage&) const = default;
};

// The top-language table of a group, one triple per short name (ordered, so traces are stable).
using ShortNameTopLanguages = std::set<ShortNameTopLanguage>;

// The language orders that follow from the settings, with the compiled expression of each
// entry (null for an invalid one, which no title has): the same for every group of a run.
struct LanguagePlan {
  using EntryPatterns = std::vector<const Pattern*>;
  std::vector<std::string> main;      // the main language order
  std::vector<std::string> fallback;  // the languages of the region order
  std::vector<std::string> implied;   // the first implied language of each region, once each
  EntryPatterns main_patterns;
  EntryPatterns fallback_patterns;  // empty without the program data's language table
  EntryPatterns implied_patterns;
  bool has_language_table = false;  // the program data lists each region's languages
};

// The language plan of `config`, for choose_language; read by any number of threads at once.
LanguagePlan language_plan(const Config& config);

// Of each equivalent pair, removes after the pass the loser of the main language order (same
// primary region, both with languages; with `first_time` an entry both have ends the pair), then,
// for pairs without a superset, of the fallback order, the implied languages and the language count.
TitleSet& choose_language(TitleSet& title_set, const Config& config, bool report_on_match, bool first_time = true);

// As above, with the plan of the settings made once by a caller that chooses many groups.
TitleSet& choose_language(TitleSet& title_set, const LanguagePlan& plan, bool report_on_match, bool first_time);

// For each triple, when the set holds more than one title, removes every title of that short
// name whose languages (joined with no separator) lack the top language; no equivalence test.
TitleSet& choose_language_top(TitleSet& title_set, const ShortNameTopLanguages& short_name_top_languages,
                              bool report_on_match);
