#include "modules/dat/removes.hpp"

#include <stdexcept>

#include "modules/base/text.hpp"

const std::array<std::string_view, Removes::FIELD_COUNT> Removes::FIELD_NAMES = {
    "add_ons_removes",       "aftermarket_removes",   "applications_removes",  "audio_removes",
    "bad_dumps_removes",     "bios_removes",          "bonus_discs_removes",   "coverdiscs_removes",
    "demos_removes",         "educational_removes",   "games_removes",         "manuals_removes",
    "mia_removes",           "multimedia_removes",    "pirate_removes",        "preproduction_removes",
    "promotional_removes",   "unlicensed_removes",    "video_removes",         "clone_list_ignores",
    "language_removes",      "region_removes",        "system_excludes",       "global_excludes",
    "global_filter_removes", "system_filter_removes",
};

std::array<std::pair<std::string_view, TitleSet*>, Removes::FIELD_COUNT> Removes::all() {
  // Same order as FIELD_NAMES and the declarations.
  TitleSet* sets[FIELD_COUNT] = {
      &add_ons_removes,       &aftermarket_removes,  &applications_removes,  &audio_removes,
      &bad_dumps_removes,     &bios_removes,         &bonus_discs_removes,   &coverdiscs_removes,
      &demos_removes,         &educational_removes,  &games_removes,         &manuals_removes,
      &mia_removes,           &multimedia_removes,   &pirate_removes,        &preproduction_removes,
      &promotional_removes,   &unlicensed_removes,   &video_removes,         &clone_list_ignores,
      &language_removes,      &region_removes,       &system_excludes,       &global_excludes,
      &global_filter_removes, &system_filter_removes,
  };
  std::array<std::pair<std::string_view, TitleSet*>, FIELD_COUNT> result;
  for (std::size_t i = 0; i < FIELD_COUNT; ++i) result[i] = {FIELD_NAMES[i], sets[i]};
  return result;
}

std::array<std::pair<std::string_view, const TitleSet*>, Removes::FIELD_COUNT> Removes::all() const {
  auto sets = const_cast<Removes*>(this)->all();
  std::array<std::pair<std::string_view, const TitleSet*>, FIELD_COUNT> result;
  for (std::size_t i = 0; i < FIELD_COUNT; ++i) result[i] = {sets[i].first, sets[i].second};
  return result;
}

TitleSet* Removes::find(std::string_view field_name) {
  for (auto& [name, set] : all())
    if (name == field_name) return set;
  return nullptr;
}

const TitleSet* Removes::find(std::string_view field_name) const {
  return const_cast<Removes*>(this)->find(field_name);
}

TitleSet& Removes::at(std::string_view field_name) {
  if (TitleSet* set = find(field_name)) return *set;
  throw std::out_of_range("Removes has no field " + std::string(field_name));
}

const TitleSet& Removes::at(std::string_view field_name) const { return const_cast<Removes*>(this)->at(field_name); }

TitleSet* Removes::category(std::string_view category_name) { return find(category_field_name(category_name)); }

std::string Removes::category_field_name(std::string_view category_name) {
  std::string name = Text::lower(category_name);
  for (char& c : name)
    if (c == ' ' || c == '-') c = '_';
  return name + "_removes";
}

std::size_t Removes::membership_count() const {
  std::size_t count = 0;
  for (const auto& [name, set] : all()) count += set->size();
  return count;
}
