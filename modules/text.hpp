#pragma once
// Unicode text helpers on UTF-8 strings (ICU): full lower- and upper-casing, the white-space
// set that stripping uses, and code-point counting and slicing.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class Text {
 public:
  // Full Unicode lower-casing in the root locale ("İ" becomes "i̇", "ẞ" becomes "ß").
  static std::string lower(std::string_view text);
  // Full Unicode upper-casing in the root locale.
  static std::string upper(std::string_view text);
  // Full Unicode case folding, for case-insensitive comparison.
  static std::string casefold(std::string_view text);
  // Removes white space (Unicode White_Space plus the ASCII separators 0x1C-0x1F) at both ends.
  static std::string strip(std::string_view text);
  static std::string lstrip(std::string_view text);
  static std::string rstrip(std::string_view text);
  // Strips any of the characters in `chars` (ASCII only) from both ends.
  static std::string strip_chars(std::string_view text, std::string_view chars);
  // True when the code point counts as white space for strip() and split().
  static bool is_space(char32_t code_point);
  // Number of Unicode code points (invalid bytes count one each).
  static std::size_t length(std::string_view text);
  // The code points [start, start + count) as UTF-8; count npos means to the end.
  static std::string slice(std::string_view text, std::size_t start, std::size_t count = std::string_view::npos);
  // Splits at runs of white space, dropping empty pieces.
  static std::vector<std::string> split_whitespace(std::string_view text);
  // Splits at every occurrence of `separator` (non-empty), keeping empty pieces.
  static std::vector<std::string> split(std::string_view text, std::string_view separator);
  // Joins `parts` with `separator` between them.
  static std::string join(const std::vector<std::string>& parts, std::string_view separator);
  // Replaces every occurrence of `from` (non-empty) by `to`.
  static std::string replace_all(std::string_view text, std::string_view from, std::string_view to);
  // The byte offset of the first occurrence of `needle` at or after `from`, or npos; as
  // std::string_view::find, in time linear in the text's length for a needle of bounded length.
  static std::size_t find(std::string_view text, std::string_view needle, std::size_t from = 0);
  static bool starts_with(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }
  static bool ends_with(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }
  // Decodes UTF-8 into code points; an invalid byte becomes U+FFFD.
  static std::u32string decode(std::string_view text);
  // Encodes code points as UTF-8.
  static std::string encode(std::u32string_view code_points);
  // The decimal digit value of a code point (any Unicode Nd digit), or -1.
  static int digit_value(char32_t code_point);
};
