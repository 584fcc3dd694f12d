#pragma once
// Unicode text helpers on UTF-8 strings (ICU): full lower- and upper-casing, the white-space
// set that stripping uses, code-point counting and slicing, the characters an XML file may
// hold, the form in which outside text is safe to show on a console, the decoding of HTML
// character references, and line wrapping with the command line's help formatter.

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Hashes texts transparently, so that a table keyed by std::string is searched with a
// std::string_view (or a const char*) without building a string.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

class Text {
 public:
  // Full Unicode lower-casing in the root locale ("İ" becomes "i̇", "ẞ" becomes "ß").
  static std::string lower(std::string_view text);
  // False only when lower(text) is `text` itself, seen without lowering it: `text` holds neither
  // an ASCII capital nor a byte from 0x80 up (any other character may lower-case to something
  // else). Reads eight bytes at a time: digests are long and nearly always lower case.
  static bool may_change_in_lowering(std::string_view text);
  // Full Unicode upper-casing in the root locale.
  static std::string upper(std::string_view text);
  // Full Unicode case folding, for case-insensitive comparison.
  static std::string casefold(std::string_view text);
  // Removes white space (Unicode White_Space plus the ASCII separators 0x1C-0x1F) at both ends.
  static std::string strip(std::string_view text);
  // The part of `text` that strip keeps.
  static std::string_view stripped(std::string_view text);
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
  // Takes every occurrence of `needle` out of `text` in place, as replace_all with an empty
  // replacement would; returns true when there was one. An empty needle changes nothing.
  static bool erase_all(std::string& text, std::string_view needle);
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

  // The one rule for the characters of a DAT file, which the readers and the writer share: a
  // byte that is not part of well-formed UTF-8 becomes U+FFFD (one for each maximal ill-formed
  // part, so a Latin-1 "é" byte gives one), and a character that XML 1.0 cannot hold is dropped:
  // the C0 controls other than tab, line feed and carriage return (NUL among them), U+FFFE and
  // U+FFFF. UTF-8-encoded surrogates are ill-formed UTF-8. Everything else stays as it is.
  static std::string clean_xml(std::string_view text);
  // False when clean_xml keeps every text holding `byte` as it is: true for a byte of 0x80 or
  // more (part of a character it must decode) and for a C0 control other than tab, line feed
  // and carriage return.
  static constexpr bool may_need_xml_cleaning(unsigned char byte) {
    return byte >= 0x80 || (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r');
  }
  // The offset of the first byte that clean_xml would change, or npos when it changes nothing.
  static std::size_t find_unclean_xml(std::string_view text);
  // Cleans `text` from byte `from` (a character boundary) on as clean_xml does, in place and
  // with one scan; the bytes before `from` stay. True when that changed it.
  static bool clean_xml_in_place(std::string& text, std::size_t from = 0);
  // `text` as it may be shown on a console: the C0 controls but tab, DEL, the C1 controls and
  // the bidirectional embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069)
  // become visible escapes ("\x1b", "\u009b", "\u202e"), and bytes that are not UTF-8 become
  // U+FFFD, so no outside text can move the cursor, change colours or show as another text.
  static std::string printable(std::string_view text);
  // `text` on one line, for the files that hold one entry a line (the names list, the report):
  // each line break, CR LF, a lone CR or a lone LF, becomes one space.
  static std::string single_line(std::string_view text);

  // `text` with every HTML character reference replaced by the character it stands for, as an
  // HTML parser reads text content: named references ("&amp;", and the legacy names that may go
  // without their semicolon, such as "&amp"), decimal ("&#38;") and hexadecimal ("&#x26;")
  // references with or without the closing semicolon. A numeric reference to 0, to a surrogate or
  // beyond U+10FFFF gives U+FFFD; 128 to 159 give the characters of the Windows-1252 code page. An
  // ampersand that starts no known reference stays as it is, and so does every other byte.
  static std::string html_unescape(std::string_view text);
};

// clean_xml over a byte stream that arrives in pieces: a character split between two pieces is
// judged whole. It also notes where in the cleaned stream it changed something, so that a
// reader can tell which part of a document was cleaned.
class XmlStreamCleaner {
 public:
  // The cleaned bytes of `piece`, valid until the next call: `piece` itself when nothing needed
  // changing. A character cut off at the end of `piece` waits for the next piece; `last` says
  // that none follows, so such a cut-off character counts as ill-formed.
  std::string_view feed(std::string_view piece, bool last);
  // True when a change lies in the cleaned stream before `offset`; forgets those changes.
  bool take_changes_before(std::size_t offset);
  // True when a change is noted that take_changes_before has not taken yet.
  bool has_changes() const { return !changes_.empty(); }
  // Bytes handed out by feed so far.
  std::size_t cleaned_size() const { return cleaned_size_; }

 private:
  void note_change(std::size_t offset);

  std::string pending_;  // the start of a character that the previous piece cut off
  std::string joined_;   // pending_ and the piece after it
  std::string cleaned_;
  std::size_t cleaned_size_ = 0;
  // Changed stretches of the cleaned stream, [first, last], in order; changes a few bytes
  // apart share one stretch, so a run of bad bytes costs one entry.
  std::deque<std::pair<std::size_t, std::size_t>> changes_;
};

// Wraps `text` greedily to `width` code points per line: breaks only at runs of ASCII white
// space (dropped at each break), never inside a word or at a hyphen; a longer word stands alone;
// every line after the first starts with `subsequent_indent`, which counts towards the width.
// Lines are joined with "\n"; white space inside a line is kept as it is.
std::string wrap_text(std::string_view text, std::size_t width, std::string_view subsequent_indent = "");

// The help formatter of the command line: a text that begins with "R|" is split exactly at its
// own line breaks (the marker dropped, never re-wrapped); any other text is wrapped to `width`.
class SmartFormatter {
 public:
  static std::vector<std::string> split_lines(std::string_view text, std::size_t width);
};
