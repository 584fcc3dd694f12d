#include "modules/regex_engine.hpp"

#include <pcre2.h>

namespace {

constexpr uint32_t COMPILE_OPTIONS = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};

pcre2_code* compile(std::string_view expression, bool ignore_case, std::string* error) {
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  uint32_t options = COMPILE_OPTIONS | (ignore_case ? PCRE2_CASELESS : 0);
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(),
                                   options, &error_code, &error_offset, nullptr);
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

thread_local ScratchMatchData scratch;

}  // namespace

std::string RegexMatch::group(std::string_view subject, std::size_t n) const {
  if (n >= groups.size() || groups[n].start == std::string_view::npos) return {};
  return std::string(subject.substr(groups[n].start, groups[n].end - groups[n].start));
}

Pattern::Pattern(std::string_view expression, bool ignore_case)
    : expression_(expression), ignore_case_(ignore_case) {
  std::string error;
  pcre2_code* code = compile(expression, ignore_case, &error);
  if (code == nullptr) throw RegexError(error);
  // JIT is an optimisation only: when it is not available the interpreter runs the same pattern.
  jit_ = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
  uint32_t captures = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &captures);
  group_count_ = captures;
  code_ = std::shared_ptr<pcre2_code>(code, CodeDeleter{});
}

Pattern Pattern::compiled_as(std::string_view expression, std::string_view equivalent, bool ignore_case) {
  Pattern pattern(equivalent, ignore_case);
  pattern.expression_ = std::string(expression);
  return pattern;
}

bool Pattern::is_valid(std::string_view expression, bool ignore_case) {
  pcre2_code* code = compile(expression, ignore_case, nullptr);
  if (code == nullptr) return false;
  pcre2_code_free(code);
  return true;
}

namespace {

// One match attempt; the result code of the engine, the spans left in `data`. Unanchored
// searches of a pattern compiled to machine code go straight to it: the general entry point
// would only add checks that cannot fail here (the offset is checked by the caller, invalid
// UTF-8 is allowed at compile time) before making the same call. Anchoring options given at
// match time are not supported by the machine code, so those calls take the general entry point.
int match_code(const pcre2_code* code, bool jit, std::string_view subject, std::size_t offset, unsigned options,
               pcre2_match_data* data) {
  // An empty view may have no data pointer; the engine is always handed a valid one.
  const auto* text = reinterpret_cast<PCRE2_SPTR>(subject.data() != nullptr ? subject.data() : "");
  if (jit && options == 0) return pcre2_jit_match(code, text, subject.size(), offset, 0, data, nullptr);
  return pcre2_match(code, text, subject.size(), offset, options, data, nullptr);
}

}  // namespace

std::optional<RegexMatch> Pattern::run(std::string_view subject, std::size_t offset, unsigned options) const {
  if (offset > subject.size()) return std::nullopt;
  pcre2_match_data* data = scratch.get(group_count_ + 1);
  int rc = match_code(code_.get(), jit_, subject, offset, options, data);
  if (rc <= 0) return std::nullopt;  // no match, or a matching error such as the match limit
  PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
  RegexMatch result;
  result.groups.resize(group_count_ + 1);
  for (std::size_t i = 0; i <= group_count_ && i < static_cast<std::size_t>(rc); ++i) {
    if (ovector[2 * i] == PCRE2_UNSET) continue;
    result.groups[i] = {ovector[2 * i], ovector[2 * i + 1]};
  }
  return result;
}

std::optional<RegexMatch> Pattern::search(std::string_view subject, std::size_t offset) const {
  return run(subject, offset, 0);
}

bool Pattern::contains(std::string_view subject) const {
  return match_code(code_.get(), jit_, subject, 0, 0, scratch.get(group_count_ + 1)) > 0;
}

std::optional<RegexMatch> Pattern::match(std::string_view subject) const {
  return run(subject, 0, PCRE2_ANCHORED);
}

bool Pattern::full_match(std::string_view subject) const {
  return run(subject, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED).has_value();
}

std::vector<RegexMatch> Pattern::find_all(std::string_view subject) const {
  std::vector<RegexMatch> matches;
  std::size_t offset = 0;
  while (offset <= subject.size()) {
    auto found = run(subject, offset, 0);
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
void expand_replacement(std::string& out, std::string_view replacement, std::string_view subject,
                        const RegexMatch& m) {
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
