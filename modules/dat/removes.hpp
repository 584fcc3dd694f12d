#pragma once
// The removed-titles record of one DAT: one set of title records per removal reason.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "modules/dat/dat_node.hpp"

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
  // The field names, in field order.
  static const std::array<std::string_view, FIELD_COUNT> FIELD_NAMES;

  // The sets as (field name, set) pairs, in field order.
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

  // The field name derived from a category: lower-cased, " " and "-" turned into "_", then
  // "_removes".
  static std::string category_field_name(std::string_view category_name);

  // The total number of memberships over all sets (a record in two sets counts twice).
  std::size_t membership_count() const;
};
