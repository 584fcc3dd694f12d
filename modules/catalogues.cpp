/*
 * Orders the exclusion letters and looks them up in the constant title-kind table, and tests
 * compilations modes. The letter-order list is a sorted copy, so the table keeps its Removes
 * order.
 */
#include "modules/catalogues.hpp"

#include <algorithm>
#include <string>

#include "modules/base/text.hpp"

bool letter_order(std::string_view left, std::string_view right) {
  const std::string left_lower = Text::lower(left), right_lower = Text::lower(right);
  if (left_lower != right_lower) return left_lower < right_lower;
  // Equal lower-case forms, as for "a" and "A": the text that is its own lower-case form goes
  // first.
  const bool left_is_lower = left == left_lower, right_is_lower = right == right_lower;
  if (left_is_lower != right_is_lower) return left_is_lower;
  // Byte order settles the rest, so only identical texts tie: "AB" precedes "Ab".
  return left < right;
}

const std::array<TitleKind, 19>& title_kinds_by_letter() {
  static const std::array<TitleKind, 19> kinds = [] {
    std::array<TitleKind, 19> sorted = TITLE_KINDS;
    std::sort(sorted.begin(), sorted.end(), [](const TitleKind& left, const TitleKind& right) {
      return letter_order(std::string_view(&left.letter, 1), std::string_view(&right.letter, 1));
    });
    return sorted;
  }();
  return kinds;
}

const TitleKind* find_title_kind(char32_t letter) {
  for (const TitleKind& kind : TITLE_KINDS) {
    // Going through unsigned char avoids sign extension where char is signed.
    if (static_cast<char32_t>(static_cast<unsigned char>(kind.letter)) == letter) return &kind;
  }
  return nullptr;
}

std::u32string unknown_title_letters(std::string_view text) {
  std::u32string unknown;
  // "aqq?" gives "q?".
  for (const char32_t c : Text::decode(text))
    if (find_title_kind(c) == nullptr && unknown.find(c) == std::u32string::npos) unknown += c;
  return unknown;
}

bool is_compilations_mode(std::string_view mode) {
  // The size test keeps front() off an empty mode, which gives false.
  return mode.size() == 1 && COMPILATIONS_MODES.find(mode.front()) != std::string_view::npos;
}
