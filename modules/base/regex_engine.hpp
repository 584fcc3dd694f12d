#pragma once
// A compiled Perl-compatible regular expression on PCRE2 (UTF, UCP, JIT).
//
// One object is compiled once and may be used from any number of threads at the same time:
// match data lives in a per-thread scratch buffer. A search finds the leftmost match; a
// run-time matching error counts as no match.
//
// Every match is bounded: one that takes more than MATCH_LIMIT steps (from one starting place)
// or nests deeper than DEPTH_LIMIT stops, counts as no match and is noted (take_stopped), so
// that an expression that backtracks without end (a user's or a clone list's) costs
// milliseconds, not seconds, on each title it meets. No expression of the program data comes
// near the limits on any title of 112 systems: the most one takes is 1,634 steps in the
// interpreter (the language alternation; about 4,000 on a tag of 30 languages), where a search
// stops at a quarter of MATCH_LIMIT, and under 300 on machine code.
//
// Beside the engine: the matched text of a pattern in any text, and the check that drops the
// invalid expressions of a list that users, clone lists or a trace request supply.
//
// The interpreter runs a pattern first; once it has run JIT_AFTER unanchored searches, it is
// compiled to machine code, which every thread then uses. Most patterns of a small run are used
// a few times only, and making machine code costs as much as hundreds of interpreted searches.
// Where the machine code cannot give an answer (it has a smaller stack), the interpreter's
// answer stands; a search the interpreter stops, the machine code decides: so a result, a
// stopped match included, never depends on which of the two ran.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;

// Raised when an expression does not compile; what() is the engine's message with the offset.
class RegexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One match: the byte spans of the whole match (group 0) and of each group; an unset group
// has start == npos.
struct RegexMatch {
  struct Span {
    std::size_t start = std::string_view::npos;
    std::size_t end = std::string_view::npos;
  };
  std::vector<Span> groups;

  // The text of group `n` in `subject`, or empty text when the group did not take part.
  std::string group(std::string_view subject, std::size_t n = 0) const;
  std::size_t start(std::size_t n = 0) const { return groups[n].start; }
  std::size_t end(std::size_t n = 0) const { return groups[n].end; }
};

// An expression whose matches stopped at the limits, and the first subject in code-point order
// that it stopped on.
struct StoppedMatch {
  std::string expression;
  std::string subject;
};

// Which ASCII characters a text holds, one bit each, an upper-case letter also under its lower
// case; and whether it holds any other byte. The mask of a text also holds for every text made
// of it by taking characters out, so one mask serves a text that is cut down step by step.
struct CharMask {
  std::uint64_t low = 0;   // characters 0-63
  std::uint64_t high = 0;  // characters 64-127
  bool non_ascii = false;

  // The mask of `text`.
  static CharMask of(std::string_view text);
  // True when this mask holds every character of `required`.
  bool holds(const CharMask& required) const { return (required.low & ~low) == 0 && (required.high & ~high) == 0; }
};

class Pattern {
 public:
  // Compiles `expression`; raises RegexError when it is invalid.
  explicit Pattern(std::string_view expression, bool ignore_case = false);

  // A pattern compiled on its first use, by whichever thread uses it first: for the program's
  // own fixed expressions, which the tests compile. An invalid one raises RegexError at each use.
  static Pattern deferred(std::string_view expression, bool ignore_case = false);

  // Compiles `equivalent` but reports `expression` as its text: for a long expression with a
  // shorter form that finds exactly the same matches with the same groups.
  static Pattern compiled_as(std::string_view expression, std::string_view equivalent, bool ignore_case = false);

  // True when `expression` compiles (with the same options as the constructor).
  static bool is_valid(std::string_view expression, bool ignore_case = false);

  // The leftmost match at or after byte `offset`, if any.
  std::optional<RegexMatch> search(std::string_view subject, std::size_t offset = 0) const;
  // True when the pattern occurs anywhere in `subject`.
  bool contains(std::string_view subject) const;
  // False only when the pattern can occur in no text whose characters `mask` holds: every match
  // holds the characters of one of its required texts. Cheaper than any search, for a caller
  // that tries many patterns on one text.
  bool may_occur_in(const CharMask& mask) const {
    // A caseless "k" or "s" also matches the Kelvin sign and the long s, which the mask does not
    // tell apart from other bytes outside ASCII.
    if (required_ascii_only_ && mask.non_ascii) return true;
    if (!mask.holds(required_characters_)) return false;
    if (required_masks_.size() == 1) return mask.holds(required_masks_.front());
    return required_masks_.empty() || may_occur_in_some_branch(mask);
  }
  // A match anchored at the start of `subject` (not necessarily to its end).
  std::optional<RegexMatch> match(std::string_view subject) const;
  // True when the whole of `subject` matches.
  bool full_match(std::string_view subject) const;
  // Every non-overlapping match, left to right.
  std::vector<RegexMatch> find_all(std::string_view subject) const;
  // The texts of every non-overlapping match (the whole match), left to right.
  std::vector<std::string> find_all_text(std::string_view subject) const;
  // Replaces every non-overlapping match (or the first `count` when count > 0) by
  // `replacement`, in which \1..\99 and \g<name>-free ${n} refer to groups.
  std::string sub(std::string_view subject, std::string_view replacement, std::size_t count = 0) const;
  // Removes every non-overlapping match.
  std::string remove(std::string_view subject) const { return sub(subject, ""); }

  // The expression as written.
  const std::string& expression() const { return expression_; }
  bool ignore_case() const { return ignore_case_; }
  // Number of capturing groups (compiles a deferred pattern).
  std::size_t group_count() const;

  // True once the expression is compiled.
  bool compiled() const;
  // True once unanchored searches run on machine code.
  bool uses_machine_code() const;
  // The number of unanchored searches after which a pattern is compiled to machine code.
  static constexpr std::uint32_t JIT_AFTER = 64;
  // The steps a match may take from one starting place, and how deep its backtracking may nest.
  static constexpr std::uint32_t MATCH_LIMIT = 100'000;
  static constexpr std::uint32_t DEPTH_LIMIT = 10'000;
  // The interpreter searches under this part of MATCH_LIMIT (see first_searches).
  static constexpr std::uint32_t FIRST_SEARCH_SHARE = 4;

  // The expressions whose matches stopped at the limits since the last call (from any thread,
  // in any pattern object), each once, in code-point order of the expressions; the record is
  // emptied. The same whatever the number of threads, when the same subjects were matched.
  static std::vector<StoppedMatch> take_stopped();

 private:
  struct Engine;
  struct DeferredTag {};
  Pattern(std::string_view expression, bool ignore_case, DeferredTag);

  // The interpreter's code, compiled from `text` by the first caller.
  const pcre2_real_code_8* code(std::string_view text) const;
  const pcre2_real_code_8* code() const { return code(expression_); }
  // True when `mask` holds the required text of some branch (of several).
  bool may_occur_in_some_branch(const CharMask& mask) const;
  // One engine call into the per-thread match data; the engine's result code.
  int engine_match(std::string_view subject, std::size_t offset, unsigned options) const;
  // The same call before the machine code is made (or when it gave no answer): the interpreter,
  // counting the searches towards the threshold.
  int first_searches(std::string_view subject, std::size_t offset, unsigned options, bool machine_failed) const;
  // The machine code of `interpreted`, made now when it is not yet; null when it can't be made.
  const pcre2_real_code_8* machine_code_made(const pcre2_real_code_8* interpreted) const;
  // Notes `subject` as stopped when `rc` says the match stopped at a limit; returns `rc`.
  int stopped(int rc, std::string_view subject) const;
  // One engine call from byte `offset` (at most the subject's size), after the cheap search.
  std::optional<RegexMatch> run(std::string_view subject, std::size_t offset, unsigned options) const;
  // The same engine call without the cheap search.
  std::optional<RegexMatch> execute(std::string_view subject, std::size_t offset, unsigned options) const;
  // False only when no match can start at or after `offset`: every match holds one of
  // `required_` and the rest of the subject holds none of them.
  bool may_match(std::string_view subject, std::size_t offset) const;

  std::string expression_;
  bool ignore_case_ = false;
  // A text of which every match holds at least one (read from the expression; lower case for a
  // caseless pattern), searched for by its least common character `anchor`.
  struct RequiredText {
    std::string text;
    std::size_t anchor = 0;
  };
  // The required texts, or empty when none is known. A cheap search for them skips most calls
  // into the engine on subjects that cannot match.
  std::vector<RequiredText> required_;
  // The characters of each branch's required text (lower case for a caseless pattern), kept
  // even where the engine's own scan takes the place of the texts' search; empty when some
  // branch has none.
  std::vector<CharMask> required_masks_;
  // The characters that every match holds, read through groups and alternations as well.
  CharMask required_characters_;
  // A caseless pattern whose required texts hold "k" or "s", which also match the non-ASCII
  // Kelvin sign and long s: the cheap search then only decides for ASCII subjects.
  bool required_ascii_only_ = false;
  // The text of a case-sensitive expression that is plain ASCII text: contains() looks for it
  // without the engine, which finds exactly the same.
  std::optional<std::string> plain_text_;
  // The compiled forms, shared by copies.
  std::shared_ptr<Engine> engine_;
};

// The text of group `group_number` of the first match of `regex` anywhere in `search_str`, or
// the empty text when there is no match (or no such group).
std::string pattern2string(const Pattern& regex, std::string_view search_str, std::size_t group_number = 0);
// The same with the expression as text; compiles it on every call, so keep it off hot paths.
// An invalid expression raises RegexError.
std::string pattern2string(std::string_view regex, std::string_view search_str, std::size_t group_number = 0);

// Warns, at level "warning", of each expression whose matches stopped at the limits since the
// last call (Pattern::take_stopped), naming it and the subject it stopped on; prints nothing when
// none stopped.
void warn_stopped_matches();

// Removes the invalid regular expressions from `regex_list` (in place) and returns it.
// `type` is "user filter" (only items starting with "/", or "</" ... ">" in overrides, are
// expressions; `regex_origin` names the list, and a list whose origin ends in "post filter" has
// no bracket form), "clone list" or "trace". Prints a warning listing the removed items; for
// "trace" an invalid expression then ends the run with status 1 (exit_run with `gui_run`).
std::vector<std::string>& regex_test(std::vector<std::string>& regex_list, std::string_view regex_origin,
                                     std::string_view type, bool gui_run = false);
