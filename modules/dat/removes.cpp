/*
 * Reaches the removal sets by position, exact field name or category name, with every route going
 * through the member pointers in REMOVAL_KINDS, so that table alone ties a name to its set.
 */
#include "modules/dat/removes.hpp"

#include <stdexcept>

std::array<std::pair<std::string_view, TitleSet*>, Removes::FIELD_COUNT> Removes::all() {
  std::array<std::pair<std::string_view, TitleSet*>, FIELD_COUNT> result;
  // The pairs point into this very object: they stay usable only while it lives, and a copy of the
  // record needs its own call.
  for (std::size_t i = 0; i < FIELD_COUNT; ++i) result[i] = {REMOVAL_KINDS[i].name, &(this->*REMOVAL_KINDS[i].set)};
  return result;
}

std::array<std::pair<std::string_view, const TitleSet*>, Removes::FIELD_COUNT> Removes::all() const {
  std::array<std::pair<std::string_view, const TitleSet*>, FIELD_COUNT> result;
  for (std::size_t i = 0; i < FIELD_COUNT; ++i) result[i] = {REMOVAL_KINDS[i].name, &(this->*REMOVAL_KINDS[i].set)};
  return result;
}

TitleSet* Removes::find(std::string_view field_name) {
  for (const RemovalKind& kind : REMOVAL_KINDS)
    if (kind.name == field_name) return &(this->*kind.set);
  return nullptr;
}

const TitleSet* Removes::find(std::string_view field_name) const {
  // Casting const away lets one search serve both forms; it writes nothing, and the result becomes
  // const again on return.
  return const_cast<Removes*>(this)->find(field_name);
}

TitleSet& Removes::at(std::string_view field_name) {
  if (TitleSet* set = find(field_name)) return *set;
  throw std::out_of_range("Removes has no field " + std::string(field_name));
}

const TitleSet& Removes::at(std::string_view field_name) const { return const_cast<Removes*>(this)->at(field_name); }

TitleSet* Removes::category(std::string_view category_name) {
  // "Bonus Discs" becomes "bonus_discs", which matches bonus_discs_removes.
  const RemovalKind* kind = category_kind(category_name);
  return kind != nullptr ? &(this->*kind->set) : nullptr;
}

const TitleSet* Removes::category(std::string_view category_name) const {
  return const_cast<Removes*>(this)->category(category_name);
}

std::size_t Removes::membership_count() const {
  std::size_t count = 0;
  for (const auto& [name, set] : all()) count += set->size();
  return count;
}
