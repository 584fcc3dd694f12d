#pragma once
// The removed-titles record of one DAT: one set of title records per removal reason.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "modules/dat/dat_node.hpp"
#include "modules/stats_record.hpp"

// Every title record that a stage took out of the title groups, by reason. Membership is by
// record identity; a record may stand in several sets. The field order is fixed: it is the order
// in which all sets are walked (note that system_excludes comes before global_excludes, while
// global_filter_removes comes before system_filter_removes).
struct Removes {
  TitleSet add_ons_removes;
  TitleSet aftermarket_removes;
  TitleSet applications_removes;
  TitleSet audio_removes;
  TitleSet bad_dumps_removes;
  TitleSet bios_removes;
  TitleSet bonus_discs_removes;
  TitleSet coverdiscs_removes;
  TitleSet demos_removes;
  TitleSet educational_removes;
  TitleSet games_removes;
  TitleSet manuals_removes;
  TitleSet mia_removes;
  TitleSet multimedia_removes;
  TitleSet pirate_removes;
  TitleSet preproduction_removes;
  TitleSet promotional_removes;
  TitleSet unlicensed_removes;
  TitleSet video_removes;
  TitleSet clone_list_ignores;
  TitleSet language_removes;
  TitleSet region_removes;
  TitleSet system_excludes;
  TitleSet global_excludes;
  TitleSet global_filter_removes;
  TitleSet system_filter_removes;

  static constexpr std::size_t FIELD_COUNT = 26;

  // The sets as (field name, set) pairs, in field order (from REMOVAL_KINDS).
  std::array<std::pair<std::string_view, TitleSet*>, FIELD_COUNT> all();
  std::array<std::pair<std::string_view, const TitleSet*>, FIELD_COUNT> all() const;

  // The set called `field_name` ("bios_removes", "global_excludes", ...), or null when there is
  // no such field.
  TitleSet* find(std::string_view field_name);
  const TitleSet* find(std::string_view field_name) const;
  // The set called `field_name`; throws std::out_of_range when there is no such field.
  TitleSet& at(std::string_view field_name);
  const TitleSet& at(std::string_view field_name) const;

  // The set of a category exclusion, found by the name derived from the category ("Add-Ons"
  // gives add_ons_removes); null when no field has that name.
  TitleSet* category(std::string_view category_name);
  const TitleSet* category(std::string_view category_name) const;

  // The total number of memberships over all sets (a record in two sets counts twice).
  std::size_t membership_count() const;
};

// One kind of removal: the name of its set, the set, and the Stats counter it is counted in.
struct RemovalKind {
  std::string_view name;
  TitleSet Removes::*set;
  std::int64_t Stats::*counter;
};

// Every kind of removal in field order: the one table that the walk over all sets, the set
// names and the removal counters come from.
inline constexpr std::array<RemovalKind, Removes::FIELD_COUNT> REMOVAL_KINDS = {{
    {"add_ons_removes", &Removes::add_ons_removes, &Stats::addons_count},
    {"aftermarket_removes", &Removes::aftermarket_removes, &Stats::aftermarket_count},
    {"applications_removes", &Removes::applications_removes, &Stats::applications_count},
    {"audio_removes", &Removes::audio_removes, &Stats::audio_count},
    {"bad_dumps_removes", &Removes::bad_dumps_removes, &Stats::bad_dumps_count},
    {"bios_removes", &Removes::bios_removes, &Stats::bios_count},
    {"bonus_discs_removes", &Removes::bonus_discs_removes, &Stats::bonus_discs_count},
    {"coverdiscs_removes", &Removes::coverdiscs_removes, &Stats::coverdiscs_count},
    {"demos_removes", &Removes::demos_removes, &Stats::demos_count},
    {"educational_removes", &Removes::educational_removes, &Stats::educational_count},
    {"games_removes", &Removes::games_removes, &Stats::games_count},
    {"manuals_removes", &Removes::manuals_removes, &Stats::manuals_count},
    {"mia_removes", &Removes::mia_removes, &Stats::mia_count},
    {"multimedia_removes", &Removes::multimedia_removes, &Stats::multimedia_count},
    {"pirate_removes", &Removes::pirate_removes, &Stats::pirate_count},
    {"preproduction_removes", &Removes::preproduction_removes, &Stats::preproduction_count},
    {"promotional_removes", &Removes::promotional_removes, &Stats::promotional_count},
    {"unlicensed_removes", &Removes::unlicensed_removes, &Stats::unlicensed_count},
    {"video_removes", &Removes::video_removes, &Stats::video_count},
    {"clone_list_ignores", &Removes::clone_list_ignores, &Stats::ignores_count},
    {"language_removes", &Removes::language_removes, &Stats::languages_count},
    {"region_removes", &Removes::region_removes, &Stats::regions_count},
    {"system_excludes", &Removes::system_excludes, &Stats::system_exclude_count},
    {"global_excludes", &Removes::global_excludes, &Stats::global_exclude_count},
    {"global_filter_removes", &Removes::global_filter_removes, &Stats::global_filter_count},
    {"system_filter_removes", &Removes::system_filter_removes, &Stats::system_filter_count},
}};

// The character of a set name that character `c` of a category name gives: ASCII letters in
// lower case, " " and "-" as "_".
constexpr char set_name_character(char c) {
  if (c == ' ' || c == '-') return '_';
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The index in REMOVAL_KINDS of the kind whose set the category names ("Add-Ons":
// add_ons_removes), or REMOVAL_KINDS.size() when none does. An index, not a pointer, so it stays
// a constant expression when the sanitizers instrument pointer comparisons.
constexpr std::size_t category_kind_index(std::string_view category_name) {
  constexpr std::string_view SUFFIX = "_removes";
  for (std::size_t k = 0; k < REMOVAL_KINDS.size(); ++k) {
    const std::string_view name = REMOVAL_KINDS[k].name;
    if (name.size() != category_name.size() + SUFFIX.size() || !name.ends_with(SUFFIX)) continue;
    bool same = true;
    for (std::size_t i = 0; i < category_name.size() && same; ++i)
      same = name[i] == set_name_character(category_name[i]);
    if (same) return k;
  }
  return REMOVAL_KINDS.size();
}

// The removal kind whose set the category names, or null. Known at compile time for a
// constant category, so a title kind without its set does not build.
constexpr const RemovalKind* category_kind(std::string_view category_name) {
  const std::size_t k = category_kind_index(category_name);
  return k < REMOVAL_KINDS.size() ? &REMOVAL_KINDS[k] : nullptr;
}
