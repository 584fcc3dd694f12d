#pragma once
// Edits of a title name in place, as the title-name units make them step by step: stripping,
// collapsing double spaces, removing a pattern's matches, replacing a text, and the inner text
// of a tag. Each leaves a text it has nothing to do on as it is, so that most names keep their
// buffer. Defined here, as they run for every pattern on every name.

#include <cstddef>
#include <string>
#include <string_view>

#include "modules/base/regex_engine.hpp"
#include "modules/base/text.hpp"

class NameEdits {
 public:
  // Strips white space at both ends; returns true when that changed the text.
  static bool strip_in_place(std::string& text) {
    if (text.empty()) return false;
    if (!may_be_space(static_cast<unsigned char>(text.front())) &&
        !may_be_space(static_cast<unsigned char>(text.back())))
      return false;
    // Cut in place: most names keep their buffer.
    const std::string_view kept = Text::stripped(text);
    if (kept.size() == text.size()) return false;
    const auto start = static_cast<std::size_t>(kept.data() - text.data());
    text.erase(start + kept.size());
    text.erase(0, start);
    return true;
  }

  // One left-to-right pass replacing each pair of adjacent spaces by one space (so three spaces
  // become two), in place. Returns true when the text then holds no two adjacent spaces.
  static bool collapse_in_place(std::string& text) {
    std::size_t read = double_space(text);
    if (read == std::string_view::npos) return true;
    const std::size_t size = text.size();
    std::size_t write = read;
    while (read < size) {
      const bool pair = text[read] == ' ' && read + 1 < size && text[read + 1] == ' ';
      text[write++] = text[read];
      read += pair ? 2 : 1;
    }
    text.resize(write);
    return double_space(text) == std::string_view::npos;
  }

  // Removes every match of `pattern`; leaves the text untouched when there is none. Returns true
  // when there was a match.
  static bool remove_in_place(const Pattern& pattern, std::string& text) {
    if (!pattern.contains(text)) return false;
    text = pattern.remove(text);
    return true;
  }

  // Replaces every `from` by `to`; leaves the text untouched when it holds no `from`.
  static void replace_in_place(std::string& text, std::string_view from, std::string_view to) {
    if (Text::find(text, from) != std::string::npos) text = Text::replace_all(text, from, to);
  }

  // True when `needle` occurs in `text`.
  static bool contains_text(std::string_view text, std::string_view needle) {
    return Text::find(text, needle) != std::string_view::npos;
  }

  // The text without its first and last code point.
  static std::string inner_text(std::string_view text) {
    // Between two one-byte characters (a tag's parentheses) the inner text is the bytes between.
    const auto one_byte = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    if (text.size() >= 2 && one_byte(text.front()) && one_byte(text.back()))
      return std::string(text.substr(1, text.size() - 2));
    std::size_t length = Text::length(text);
    if (length < 2) return {};
    return Text::slice(text, 1, length - 2);
  }

  // The byte offset where the code point that ends just before `offset` begins.
  static std::size_t previous_code_point(std::string_view text, std::size_t offset) {
    if (offset == 0) return 0;
    std::size_t start = offset - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return start;
  }

 private:
  // A byte that may begin a white-space character for Text::strip (ASCII white space, the ASCII
  // separators, or any non-ASCII lead byte, checked exactly by Text::strip).
  static bool may_be_space(unsigned char byte) {
    return byte == ' ' || (byte >= 0x09 && byte <= 0x0D) || (byte >= 0x1C && byte <= 0x1F) || byte >= 0x80;
  }

  // The offset of the first two adjacent spaces, or npos.
  static std::size_t double_space(std::string_view text) {
    for (std::size_t i = text.find(' '); i != std::string_view::npos && i + 1 < text.size(); i = text.find(' ', i + 1))
      if (text[i + 1] == ' ') return i;
    return std::string_view::npos;
  }
};
