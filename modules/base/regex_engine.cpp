#include "modules/base/regex_engine.hpp"

#include <pcre2.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "modules/base/console.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/base/per_thread.hpp"

namespace {

constexpr uint32_t COMPILE_OPTIONS = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;

pcre2_code* compile(std::string_view expression, bool ignore_case, std::string* error) {
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  uint32_t options = COMPILE_OPTIONS | (ignore_case ? PCRE2_CASELESS : 0);
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(), options,
                                   &error_code, &error_offset, nullptr);
  if (code == nullptr && error != nullptr) {
    PCRE2_UCHAR buffer[256];
    pcre2_get_error_message(error_code, buffer, sizeof(buffer));
    *error = std::string(reinterpret_cast<char*>(buffer)) + " at position " + std::to_string(error_offset);
  }
  return code;
}

// Per-thread match data, grown on demand, so a shared Pattern needs no lock.
class ScratchMatchData {
 public:
  // Made with room for the common patterns' groups, before the thread's first match.
  ScratchMatchData() { get(0); }
  ScratchMatchData(const ScratchMatchData&) = delete;
  ScratchMatchData& operator=(const ScratchMatchData&) = delete;
  ~ScratchMatchData() {
    if (data_ != nullptr) pcre2_match_data_free(data_);
  }
  pcre2_match_data* get(std::size_t pairs) {
    if (data_ == nullptr || pairs > capacity_) {
      if (data_ != nullptr) pcre2_match_data_free(data_);
      capacity_ = std::max<std::size_t>(pairs, 32);
      data_ = pcre2_match_data_create(static_cast<uint32_t>(capacity_), nullptr);
    }
    return data_;
  }

 private:
  pcre2_match_data* data_ = nullptr;
  std::size_t capacity_ = 0;
};

PerThread<ScratchMatchData> scratch;

// The match contexts that carry the limits, made once and only read from then on, so that every
// thread may use them at once.
struct Limits {
  pcre2_match_context* machine;   // machine code: Pattern::MATCH_LIMIT (it has no depth)
  pcre2_match_context* anchored;  // the interpreter on an anchored match: MATCH_LIMIT
  pcre2_match_context* search;    // the interpreter on a search: a share of MATCH_LIMIT

  static pcre2_match_context* made(std::uint32_t match_limit) {
    pcre2_match_context* context = pcre2_match_context_create(nullptr);
    if (context == nullptr) throw std::bad_alloc();
    pcre2_set_match_limit(context, match_limit);
    pcre2_set_depth_limit(context, Pattern::DEPTH_LIMIT);
    return context;
  }
};

const Limits& limits() {
  static const Limits made{Limits::made(Pattern::MATCH_LIMIT), Limits::made(Pattern::MATCH_LIMIT),
                           Limits::made(Pattern::MATCH_LIMIT / Pattern::FIRST_SEARCH_SHARE)};
  return made;
}

bool stopped_by_limit(int rc) {
  return rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT;
}

// The expressions whose matches stopped since the record was last taken, each with the first
// subject it stopped on in code-point order: the same whichever thread stopped first.
struct StoppedRecord {
  std::mutex mutex;
  std::map<std::string, std::string, std::less<>> first_subject;
};

StoppedRecord& stopped_record() {
  static StoppedRecord record;
  return record;
}

// ---- Texts that every match must hold ----
//
// A small reader of the expression's outer level finds, for each top-level branch, the longest
// run of plain characters that every match of that branch contains. It reads conservatively:
// groups, classes, escapes for character types and optional atoms end a run, and anything it
// does not fully understand (inline options, back references, \Q, \x, \p, verbs, unusual
// braces, non-ASCII characters) gives up, so that no required text is ever wrong.

// Reads a quantifier at expression[i] ("?", "*", "+" or "{n}", "{n,}", "{n,m}", with an optional
// lazy or possessive mark) and its minimum count; false when there is none to read.
bool read_quantifier(std::string_view expression, std::size_t& i, std::size_t& minimum) {
  const char c = expression[i];
  if (c == '?' || c == '*') {
    minimum = 0;
    ++i;
  } else if (c == '+') {
    minimum = 1;
    ++i;
  } else if (c == '{') {
    std::size_t j = i + 1;
    std::size_t count = 0;
    const std::size_t digits_start = j;
    while (j < expression.size() && expression[j] >= '0' && expression[j] <= '9' && j - digits_start < 6)
      count = count * 10 + static_cast<std::size_t>(expression[j++] - '0');
    if (j == digits_start) return false;
    if (j < expression.size() && expression[j] == ',') {
      ++j;
      while (j < expression.size() && expression[j] >= '0' && expression[j] <= '9') ++j;
    }
    if (j >= expression.size() || expression[j] != '}') return false;
    minimum = count;
    i = j + 1;
  } else {
    return false;
  }
  if (i < expression.size() && (expression[i] == '?' || expression[i] == '+')) ++i;
  return true;
}

// Steps over the character class that starts at expression[i] ("["); false when not understood.
bool skip_class(std::string_view expression, std::size_t& i) {
  std::size_t j = i + 1;
  if (j < expression.size() && expression[j] == '^') ++j;
  if (j < expression.size() && expression[j] == ']') ++j;
  while (j < expression.size() && expression[j] != ']') {
    if (expression[j] == '\\') {
      j += 2;
      continue;
    }
    if (expression[j] == '[') return false;  // POSIX classes are not read
    ++j;
  }
  if (j >= expression.size()) return false;
  i = j + 1;
  return true;
}

// Steps over the group that starts at expression[i] ("("); false for the kinds of group that
// are not read (named, atomic, branch-reset, option settings, verbs, comments).
bool skip_group(std::string_view expression, std::size_t& i) {
  std::size_t j = i + 1;
  if (j < expression.size() && expression[j] == '*') return false;
  if (j < expression.size() && expression[j] == '?') {
    const std::string_view kind = expression.substr(j);
    if (!kind.starts_with("?:") && !kind.starts_with("?=") && !kind.starts_with("?!") && !kind.starts_with("?<=") &&
        !kind.starts_with("?<!"))
      return false;
  }
  int depth = 1;
  while (j < expression.size() && depth > 0) {
    const char c = expression[j];
    if (c == '\\') {
      j += 2;
      continue;
    }
    if (c == '[') {
      if (!skip_class(expression, j)) return false;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')') --depth;
    ++j;
  }
  if (depth != 0) return false;
  i = j;
  return true;
}

bool ascii_alphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The texts that every match holds, one per top-level branch.
struct RequiredTexts {
  std::vector<std::string> texts;
  // Every branch begins with its text: the engine then finds candidates by that text itself.
  bool all_leading = true;
};

// One text per top-level branch that every match of that branch holds, or nothing when some
// branch has none or the expression is not understood.
RequiredTexts required_texts(std::string_view expression) {
  RequiredTexts result;
  std::string run;
  std::string best;
  std::size_t atoms = 0;     // atoms read in this branch
  bool run_leading = false;  // `run` began with the branch's first atom
  bool best_leading = false;
  bool literal_atom = false;  // the last atom is the last character of `run`
  bool any_atom = false;      // there is an atom a quantifier may follow
  auto end_run = [&] {
    if (run.size() > best.size()) {
      best = run;
      best_leading = run_leading;
    }
    run.clear();
  };
  auto atom = [&](bool literal) {
    literal_atom = literal;
    any_atom = true;
    ++atoms;
  };
  std::size_t i = 0;
  while (true) {
    if (i >= expression.size() || expression[i] == '|') {
      end_run();
      if (best.empty()) return {};
      result.texts.push_back(std::move(best));
      result.all_leading = result.all_leading && best_leading;
      best.clear();
      literal_atom = any_atom = false;
      atoms = 0;
      if (i >= expression.size()) return result;
      ++i;
      continue;
    }
    const char c = expression[i];
    if (static_cast<unsigned char>(c) >= 0x80) return {};
    if (c == '?' || c == '*' || c == '+' || c == '{') {
      std::size_t minimum = 0;
      if (!any_atom || !read_quantifier(expression, i, minimum)) return {};
      // An optional character is not required; a repeated one ends the run after it.
      if (literal_atom && minimum == 0) run.pop_back();
      end_run();
      literal_atom = any_atom = false;
      continue;
    }
    if (c == '\\') {
      if (i + 1 >= expression.size()) return {};
      const char escaped = expression[i + 1];
      i += 2;
      if (!ascii_alphanumeric(escaped) && static_cast<unsigned char>(escaped) < 0x80) {
        if (run.empty()) run_leading = atoms == 0;
        run += escaped;
        atom(true);
      } else if (std::string_view("dDsSwWhHvV").find(escaped) != std::string_view::npos) {
        end_run();
        atom(false);
      } else if (escaped == 'b' || escaped == 'B') {
        end_run();
        literal_atom = any_atom = false;
      } else {
        return {};
      }
      continue;
    }
    if (c == '[' || c == '(') {
      end_run();
      if (!(c == '[' ? skip_class(expression, i) : skip_group(expression, i))) return {};
      atom(false);
      continue;
    }
    if (c == ')' || c == ']' || c == '}') return {};
    ++i;
    if (c == '.') {
      end_run();
      atom(false);
    } else if (c == '^' || c == '$') {
      end_run();
      literal_atom = any_atom = false;
    } else {
      if (run.empty()) run_leading = atoms == 0;
      run += c;
      atom(true);
    }
  }
}

// The text an expression stands for when it is plain ASCII text (its punctuation may be
// escaped); nothing for an expression with any other syntax, non-ASCII text, or no text.
std::optional<std::string> plain_ascii_text(std::string_view expression) {
  std::string text;
  for (std::size_t i = 0; i < expression.size(); ++i) {
    const char c = expression[i];
    if (static_cast<unsigned char>(c) >= 0x80 || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    if (c == '\\') {
      if (i + 1 >= expression.size()) return std::nullopt;
      const char escaped = expression[++i];
      if (ascii_alphanumeric(escaped) || static_cast<unsigned char>(escaped) >= 0x80 ||
          static_cast<unsigned char>(escaped) < 0x20)
        return std::nullopt;
      text += escaped;
    } else if (std::string_view("^$.|?*+()[]{}").find(c) != std::string_view::npos) {
      return std::nullopt;
    } else {
      text += c;
    }
  }
  if (text.empty()) return std::nullopt;
  return text;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// ---- Characters that every match must hold ----
//
// A second reader goes through groups as well: the characters that every match of an
// alternation holds are those that every branch's matches hold, and a group that must match at
// least once brings its own. It gives up (and so requires nothing) on what it does not fully
// understand, like the text reader above.

CharMask with_character(CharMask mask, unsigned char c) {
  if (c < 64) mask.low |= std::uint64_t{1} << c;
  else mask.high |= std::uint64_t{1} << (c - 64);
  return mask;
}

CharMask joined(const CharMask& a, const CharMask& b) { return {a.low | b.low, a.high | b.high, false}; }

CharMask common(const CharMask& a, const CharMask& b) { return {a.low & b.low, a.high & b.high, false}; }

struct CharReader {
  std::string_view expression;
  bool caseless = false;
  std::size_t i = 0;
  bool failed = false;

  char peek() const { return i < expression.size() ? expression[i] : '\0'; }

  // An alternation, up to the ")" that ends its group or the end of the expression.
  CharMask alternation() {
    CharMask result = sequence();
    while (!failed && peek() == '|' && i < expression.size()) {
      ++i;
      result = common(result, sequence());
    }
    return result;
  }

  CharMask sequence() {
    CharMask result;
    while (!failed && i < expression.size() && peek() != '|' && peek() != ')') {
      const CharMask held = atom();
      if (failed) return {};
      std::size_t minimum = 1;
      const char next = peek();
      if (i < expression.size() && (next == '?' || next == '*' || next == '+' || next == '{')) {
        std::size_t at = i;
        if (read_quantifier(expression, at, minimum)) {
          i = at;
        } else if (next != '{') {
          failed = true;  // a quantifier where none may stand
          return {};
        }
      }
      if (minimum > 0) result = joined(result, held);
    }
    return result;
  }

  // The characters of one literal character: a letter of a caseless pattern under its lower case.
  CharMask literal(char c) const {
    return with_character(CharMask{}, static_cast<unsigned char>(caseless ? ascii_lower(c) : c));
  }

  CharMask atom() {
    const char c = expression[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      // A character outside ASCII, read whole so that a quantifier after it takes all of it.
      ++i;
      while (i < expression.size() && (static_cast<unsigned char>(expression[i]) & 0xC0) == 0x80) ++i;
      return {};
    }
    if (c == '(') return group();
    if (c == '[') return character_class();
    if (c == '\\') return escape();
    if (c == '*' || c == '+' || c == '?') {
      failed = true;
      return {};
    }
    ++i;
    if (c == '.' || c == '^' || c == '$') return {};
    return literal(c);
  }

  CharMask group() {
    const std::string_view rest = expression.substr(i);
    bool counts = true;
    if (rest.starts_with("(?:")) {
      i += 3;
    } else if (rest.starts_with("(?=") || rest.starts_with("(?!")) {
      i += 3;
      counts = false;
    } else if (rest.starts_with("(?<=") || rest.starts_with("(?<!")) {
      i += 4;
      counts = false;
    } else if (rest.starts_with("(?")) {
      failed = true;  // options, atomic and named groups, comments, verbs: not read
      return {};
    } else if (rest.starts_with("(*")) {
      failed = true;
      return {};
    } else {
      i += 1;
    }
    const CharMask inner = alternation();
    if (failed || peek() != ')' || i >= expression.size()) {
      failed = true;
      return {};
    }
    ++i;
    return counts ? inner : CharMask{};
  }

  // A class is one character when it holds one, or the two cases of one letter; else none.
  CharMask character_class() {
    const std::size_t start = i;
    if (!skip_class(expression, i)) {
      failed = true;
      return {};
    }
    std::string_view inside = expression.substr(start + 1, i - start - 2);
    if (inside.empty() || inside.front() == '^') return {};
    std::string members;
    for (std::size_t k = 0; k < inside.size(); ++k) {
      char member = inside[k];
      if (member == '\\') {
        if (k + 1 >= inside.size() || ascii_alphanumeric(inside[k + 1])) return {};
        member = inside[++k];
      } else if (member == '-' && k > 0 && k + 1 < inside.size()) {
        return {};  // a range
      }
      if (static_cast<unsigned char>(member) >= 0x80) return {};
      members += member;
    }
    if (members.size() == 1) return literal(members[0]);
    if (members.size() == 2 && ascii_letter(members[0]) && ascii_lower(members[0]) == ascii_lower(members[1]) &&
        members[0] != members[1])
      return with_character(CharMask{}, static_cast<unsigned char>(ascii_lower(members[0])));
    return {};
  }

  CharMask escape() {
    if (i + 1 >= expression.size()) {
      failed = true;
      return {};
    }
    const char escaped = expression[i + 1];
    i += 2;
    if (!ascii_alphanumeric(escaped)) return literal(escaped);
    if (std::string_view("dDsSwWhHvVbBAzZG").find(escaped) != std::string_view::npos) return {};
    failed = true;  // back references, code points, properties, quoting: not read
    return {};
  }
};

// The characters that every match of `expression` holds (lower case for letters of a caseless
// one), or none when it is not understood.
CharMask required_characters(std::string_view expression, bool caseless) {
  CharReader reader{expression, caseless};
  const CharMask mask = reader.alternation();
  if (reader.failed || reader.i != expression.size()) return {};
  return mask;
}

// How uncommon a character is in title names, higher for rarer: a search for a text looks for
// its rarest character first. A letter of a caseless text stands for both its cases.
int rarity(char c, bool caseless) {
  if (c == ' ') return 0;
  if (c == '(' || c == ')') return 1;
  if (c >= 'a' && c <= 'z') return 2;
  if (ascii_letter(c)) return caseless ? 2 : 3;
  return 4;
}

// True when `text` holds `needle` (not empty) at a place where its character `anchor` is; in any
// ASCII letter case when `caseless` (the needle being lower case then).
bool contains_anchored(std::string_view text, std::string_view needle, std::size_t anchor, bool caseless) {
  if (needle.size() > text.size()) return false;
  const std::size_t last_start = text.size() - needle.size();
  const char key = needle[anchor];
  // ASCII letters differ only in bit 0x20, and no other byte turns into a letter by setting it.
  const bool fold = caseless && ascii_letter(key);
  const char other_case = fold ? static_cast<char>(key - 'a' + 'A') : key;
  auto same = [caseless](char subject, char wanted) {
    return subject == wanted || (caseless && ascii_letter(wanted) && (subject | 0x20) == wanted);
  };
  const std::size_t end = last_start + anchor + 1;  // past the last place of the anchor
  auto next = [text, end](std::size_t from, char byte) {
    const void* found = std::memchr(text.data() + from, byte, end - from);
    return found == nullptr ? end : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
  };
  // The next place of each case is searched for again only once the scan has passed it: a
  // subject full of one case and short of the other would otherwise be read to its end at
  // every place of the first.
  std::size_t next_key = next(anchor, key);
  std::size_t next_other = fold ? next(anchor, other_case) : end;
  for (std::size_t at = anchor; at < end; ++at) {
    if (next_key < at) next_key = next(at, key);
    if (next_other < at) next_other = next(at, other_case);
    at = std::min(next_key, next_other);
    if (at == end) return false;
    const std::size_t start = at - anchor;
    std::size_t i = 0;
    while (i < needle.size() && same(text[start + i], needle[i])) ++i;
    if (i == needle.size()) return true;
  }
  return false;
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string RegexMatch::group(std::string_view subject, std::size_t n) const {
  if (n >= groups.size() || groups[n].start == std::string_view::npos) return {};
  return std::string(subject.substr(groups[n].start, groups[n].end - groups[n].start));
}

// The compiled forms of one expression. `code` is published once compiled, with `group_count`
// written before it; `machine_code` is a copy of it compiled to machine code, published once made.
// A copy is compiled rather than `code` itself, which other threads may be running meanwhile.
struct Pattern::Engine {
  // Held while compiling. Not a once flag: the C library's makes a system call on every first
  // use, and a run starts with hundreds of expressions.
  std::mutex compiling;
  std::atomic<pcre2_code*> code{nullptr};
  std::atomic<pcre2_code*> machine_code{nullptr};
  std::atomic<std::uint32_t> searches{0};
  std::size_t group_count = 0;
  bool no_machine_code = false;  // the engine could not make it; written under `compiling`

  ~Engine() {
    pcre2_code_free(code.load());
    pcre2_code_free(machine_code.load());
  }
};

Pattern::Pattern(std::string_view expression, bool ignore_case) : Pattern(expression, ignore_case, DeferredTag{}) {
  code();
}

Pattern Pattern::deferred(std::string_view expression, bool ignore_case) {
  return Pattern(expression, ignore_case, DeferredTag{});
}

Pattern::Pattern(std::string_view expression, bool ignore_case, DeferredTag)
    : expression_(expression), ignore_case_(ignore_case), engine_(std::make_shared<Engine>()) {
  if (!ignore_case) plain_text_ = plain_ascii_text(expression);
  RequiredTexts required = required_texts(expression);
  for (std::string& text : required.texts) {
    if (ignore_case) {
      for (char& c : text) c = ascii_lower(c);
      if (text.find_first_of("ks") != std::string::npos) required_ascii_only_ = true;
    }
    required_masks_.push_back(CharMask::of(text));
  }
  // The characters read through the groups hold for every branch at once.
  required_characters_ = required_characters(expression, ignore_case);
  for (const unsigned char folded : {'k', 's'})
    if (ignore_case && required_characters_.holds(with_character(CharMask{}, folded))) required_ascii_only_ = true;
  // When every branch begins with its text, the engine's own first-character scan does the same
  // work: a search of ours would only come on top.
  if (required.all_leading) required.texts.clear();
  for (std::string& text : required.texts) {
    std::size_t anchor = 0;
    for (std::size_t i = 1; i < text.size(); ++i)
      if (rarity(text[i], ignore_case) > rarity(text[anchor], ignore_case)) anchor = i;
    required_.push_back({std::move(text), anchor});
  }
  // A one-character text (usually "(") is in nearly every subject: searching for it saves nothing.
  if (std::any_of(required_.begin(), required_.end(), [](const RequiredText& text) { return text.text.size() < 2; }))
    required_.clear();
}

const pcre2_code* Pattern::code(std::string_view text) const {
  Engine& engine = *engine_;
  if (const pcre2_code* compiled = engine.code.load(std::memory_order_acquire)) return compiled;
  const std::lock_guard lock(engine.compiling);
  if (const pcre2_code* compiled = engine.code.load(std::memory_order_acquire)) return compiled;
  // A failed compile publishes nothing, so each later use raises the same error.
  std::string error;
  pcre2_code* compiled = compile(text, ignore_case_, &error);
  if (compiled == nullptr) throw RegexError(error);
  uint32_t captures = 0;
  pcre2_pattern_info(compiled, PCRE2_INFO_CAPTURECOUNT, &captures);
  engine.group_count = captures;
  engine.code.store(compiled, std::memory_order_release);
  return compiled;
}

Pattern Pattern::compiled_as(std::string_view expression, std::string_view equivalent, bool ignore_case) {
  Pattern pattern(equivalent, ignore_case, DeferredTag{});
  pattern.code(equivalent);
  pattern.expression_ = std::string(expression);
  // The required texts read from `equivalent` hold for `expression` too: both find the same matches.
  return pattern;
}

bool Pattern::is_valid(std::string_view expression, bool ignore_case) {
  pcre2_code* code = compile(expression, ignore_case, nullptr);
  if (code == nullptr) return false;
  pcre2_code_free(code);
  return true;
}

std::size_t Pattern::group_count() const {
  code();
  return engine_->group_count;
}

bool Pattern::compiled() const { return engine_->code.load(std::memory_order_acquire) != nullptr; }

bool Pattern::uses_machine_code() const { return engine_->machine_code.load(std::memory_order_acquire) != nullptr; }

namespace {

// The machine code for `code`, published in `machine_code`; null when the engine cannot make it
// (then the interpreter goes on running the pattern).
// An empty view may have no data pointer; the engine is always handed a valid one.
PCRE2_SPTR subject_text(std::string_view subject) {
  return reinterpret_cast<PCRE2_SPTR>(subject.data() != nullptr ? subject.data() : "");
}

const pcre2_code* make_machine_code(const pcre2_code* code, std::atomic<pcre2_code*>& machine_code) {
  pcre2_code* copy = pcre2_code_copy(code);
  if (copy == nullptr) return nullptr;
  if (pcre2_jit_compile(copy, PCRE2_JIT_COMPLETE) != 0) {
    pcre2_code_free(copy);
    return nullptr;
  }
  machine_code.store(copy, std::memory_order_release);
  return copy;
}

}  // namespace

// Unanchored searches on machine code go straight to it: the general entry point would only add
// checks that cannot fail here (the offset is checked by the caller, invalid UTF-8 is allowed at
// compile time) before making the same call. Anchoring options given at match time are not
// supported by the machine code, so those calls always take the interpreter.
// Kept small and inline, so that the searches call the machine code directly; the rest is in
// first_searches().
inline int Pattern::engine_match(std::string_view subject, std::size_t offset, unsigned options) const {
  const Engine& engine = *engine_;
  const pcre2_code* machine = options == 0 ? engine.machine_code.load(std::memory_order_acquire) : nullptr;
  if (machine != nullptr) {
    // The group count was set before the machine code was made.
    const int rc = pcre2_jit_match(machine, subject_text(subject), subject.size(), offset, 0,
                                   scratch.get().get(engine.group_count + 1), limits().machine);
    if (rc >= 0 || rc == PCRE2_ERROR_NOMATCH) return rc;
    if (rc != PCRE2_ERROR_JIT_STACKLIMIT) return stopped(rc, subject);
  }
  return first_searches(subject, offset, options, machine != nullptr);
}

const pcre2_code* Pattern::machine_code_made(const pcre2_code* interpreted) const {
  Engine& engine = *engine_;
  if (const pcre2_code* machine = engine.machine_code.load(std::memory_order_acquire)) return machine;
  const std::lock_guard lock(engine.compiling);
  if (const pcre2_code* machine = engine.machine_code.load(std::memory_order_acquire)) return machine;
  if (engine.no_machine_code) return nullptr;
  const pcre2_code* machine = make_machine_code(interpreted, engine.machine_code);
  engine.no_machine_code = machine == nullptr;
  return machine;
}

int Pattern::first_searches(std::string_view subject, std::size_t offset, unsigned options, bool machine_failed) const {
  const pcre2_code* interpreted = code();
  Engine& engine = *engine_;
  pcre2_match_data* data = scratch.get().get(engine.group_count + 1);
  const bool machine_may_run = options == 0 && !machine_failed;
  const auto run_machine = [&](const pcre2_code* machine) {
    return pcre2_jit_match(machine, subject_text(subject), subject.size(), offset, 0, data, limits().machine);
  };
  // Exactly one thread counts the search that reaches the threshold, and makes the code.
  if (machine_may_run && engine.searches.load(std::memory_order_relaxed) < JIT_AFTER &&
      engine.searches.fetch_add(1, std::memory_order_relaxed) + 1 == JIT_AFTER) {
    if (const pcre2_code* machine = machine_code_made(interpreted)) {
      const int rc = run_machine(machine);
      if (rc != PCRE2_ERROR_JIT_STACKLIMIT) return stopped(rc, subject);
    }
  }
  // A search runs here under a share of the limit, and the machine code decides whatever stops
  // here (a search that its smaller stack can't hold gets this answer): so an answer never
  // depends on which of the two ran first, since no case measured takes the machine code even
  // 1.25 times the steps the interpreter takes. A stopped match is not run again here.
  const int rc = pcre2_match(interpreted, subject_text(subject), subject.size(), offset, options, data,
                             options == 0 ? limits().search : limits().anchored);
  if (machine_may_run && stopped_by_limit(rc)) {
    if (const pcre2_code* machine = machine_code_made(interpreted)) {
      const int machine_rc = run_machine(machine);
      if (machine_rc != PCRE2_ERROR_JIT_STACKLIMIT) return stopped(machine_rc, subject);
    }
  }
  return stopped(rc, subject);
}

int Pattern::stopped(int rc, std::string_view subject) const {
  if (!stopped_by_limit(rc)) return rc;
  StoppedRecord& record = stopped_record();
  const std::lock_guard lock(record.mutex);
  const auto [found, added] = record.first_subject.try_emplace(expression_, subject);
  if (!added && subject < found->second) found->second = std::string(subject);
  return rc;
}

std::vector<StoppedMatch> Pattern::take_stopped() {
  StoppedRecord& record = stopped_record();
  std::map<std::string, std::string, std::less<>> taken;
  {
    const std::lock_guard lock(record.mutex);
    std::swap(taken, record.first_subject);
  }
  std::vector<StoppedMatch> stops;
  for (auto& [expression, subject] : taken) stops.push_back({expression, std::move(subject)});
  return stops;
}

CharMask CharMask::of(std::string_view text) {
  std::uint64_t words[2] = {0, 0};
  unsigned other = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    other |= byte;
    words[(byte >> 6) & 1] |= std::uint64_t{1} << (byte & 63);
  }
  CharMask mask;
  mask.non_ascii = (other & 0x80) != 0;
  // A byte outside ASCII set the bit of its low seven bits, which only makes the mask hold more.
  mask.low = words[0];
  // "A" to "Z" are bits 1 to 26 of the high word, "a" to "z" 32 places above them.
  mask.high = words[1] | ((words[1] & 0x07FFFFFEULL) << 32);
  return mask;
}

bool Pattern::may_occur_in_some_branch(const CharMask& mask) const {
  return std::any_of(required_masks_.begin(), required_masks_.end(),
                     [&mask](const CharMask& required) { return mask.holds(required); });
}

bool Pattern::may_match(std::string_view subject, std::size_t offset) const {
  if (required_.empty()) return true;
  // Every character of a required text is consumed by the match, so it lies at or after `offset`.
  const std::string_view rest = subject.substr(offset);
  if (ignore_case_ && required_ascii_only_ && !is_ascii(rest)) return true;
  return std::any_of(required_.begin(), required_.end(), [this, rest](const RequiredText& required) {
    return contains_anchored(rest, required.text, required.anchor, ignore_case_);
  });
}

std::optional<RegexMatch> Pattern::run(std::string_view subject, std::size_t offset, unsigned options) const {
  if (offset > subject.size() || !may_match(subject, offset)) return std::nullopt;
  return execute(subject, offset, options);
}

std::optional<RegexMatch> Pattern::execute(std::string_view subject, std::size_t offset, unsigned options) const {
  const int rc = engine_match(subject, offset, options);
  if (rc <= 0) return std::nullopt;  // no match, or a matching error such as the match limit
  const std::size_t groups = engine_->group_count;
  PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(scratch.get().get(groups + 1));
  RegexMatch result;
  result.groups.resize(groups + 1);
  for (std::size_t i = 0; i <= groups && i < static_cast<std::size_t>(rc); ++i) {
    if (ovector[2 * i] == PCRE2_UNSET) continue;
    result.groups[i] = {ovector[2 * i], ovector[2 * i + 1]};
  }
  return result;
}

std::optional<RegexMatch> Pattern::search(std::string_view subject, std::size_t offset) const {
  return run(subject, offset, 0);
}

bool Pattern::contains(std::string_view subject) const {
  if (plain_text_) return subject.find(*plain_text_) != std::string_view::npos;
  if (!may_match(subject, 0)) return false;
  return engine_match(subject, 0, 0) > 0;
}

std::optional<RegexMatch> Pattern::match(std::string_view subject) const { return run(subject, 0, PCRE2_ANCHORED); }

bool Pattern::full_match(std::string_view subject) const {
  return run(subject, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED).has_value();
}

std::vector<RegexMatch> Pattern::find_all(std::string_view subject) const {
  std::vector<RegexMatch> matches;
  // The cheap search for the required texts is made once, from the start: made again from each
  // later offset, it would read the rest of the subject once per match.
  if (!may_match(subject, 0)) return matches;
  std::size_t offset = 0;
  while (offset <= subject.size()) {
    auto found = execute(subject, offset, 0);
    if (!found) break;
    std::size_t start = found->start();
    std::size_t end = found->end();
    matches.push_back(std::move(*found));
    if (end == start) {
      // An empty match: step past one whole UTF-8 character so the scan moves on.
      if (end >= subject.size()) break;
      offset = end + 1;
      while (offset < subject.size() && (static_cast<unsigned char>(subject[offset]) & 0xC0) == 0x80) ++offset;
    } else {
      offset = end;
    }
  }
  return matches;
}

std::vector<std::string> Pattern::find_all_text(std::string_view subject) const {
  std::vector<std::string> texts;
  for (const RegexMatch& m : find_all(subject)) texts.push_back(m.group(subject));
  return texts;
}

namespace {

// Expands \N, \NN and ${N} group references of a replacement text against one match.
void expand_replacement(std::string& out, std::string_view replacement, std::string_view subject, const RegexMatch& m) {
  for (std::size_t i = 0; i < replacement.size(); ++i) {
    char c = replacement[i];
    if (c == '\\' && i + 1 < replacement.size()) {
      char next = replacement[i + 1];
      if (next >= '0' && next <= '9') {
        std::size_t n = next - '0';
        std::size_t j = i + 2;
        if (j < replacement.size() && replacement[j] >= '0' && replacement[j] <= '9' &&
            n * 10 + (replacement[j] - '0') < m.groups.size()) {
          n = n * 10 + (replacement[j] - '0');
          ++j;
        }
        out += m.group(subject, n);
        i = j - 1;
        continue;
      }
      if (next == '\\') {
        out += '\\';
        ++i;
        continue;
      }
    }
    if (c == '$' && i + 1 < replacement.size() && replacement[i + 1] == '{') {
      std::size_t close = replacement.find('}', i + 2);
      if (close != std::string_view::npos) {
        std::string_view digits = replacement.substr(i + 2, close - i - 2);
        bool numeric = !digits.empty();
        for (char d : digits) numeric = numeric && d >= '0' && d <= '9';
        if (numeric) {
          out += m.group(subject, std::stoul(std::string(digits)));
          i = close;
          continue;
        }
      }
    }
    out += c;
  }
}

}  // namespace

std::string Pattern::sub(std::string_view subject, std::string_view replacement, std::size_t count) const {
  std::string out;
  std::size_t copied = 0;
  std::size_t replaced = 0;
  for (const RegexMatch& m : find_all(subject)) {
    if (count > 0 && replaced == count) break;
    out.append(subject.substr(copied, m.start() - copied));
    expand_replacement(out, replacement, subject, m);
    copied = m.end();
    ++replaced;
  }
  if (replaced == 0) return std::string(subject);
  out.append(subject.substr(copied));
  return out;
}

std::string pattern2string(const Pattern& regex, std::string_view search_str, std::size_t group_number) {
  const std::optional<RegexMatch> found = regex.search(search_str);
  if (!found || group_number >= found->groups.size()) return "";
  return found->group(search_str, group_number);
}

std::string pattern2string(std::string_view regex, std::string_view search_str, std::size_t group_number) {
  return pattern2string(Pattern(regex), search_str, group_number);
}

namespace {

// The expression that a list item stands for, or nothing when the item is plain text.
std::optional<std::string_view> expression_of(std::string_view item, std::string_view origin, std::string_view type) {
  if (type != "user filter") {
    if (item.starts_with('/')) item.remove_prefix(1);
    return item;
  }
  // Overrides also take an expression between angle brackets; post filters read brackets as
  // plain text.
  if (!origin.ends_with("post filter") && item.size() >= 2 && item.starts_with('<') && item.ends_with('>')) {
    item = item.substr(1, item.size() - 2);
  }
  if (!item.starts_with('/')) return std::nullopt;
  item.remove_prefix(1);
  return item;
}

}  // namespace

void warn_stopped_matches() {
  for (const StoppedMatch& stop : Pattern::take_stopped()) {
    eprint("• The following regex takes too many steps to match some titles and doesn't match them, such as \"" +
               stop.subject + "\":\n",
           "warning");
    eprint("  • " + stop.expression, "warning");
    eprint(Font::end);
  }
}

std::vector<std::string>& regex_test(std::vector<std::string>& regex_list, std::string_view regex_origin,
                                     std::string_view type, bool gui_run) {
  const std::vector<std::string> items = regex_list;
  std::vector<std::string> kept, removed;
  for (const std::string& item : items) {
    const std::optional<std::string_view> expression = expression_of(item, regex_origin, type);
    if (expression && !Pattern::is_valid(*expression)) {
      removed.push_back(item);
    } else {
      kept.push_back(item);
    }
  }
  if (removed.empty()) return regex_list;
  regex_list = std::move(kept);

  std::string heading;
  if (type == "user filter") {
    heading = "• The following " + std::string(regex_origin) + " regexes are invalid and will be skipped:\n";
  } else if (type == "clone list") {
    heading = "• The following regex in the clone list's " + std::string(regex_origin) +
              " object is invalid and will be skipped:\n";
  } else {
    heading = "• The following regex in the requested trace is invalid:\n";
  }
  eprint(heading, "warning");
  for (const std::string& item : removed) eprint("  • " + item, "warning");
  if (type == "trace") {
    eprint("\nExiting...\n");
    exit_run(1, gui_run);
  }
  eprint(Font::end);
  return regex_list;
}
