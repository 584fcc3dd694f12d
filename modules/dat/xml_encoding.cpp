/*
 * Delivers a DAT's bytes as UTF-8 and checks text for well-formed UTF-8. declared_encoding gives a
 * name only when the XML declaration asks for a conversion, and refuses one that iconv can't open.
 * Utf8Input pulls pieces from its source and sends them through an EncodingConverter when the
 * source has an encoding, or hands them on unchanged. The converter and Utf8Check both carry state
 * from call to call, because a piece may end inside a character, so pieces must arrive in order.
 */
#include "modules/dat/xml_encoding.hpp"

#include <iconv.h>

#include <cerrno>
#include <new>

#include "modules/base/text.hpp"

namespace {

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// True for a name that the XML grammar allows as an encoding name (EncName).
bool is_encoding_name(std::string_view name) {
  if (name.empty() || !is_ascii_letter(name[0])) return false;
  for (char c : name)
    if (!is_ascii_letter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-') return false;
  return true;
}

std::string upper_ascii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

// UTF-8, and ASCII, which is part of it: read as they stand, as the files that carry no
// declaration.
bool read_as_utf8(std::string_view name) {
  // Compared in upper case, so "utf-8" and "Utf8" count as well.
  const std::string upper = upper_ascii(name);
  return upper == "UTF-8" || upper == "UTF8" || upper == "US-ASCII" || upper == "ASCII";
}

[[noreturn]] void refuse_encoding(std::string_view name) { throw encoding_refusal(name); }

// The value of the pseudo-attribute `wanted` of an XML declaration's text (what stands between
// "<?xml" and "?>"); nothing when the declaration has none or is not written as the grammar
// asks.
std::optional<std::string_view> declaration_value(std::string_view declaration, std::string_view wanted) {
  std::size_t at = 0;
  while (true) {
    // Remembering where the white space began shows whether there was any:
    // version="1.0"encoding="x" fails at the second name. White space at the very end just means
    // that the wanted name was not found.
    const std::size_t name_start = at;
    while (at < declaration.size() && is_xml_space(declaration[at])) ++at;
    if (at == declaration.size()) return std::nullopt;
    if (at == name_start) return std::nullopt;  // pseudo-attributes are separated by white space
    const std::size_t name_from = at;
    while (at < declaration.size() && is_ascii_letter(declaration[at])) ++at;
    const std::string_view name = declaration.substr(name_from, at - name_from);
    while (at < declaration.size() && is_xml_space(declaration[at])) ++at;
    if (name.empty() || at == declaration.size() || declaration[at] != '=') return std::nullopt;
    ++at;
    while (at < declaration.size() && is_xml_space(declaration[at])) ++at;
    if (at == declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) return std::nullopt;
    // The value runs to the next quote of the same kind, so the other kind may stand inside it.
    const char quote = declaration[at++];
    const std::size_t close = declaration.find(quote, at);
    if (close == std::string_view::npos) return std::nullopt;
    if (name == wanted) return declaration.substr(at, close - at);
    at = close + 1;
  }
}

}  // namespace

DatReadError encoding_refusal(std::string_view name) {
  constexpr std::size_t SHOWN = 60;
  std::string shown = Text::printable(Text::slice(name, 0, SHOWN));
  // The dots appear only when the name was really cut: a name of exactly 60 is shown whole.
  if (Text::length(name) > SHOWN) shown += "...";
  return DatReadError("the XML declaration names the encoding \"" + shown + "\", which Pellix can't read the file in",
                      1);
}

// ---------------------------------------------------------------------------------------------
// EncodingConverter

struct EncodingConverter::State {
  // The value iconv_open returns on failure, so the destructor can tell that there is nothing to
  // close.
  iconv_t converter = reinterpret_cast<iconv_t>(-1);
  std::string pending;  // the start of a character that the previous piece cut off
  std::string joined;
  std::string out;
};

EncodingConverter::EncodingConverter(const std::string& encoding) : state_(std::make_unique<State>()) {
  errno = 0;
  state_->converter = iconv_open("UTF-8", encoding.c_str());
  if (state_->converter == reinterpret_cast<iconv_t>(-1)) {
    // Running out of memory says nothing about the encoding, so it is not reported as a refused
    // name.
    if (errno == ENOMEM) throw std::bad_alloc();
    refuse_encoding(encoding);
  }
}

EncodingConverter::~EncodingConverter() {
  if (state_->converter != reinterpret_cast<iconv_t>(-1)) iconv_close(state_->converter);
}

// Returns a view of the converter's own buffer, which the next call overwrites. An empty piece
// with `last` set still matters: it settles any bytes left in `pending`.
std::string_view EncodingConverter::convert(std::string_view piece, bool last) {
  State& state = *state_;
  std::string_view input = piece;
  if (!state.pending.empty()) {
    state.pending.append(piece);
    // The input needs a buffer apart from `pending`, since the loop below may assign the unread
    // tail of that input to `pending`.
    state.joined.swap(state.pending);
    state.pending.clear();
    input = state.joined;
  }
  std::string& out = state.out;
  out.clear();
  char* in = const_cast<char*>(input.data());
  std::size_t in_left = input.size();
  // Four bytes of UTF-8 a byte in at most, and room for what a reset writes.
  const auto convert_some = [&](char** from, std::size_t* from_left) {
    const std::size_t used = out.size();
    // Ten input bytes get 56 bytes of room. The part iconv leaves unused is trimmed off again
    // below, so `out` holds only converted text.
    out.resize(used + (from_left ? 4 * *from_left : 0) + 16);
    char* to = out.data() + used;
    std::size_t to_left = out.size() - used;
    const std::size_t result = iconv(state.converter, from, from_left, &to, &to_left);
    // Saved at once, before another call can change errno.
    const int error = errno;
    out.resize(out.size() - to_left);
    return result == static_cast<std::size_t>(-1) ? error : 0;
  };
  while (in_left > 0) {
    errno = 0;
    const int error = convert_some(&in, &in_left);
    // E2BIG means only that the room ran out: `in` and `in_left` have moved past what was
    // converted, so the next round carries on from there.
    if (error == 0 || error == E2BIG) continue;
    if (error == EINVAL && !last) {
      // A character cut off at the end waits for the rest.
      state.pending.assign(in, in_left);
      break;
    }
    // A byte of no character of the encoding, or a character that the file's end cuts off.
    out += '\xFF';
    // Skipping a single byte lets conversion resume at the next one. The 0xFF put in its place
    // never occurs in UTF-8, so Utf8Check rejects the text.
    ++in;
    --in_left;
  }
  if (last) {
    // Null input makes iconv write out whatever it still holds back; the call after it puts the
    // converter into its initial state.
    convert_some(nullptr, nullptr);
    iconv(state.converter, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// The declaration

std::optional<std::string> declared_encoding(std::string_view start) {
  if (start.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  // The white space after "<?xml" keeps out other instructions such as "<?xml-stylesheet". The
  // size test comes first because start[5] is read.
  if (start.size() < 6 || !start.starts_with("<?xml") || !is_xml_space(start[5])) return std::nullopt;
  const std::size_t end = start.find("?>");
  if (end == std::string_view::npos) return std::nullopt;
  const std::optional<std::string_view> name = declaration_value(start.substr(5, end - 5), "encoding");
  if (!name || read_as_utf8(*name)) return std::nullopt;
  // The grammar has no "/", so a name can't bring along an iconv suffix such as "//TRANSLIT".
  if (!is_encoding_name(*name)) refuse_encoding(*name);
  const std::string encoding(*name);
  // Built only to try the name: the constructor throws when iconv doesn't know it.
  EncodingConverter known(encoding);
  return encoding;
}

// ---------------------------------------------------------------------------------------------
// Utf8Check

bool Utf8Check::pass(std::string_view text) {
  for (std::size_t i = 0; i < text.size() && valid_; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // ASCII takes the short way only between characters; inside one it must reach take(), which
    // marks it as invalid.
    if (byte < 0x80 && needed_ == 0) continue;
    take(byte);
  }
  return valid_;
}

void Utf8Check::take(unsigned char byte) {
  if (needed_ == 0) {
    // The lead byte's high bits give the length; a stray continuation byte or 0xF8 and above gives
    // 0. For E2 82 AC the length is 3 and the code grows from 0x2 to 0x82 to 0x20AC.
    length_ = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
    if (length_ == 0) valid_ = false;
    code_ = length_ == 1 ? byte : length_ == 2 ? (byte & 0x1F) : length_ == 3 ? (byte & 0x0F) : (byte & 0x07);
    needed_ = length_ == 0 ? 0 : length_ - 1;
  } else {
    if ((byte & 0xC0) != 0x80) valid_ = false;
    code_ = (code_ << 6) | (byte & 0x3F);
    --needed_;
  }
  if (needed_ != 0 || !valid_) return;
  // The smallest code for each length, indexed by length_. It catches overlong forms: C0 80
  // decodes to 0, below the 0x80 that two bytes require.
  const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code_ < minimum[length_] || code_ > 0x10FFFF || (code_ >= 0xD800 && code_ <= 0xDFFF)) valid_ = false;
}

// ---------------------------------------------------------------------------------------------
// Utf8Input

Utf8Input::Utf8Input(const DatSource& source) : bytes_(source), encoding_(source.encoding()) {
  if (encoding_) converter_ = std::make_unique<EncodingConverter>(*encoding_);
}

Utf8Input::~Utf8Input() = default;

std::string_view Utf8Input::next() {
  while (!ended_) {
    const std::string_view raw = bytes_.next();
    const bool last = raw.empty();
    if (last) ended_ = true;
    if (!converter_) return raw;
    const std::string_view converted = converter_->convert(raw, last);
    // A piece may hold only part of a character and convert to nothing. Returning that would look
    // like the end, so the loop reads on.
    if (!converted.empty() || last) return converted;
  }
  return {};
}
