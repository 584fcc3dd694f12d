#include "modules/base/text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace {

std::string to_utf8(const icu::UnicodeString& value) {
  std::string out;
  value.toUTF8String(out);
  return out;
}

icu::UnicodeString from_utf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

bool is_ascii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

// Reads one code point at `i`, advancing `i`; invalid bytes give U+FFFD and advance by one.
char32_t next_code_point(std::string_view text, std::size_t& i) {
  UChar32 c = 0;
  int32_t index = static_cast<int32_t>(i);
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), index, static_cast<int32_t>(text.size()), c);
  i = static_cast<std::size_t>(index);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

}  // namespace

std::string Text::lower(std::string_view text) {
  if (is_ascii(text)) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  icu::UnicodeString value = from_utf8(text);
  value.toLower(icu::Locale::getRoot());
  return to_utf8(value);
}

bool Text::may_change_in_lowering(std::string_view text) {
  constexpr std::uint64_t HIGH = 0x8080808080808080ULL;
  constexpr std::uint64_t FROM_A = 0x3F3F3F3F3F3F3F3FULL;  // a byte from 'A' up reaches 0x80
  constexpr std::uint64_t PAST_Z = 0x2525252525252525ULL;  // a byte from '[' up reaches 0x80
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    // With no high byte, no byte sum below carries into the next byte.
    if ((word & HIGH) != 0 || ((word + FROM_A) & ~(word + PAST_Z) & HIGH) != 0) return true;
  }
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80 || (c >= 'A' && c <= 'Z')) return true;
  }
  return false;
}

std::string Text::upper(std::string_view text) {
  if (is_ascii(text)) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
  }
  icu::UnicodeString value = from_utf8(text);
  value.toUpper(icu::Locale::getRoot());
  return to_utf8(value);
}

std::string Text::casefold(std::string_view text) {
  if (is_ascii(text)) return lower(text);
  icu::UnicodeString value = from_utf8(text);
  value.foldCase();
  return to_utf8(value);
}

bool Text::is_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

namespace {

// `text` without its leading white space.
std::string_view lstripped(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t next = i;
    if (!Text::is_space(next_code_point(text, next))) break;
    i = next;
  }
  return text.substr(i);
}

// `text` without its trailing white space. An ASCII byte is always a code point of its own (it
// never continues a multi-byte sequence, valid or not), so trailing ASCII is read backwards;
// from the first non-ASCII byte on, the text is decoded from the start.
std::string_view rstripped(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    const auto byte = static_cast<unsigned char>(text[end - 1]);
    if (byte >= 0x80) break;
    if (!Text::is_space(byte)) return text.substr(0, end);
    --end;
  }
  std::size_t keep = 0;  // byte length up to the end of the last non-space code point
  std::size_t i = 0;
  while (i < end) {
    char32_t c = next_code_point(text.substr(0, end), i);
    if (!Text::is_space(c)) keep = i;
  }
  return text.substr(0, keep);
}

}  // namespace

std::string Text::lstrip(std::string_view text) { return std::string(lstripped(text)); }

std::string Text::rstrip(std::string_view text) { return std::string(rstripped(text)); }

std::string Text::strip(std::string_view text) { return std::string(stripped(text)); }

std::string_view Text::stripped(std::string_view text) { return rstripped(lstripped(text)); }

std::string Text::strip_chars(std::string_view text, std::string_view chars) {
  std::size_t start = text.find_first_not_of(chars);
  if (start == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(chars);
  return std::string(text.substr(start, end - start + 1));
}

std::size_t Text::length(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) next_code_point(text, i);
  return count;
}

std::string Text::slice(std::string_view text, std::size_t start, std::size_t count) {
  std::size_t i = 0;
  std::size_t index = 0;
  while (i < text.size() && index < start) {
    next_code_point(text, i);
    ++index;
  }
  std::size_t begin = i;
  std::size_t taken = 0;
  while (i < text.size() && (count == std::string_view::npos || taken < count)) {
    next_code_point(text, i);
    ++taken;
  }
  return std::string(text.substr(begin, i - begin));
}

std::vector<std::string> Text::split_whitespace(std::string_view text) {
  std::vector<std::string> parts;
  std::string current;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    char32_t c = next_code_point(text, i);
    if (is_space(c)) {
      if (!current.empty()) parts.push_back(std::move(current));
      current.clear();
    } else {
      current.append(text.substr(start, i - start));
    }
  }
  if (!current.empty()) parts.push_back(std::move(current));
  return parts;
}

std::vector<std::string> Text::split(std::string_view text, std::string_view separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t found = text.find(separator, start);
    if (found == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, found - start));
    start = found + separator.size();
  }
}

std::string Text::join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.append(separator);
    out.append(parts[i]);
  }
  return out;
}

std::size_t Text::find(std::string_view text, std::string_view needle, std::size_t from) {
  // The library's search compares the whole needle at every place of its first character, which
  // is slow on a long text full of that character ("(((("); a skip search does not meet every
  // place. Its table costs more than a short text takes to search.
  constexpr std::size_t SKIP_SEARCH_FROM = 4096;
  if (from > text.size() || needle.size() < 2 || text.size() - from < SKIP_SEARCH_FROM) return text.find(needle, from);
  const auto begin = text.begin() + static_cast<std::ptrdiff_t>(from);
  const auto found = std::search(begin, text.end(), std::boyer_moore_horspool_searcher(needle.begin(), needle.end()));
  return found == text.end() ? std::string_view::npos : static_cast<std::size_t>(found - text.begin());
}

std::string Text::replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    std::size_t found = find(text, from, start);
    if (found == std::string_view::npos) break;
    out.append(text.substr(start, found - start));
    out.append(to);
    start = found + from.size();
  }
  out.append(text.substr(start));
  return out;
}

bool Text::erase_all(std::string& text, std::string_view needle) {
  if (needle.empty()) return false;
  std::size_t next = find(text, needle, 0);
  if (next == std::string_view::npos) return false;
  // Each run after an occurrence moves down over the occurrences before it; the text searched
  // next, after the run, is not moved yet.
  std::size_t write = next;
  while (next != std::string_view::npos) {
    const std::size_t read = next + needle.size();
    next = find(text, needle, read);
    const std::size_t end = next == std::string_view::npos ? text.size() : next;
    std::char_traits<char>::move(text.data() + write, text.data() + read, end - read);
    write += end - read;
  }
  text.resize(write);
  return true;
}

std::u32string Text::decode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) out.push_back(next_code_point(text, i));
  return out;
}

std::string Text::encode(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (char32_t c : code_points) {
    uint8_t buffer[4];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(buffer, length, 4, static_cast<UChar32>(c), error);
    if (error) continue;
    out.append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(length));
  }
  return out;
}

int Text::digit_value(char32_t code_point) { return u_charDigitValue(static_cast<UChar32>(code_point)); }

namespace {

const std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

// What the XML rule of Text::clean_xml does with one character.
enum class XmlAction { keep, replace, drop, incomplete };

struct XmlStep {
  XmlAction action;
  std::size_t length;  // bytes the character (or the ill-formed part) takes
};

// The XML rule for the character at `i` of `text`. With `more_follows`, a well-formed start of a
// character that `text` cuts off is `incomplete` rather than ill-formed.
XmlStep xml_step(std::string_view text, std::size_t i, bool more_follows) {
  const auto byte = static_cast<unsigned char>(text[i]);
  if (byte < 0x80) return {Text::may_need_xml_cleaning(byte) ? XmlAction::drop : XmlAction::keep, 1};
  // Decoded from a window of at most one character, so any length of text is fine.
  const std::size_t window = std::min<std::size_t>(4, text.size() - i);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data() + i);
  int32_t index = 0;
  UChar32 c = 0;
  U8_NEXT(bytes, index, static_cast<int32_t>(window), c);
  const auto length = static_cast<std::size_t>(index);
  if (c < 0) {
    const bool cut_off = more_follows && i + length == text.size() && length < U8_COUNT_TRAIL_BYTES(byte) + 1u;
    return {cut_off ? XmlAction::incomplete : XmlAction::replace, length};
  }
  if (c == 0xFFFE || c == 0xFFFF) return {XmlAction::drop, length};
  return {XmlAction::keep, length};
}

// The first byte at or after `i` that is neither printable ASCII nor a tab, line feed or carriage
// return, or the end of `text`: the bytes the XML rule keeps one by one. A whole file passes
// through here, so printable runs are checked eight bytes at a time.
std::size_t skip_plain_ascii(std::string_view text, std::size_t i) {
  constexpr std::uint64_t SPACES = 0x2020202020202020;
  constexpr std::uint64_t TOP_BITS = 0x8080808080808080;
  while (true) {
    while (i + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, sizeof(word));
      // A byte below 0x20 borrows into its top bit when 0x20 is taken from it (and from the bytes
      // after it only what it borrowed); a byte of 0x80 or more has its top bit set already.
      if (((word - SPACES) | word) & TOP_BITS) break;
      i += 8;
    }
    if (i == text.size()) return i;
    const auto byte = static_cast<unsigned char>(text[i]);
    if (Text::may_need_xml_cleaning(byte)) return i;
    ++i;
  }
}

}  // namespace

std::size_t Text::find_unclean_xml(std::string_view text) {
  for (std::size_t i = skip_plain_ascii(text, 0); i < text.size(); i = skip_plain_ascii(text, i)) {
    const XmlStep step = xml_step(text, i, false);
    if (step.action != XmlAction::keep) return i;
    i += step.length;
  }
  return std::string_view::npos;
}

namespace {

// Appends to `out` the cleaned form of `text` from byte `first` on.
void append_cleaned_xml(std::string& out, std::string_view text, std::size_t first) {
  for (std::size_t i = first; i < text.size();) {
    const XmlStep step = xml_step(text, i, false);
    if (step.action == XmlAction::keep) out.append(text, i, step.length);
    if (step.action == XmlAction::replace) out += REPLACEMENT_CHARACTER;
    i += step.length;
  }
}

}  // namespace

std::string Text::clean_xml(std::string_view text) {
  const std::size_t first = find_unclean_xml(text);
  if (first == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, first));
  out.reserve(text.size() + 2);
  append_cleaned_xml(out, text, first);
  return out;
}

bool Text::clean_xml_in_place(std::string& text, std::size_t from) {
  const std::size_t found = find_unclean_xml(std::string_view(text).substr(from));
  if (found == std::string_view::npos) return false;
  const std::size_t first = from + found;
  std::string tail;
  tail.reserve(text.size() - first + 2);
  append_cleaned_xml(tail, text, first);
  text.resize(first);
  text += tail;
  return true;
}

std::string Text::single_line(std::string_view text) {
  std::string out(text);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (c == '\r' && i + 1 < out.size() && out[i + 1] == '\n') continue;
    out[kept++] = c == '\r' || c == '\n' ? ' ' : c;
  }
  out.resize(kept);
  return out;
}

std::string Text::printable(std::string_view text) {
  const auto plain = [](unsigned char byte) { return (byte >= 0x20 && byte < 0x7F) || byte == '\t'; };
  if (std::all_of(text.begin(), text.end(), [&](char c) { return plain(static_cast<unsigned char>(c)); })) {
    return std::string(text);
  }
  static const char HEX[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (plain(byte)) {
        out += static_cast<char>(byte);
      } else {
        out += "\\x";
        out += HEX[byte >> 4];
        out += HEX[byte & 0x0F];
      }
      ++i;
      continue;
    }
    const std::size_t start = i;
    const char32_t c = next_code_point(text, i);
    if (c == U'\uFFFD' && text.substr(start, i - start) != REPLACEMENT_CHARACTER) {
      out += REPLACEMENT_CHARACTER;
    } else if ((c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) {
      // The embeddings, overrides and isolates reorder the text after them on the screen, so that
      // a name would show as another.
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += HEX[(c >> shift) & 0x0F];
    } else {
      out.append(text, start, i - start);
    }
  }
  return out;
}

namespace {

// The texts are held in the entry itself, not pointed to: a table of pointers would have to be
// written over with the program's load address at every start, thousands of relocations in
// pages that each start pays for, though few runs ever meet a named reference.
struct NamedReference {
  char name_text[33];  // NUL-padded; no name is longer than 32 bytes
  char value_text[9];  // UTF-8, NUL-padded; no value is longer than 8 bytes, none holds NUL

  constexpr std::string_view name() const { return name_text; }
  constexpr std::string_view value() const { return value_text; }
};

// HTML's named character references, sorted bytewise by name. A name that ends
// without ";" is a legacy form that is recognised without its semicolon.
constexpr NamedReference NAMED_REFERENCES[] = {
#include "modules/base/html_entities.inc"
};

constexpr bool by_name(const NamedReference& a, const NamedReference& b) { return a.name() < b.name(); }
static_assert(std::is_sorted(std::begin(NAMED_REFERENCES), std::end(NAMED_REFERENCES), by_name),
              "the reference table must be sorted by name for the binary search");
static_assert(std::all_of(std::begin(NAMED_REFERENCES), std::end(NAMED_REFERENCES),
                          [](const NamedReference& entry) {
                            return entry.name().size() < sizeof entry.name_text &&
                                   entry.value().size() < sizeof entry.value_text && !entry.value().empty();
                          }),
              "every name and value must fit its entry with room for the ending NUL");

// The longest name in the table, semicolon included.
constexpr std::size_t LONGEST_NAME =
    std::max_element(std::begin(NAMED_REFERENCES), std::end(NAMED_REFERENCES),
                     [](const NamedReference& a, const NamedReference& b) { return a.name().size() < b.name().size(); })
        ->name()
        .size();

// Numeric references to 128-159 name the characters that the Windows-1252 code page puts there;
// 0 stands for a position that code page leaves empty (the number is then taken as it is).
constexpr char32_t WINDOWS_1252_HIGH[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

const NamedReference* find_named(std::string_view name) {
  const auto* end = std::end(NAMED_REFERENCES);
  const auto* found =
      std::lower_bound(std::begin(NAMED_REFERENCES), end, name,
                       [](const NamedReference& entry, std::string_view key) { return entry.name() < key; });
  return (found != end && found->name() == name) ? found : nullptr;
}

bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int ascii_digit_value(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char32_t numeric_character(char32_t number, bool too_large) {
  if (too_large || number == 0 || number > 0x10FFFF || (number >= 0xD800 && number <= 0xDFFF)) {
    return 0xFFFD;
  }
  if (number >= 0x80 && number <= 0x9F && WINDOWS_1252_HIGH[number - 0x80] != 0) {
    return WINDOWS_1252_HIGH[number - 0x80];
  }
  return number;
}

// Decodes the numeric reference whose "#" is at `hash`; returns the offset after it, or npos when
// no digit follows (the ampersand is then plain text).
std::size_t decode_numeric(std::string_view text, std::size_t hash, std::string& out) {
  std::size_t at = hash + 1;
  int base = 10;
  if (at < text.size() && (text[at] == 'x' || text[at] == 'X')) {
    base = 16;
    ++at;
  }
  const std::size_t digits_start = at;
  char32_t number = 0;
  bool too_large = false;
  for (; at < text.size(); ++at) {
    const int digit = ascii_digit_value(text[at], base);
    if (digit < 0) break;
    number = number * base + static_cast<char32_t>(digit);
    // Past the last code point the value no longer matters; stop it from wrapping around.
    if (number > 0x10FFFF) {
      too_large = true;
      number = 0x110000;
    }
  }
  if (at == digits_start) return std::string_view::npos;
  if (at < text.size() && text[at] == ';') ++at;
  out += Text::encode(std::u32string(1, numeric_character(number, too_large)));
  return at;
}

// Decodes the named reference that starts at `name_start`; returns the offset after it, or npos
// when no name of the table starts there.
std::size_t decode_named(std::string_view text, std::size_t name_start, std::string& out) {
  std::size_t run_end = name_start;
  while (run_end < text.size() && run_end - name_start < LONGEST_NAME && is_ascii_alnum(text[run_end])) ++run_end;
  const std::string_view run = text.substr(name_start, run_end - name_start);
  if (run.empty()) return std::string_view::npos;
  // Every name that ends with a semicolon is matched whole; shorter matches can only be the
  // legacy names without one, so the longest such prefix wins.
  if (run_end < text.size() && text[run_end] == ';') {
    if (const NamedReference* found = find_named(text.substr(name_start, run.size() + 1))) {
      out += found->value();
      return run_end + 1;
    }
  }
  for (std::size_t length = run.size(); length >= 2; --length) {
    if (const NamedReference* found = find_named(run.substr(0, length))) {
      out += found->value();
      return name_start + length;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::string Text::html_unescape(std::string_view text) {
  if (text.find('&') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] != '&') {
      out += text[at++];
      continue;
    }
    std::size_t next = std::string_view::npos;
    if (at + 1 < text.size()) {
      next = text[at + 1] == '#' ? decode_numeric(text, at + 1, out) : decode_named(text, at + 1, out);
    }
    if (next == std::string_view::npos) {
      out += '&';
      ++at;
    } else {
      at = next;
    }
  }
  return out;
}

std::string_view XmlStreamCleaner::feed(std::string_view piece, bool last) {
  std::string_view text = piece;
  if (!pending_.empty()) {
    pending_.append(piece);
    joined_.swap(pending_);
    pending_.clear();
    text = joined_;
  }
  cleaned_.clear();
  bool changed = false;
  std::size_t copied = 0;  // bytes of `text` accounted for in cleaned_
  std::size_t i = 0;
  while (true) {
    i = skip_plain_ascii(text, i);
    if (i == text.size()) break;
    const XmlStep step = xml_step(text, i, !last);
    if (step.action == XmlAction::keep) {
      i += step.length;
      continue;
    }
    if (step.action == XmlAction::incomplete) break;
    cleaned_.append(text, copied, i - copied);
    note_change(cleaned_size_ + cleaned_.size());
    if (step.action == XmlAction::replace) cleaned_ += REPLACEMENT_CHARACTER;
    changed = true;
    i += step.length;
    copied = i;
  }
  pending_.assign(text.substr(i));
  std::string_view out;
  if (changed) {
    cleaned_.append(text, copied, i - copied);
    out = cleaned_;
  } else {
    out = text.substr(0, i);
  }
  cleaned_size_ += out.size();
  return out;
}

void XmlStreamCleaner::note_change(std::size_t offset) {
  // A replaced byte takes three bytes of the cleaned stream, a dropped one none.
  if (!changes_.empty() && offset <= changes_.back().second + REPLACEMENT_CHARACTER.size()) {
    changes_.back().second = offset;
    return;
  }
  changes_.emplace_back(offset, offset);
}

bool XmlStreamCleaner::take_changes_before(std::size_t offset) {
  bool found = false;
  while (!changes_.empty() && changes_.front().first < offset) {
    found = true;
    if (changes_.front().second >= offset) {
      changes_.front().first = offset;
      break;
    }
    changes_.pop_front();
  }
  return found;
}

namespace {

bool is_break_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Alternating runs of white space and of everything else, in order.
std::vector<std::string_view> split_chunks(std::string_view text) {
  std::vector<std::string_view> chunks;
  std::size_t start = 0;
  while (start < text.size()) {
    const bool space = is_break_space(text[start]);
    std::size_t stop = start + 1;
    while (stop < text.size() && is_break_space(text[stop]) == space) ++stop;
    chunks.push_back(text.substr(start, stop - start));
    start = stop;
  }
  return chunks;
}

bool is_space_chunk(std::string_view chunk) { return !chunk.empty() && is_break_space(chunk.front()); }

}  // namespace

std::string wrap_text(std::string_view text, std::size_t width, std::string_view subsequent_indent) {
  const std::vector<std::string_view> chunks = split_chunks(text);
  std::vector<std::size_t> lengths;
  lengths.reserve(chunks.size());
  for (std::string_view chunk : chunks) lengths.push_back(Text::length(chunk));
  const long long indent_length = static_cast<long long>(Text::length(subsequent_indent));

  std::string out;
  bool have_line = false;
  std::size_t next = 0;
  while (next < chunks.size()) {
    const long long room = static_cast<long long>(width) - (have_line ? indent_length : 0);
    if (have_line && is_space_chunk(chunks[next])) ++next;
    std::size_t first = next;
    long long used = 0;
    while (next < chunks.size() && used + static_cast<long long>(lengths[next]) <= room) {
      used += static_cast<long long>(lengths[next]);
      ++next;
    }
    // A word wider than the line stands alone rather than being split.
    if (next == first && next < chunks.size()) ++next;
    std::size_t last = next;
    if (last > first && is_space_chunk(chunks[last - 1])) --last;
    if (last == first) continue;
    if (have_line) {
      out += '\n';
      out += subsequent_indent;
    }
    for (std::size_t n = first; n < last; ++n) out += chunks[n];
    have_line = true;
  }
  return out;
}

std::vector<std::string> SmartFormatter::split_lines(std::string_view text, std::size_t width) {
  if (text.starts_with("R|")) {
    text.remove_prefix(2);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
      const std::size_t stop = text.find('\n', start);
      if (stop == std::string_view::npos) {
        if (start < text.size()) lines.emplace_back(text.substr(start));
        break;
      }
      lines.emplace_back(text.substr(start, stop - start));
      start = stop + 1;
    }
    return lines;
  }
  std::string flat;
  for (const std::string& word : Text::split_whitespace(text)) {
    if (!flat.empty()) flat += ' ';
    flat += word;
  }
  return Text::split(wrap_text(flat, width), "\n");
}
