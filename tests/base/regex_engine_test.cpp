/*
 * Exercises a regular expression wrapper over PCRE2, and helpers that turn a match into text, weed
 * invalid expressions out of lists and warn about matches that were given up. A pattern compiles
 * at once or on first use, and moves from the interpreter to machine code after enough searches or
 * a stopped match; the tests compare answers before and after. Stopped matches gather in a store
 * shared by all patterns, so the tests that read it empty it first. The quick checks for required
 * text and characters are held to the answers expected of a full search.
 */
#include "modules/base/regex_engine.hpp"

#include <pcre2.h>

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "modules/base/exit_run.hpp"
#include "modules/base/interruptible_pool.hpp"
#include "test_support.hpp"

TEST(PatternTest, SearchFindsLeftmostMatch) {
  Pattern p(R"(\(Rev [0-9A-Z]\))");
  auto m = p.search("Game (Rev 1) (Rev 2)");
  ASSERT_TRUE(m);
  // The subject is passed again so that the matched text can be cut out of it; it must be the same
  // text that was searched.
  EXPECT_EQ(m->group("Game (Rev 1) (Rev 2)"), "(Rev 1)");
  EXPECT_FALSE(p.contains("Game (Beta)"));
}

TEST(PatternTest, UnicodeClassesAndCaseFolding) {
  // \d matches any Unicode decimal digit and \w any Unicode letter.
  EXPECT_TRUE(Pattern(R"(^\d+$)").contains("١٢٣"));
  // The é takes two bytes in UTF-8, so a class that worked byte by byte would fail between the
  // anchors.
  EXPECT_TRUE(Pattern(R"(^\w+$)").contains("Pokémon"));
  EXPECT_TRUE(Pattern("ÉDITION", true).contains("édition spéciale"));
  EXPECT_FALSE(Pattern("ÉDITION").contains("édition"));
}

TEST(PatternTest, SubstitutesGroupsAndRemovesEveryMatch) {
  Pattern p(R"(\((Disc) (\d)\))");
  // Groups can be written as \1 or as ${2} in the replacement. The optional last argument limits
  // how many matches are replaced, so with 1 the second disc stays as it was.
  EXPECT_EQ(p.sub("A (Disc 1) B (Disc 2)", R"([\2-\1])"), "A [1-Disc] B [2-Disc]");
  EXPECT_EQ(p.sub("A (Disc 1) B (Disc 2)", "${2}", 1), "A 1 B (Disc 2)");
  // The lazy .*? stops at the first closing bracket, so this is two matches, each taking the space
  // before it, and no space is left behind.
  EXPECT_EQ(Pattern(R"(\s?\(.*?\))").remove("Name (USA) (En,Fr)"), "Name");
  // An empty match counts too: x* matches nothing at offsets 0, 1, 2 and 3 of "abc", which gives
  // four dashes. The search must still move on after an empty match, or it would not end.
  EXPECT_EQ(Pattern("x*").sub("abc", "-"), "-a-b-c-");
}

TEST(PatternTest, AnchoredAndFullMatch) {
  Pattern p("ab");
  // match() is tied to the start but may stop early, so "abc" passes and "cab" doesn't;
  // full_match() must also reach the end.
  EXPECT_TRUE(p.match("abc"));
  EXPECT_FALSE(p.match("cab"));
  EXPECT_TRUE(p.full_match("ab"));
  EXPECT_FALSE(p.full_match("abc"));
}

TEST(PatternTest, InvalidExpressionsAndInvalidUtf8) {
  EXPECT_THROW(Pattern("abc("), RegexError);
  // The validity check answers false where the constructor throws.
  EXPECT_FALSE(Pattern::is_valid("[a-"));
  EXPECT_TRUE(Pattern::is_valid("(?<!^)a"));
  // Invalid UTF-8 in the searched text is no error: the valid parts still match.
  std::string bad = "Name \xff (USA)";
  EXPECT_TRUE(Pattern(R"(\(USA\))").contains(bad));
}

TEST(PatternTest, SharedAcrossThreads) {
  // A deferred pattern: the threads race to compile it and, past the threshold, to switch to
  // machine code, while the others go on searching.
  Pattern p = Pattern::deferred(R"(\(v(\d+)\.(\d+)\))");
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t) {
    // The thread number is copied because the loop changes it while threads run. The pattern and
    // the counter are shared by reference, which holds because every thread is joined before they
    // go out of scope.
    threads.emplace_back([&p, &failures, t] {
      for (int i = 0; i < 2000; ++i) {
        std::string name = "Game (v" + std::to_string(t) + "." + std::to_string(i) + ")";
        auto m = p.search(name);
        // Group 2 is the loop's own number, so a thread that read another thread's match data
        // would get a wrong number and be counted.
        if (!m || m->group(name, 2) != std::to_string(i)) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_TRUE(p.compiled());
}

TEST(PatternTest, DeferredPatternCompilesOnFirstUse) {
  Pattern p = Pattern::deferred(R"(\((Rev) (\d+)\))");
  EXPECT_FALSE(p.compiled());
  Pattern copy = p;
  // The number of groups is known only from compiled code, so asking for it compiles the pattern.
  EXPECT_EQ(p.group_count(), 2u);
  EXPECT_TRUE(copy.compiled());  // copies share the compiled code
  std::string name = "Game (Rev 2)";
  EXPECT_EQ(copy.search(name)->group(name, 2), "2");
  // An invalid deferred expression is refused at each use, never matched as nothing.
  Pattern bad = Pattern::deferred("abc(");
  EXPECT_THROW(bad.contains("abc"), RegexError);
  EXPECT_THROW(bad.search("abc"), RegexError);
  // A failed compilation leaves the pattern uncompiled, which is why the second use above throws
  // as the first did.
  EXPECT_FALSE(bad.compiled());
}

TEST(PatternTest, MachineCodeFindsWhatTheInterpreterFinds) {
  // A group without a value stands for a subject that must not match at all.
  struct Case {
    std::string subject;
    std::optional<std::string> group;
  };
  const std::vector<Case> cases = {{"Game (USA) (v1.02)", "1.02"},
                                   {"Game (Europe)", std::nullopt},
                                   {"", std::nullopt},
                                   {"(v9.9)", "9.9"},
                                   {"Jeu \xff (v2.0) (v3.0)", "2.0"}};
  Pattern p(R"(\(v([\d.]+)\))");
  auto check_all = [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.subject);
      auto m = p.search(c.subject);
      // A failed ASSERT leaves only this lambda, not the test, but it keeps the group from being
      // read out of a missing match.
      ASSERT_EQ(m.has_value(), c.group.has_value());
      if (m) {
        EXPECT_EQ(m->group(c.subject, 1), *c.group);
      }
      EXPECT_EQ(p.contains(c.subject), c.group.has_value());
    }
  };
  check_all();
  // Together with the searches of the first round, these take the pattern past the threshold, so
  // the second round runs the same cases on machine code where there is any.
  for (std::uint32_t i = 0; i < Pattern::JIT_AFTER; ++i) p.contains("Game (v1.0)");
  uint32_t jit_available = 0;
  pcre2_config(PCRE2_CONFIG_JIT, &jit_available);
  // PCRE2 can be built without its JIT compiler; the pattern must then stay with the interpreter
  // and say so.
  EXPECT_EQ(p.uses_machine_code(), jit_available == 1);
  check_all();
  // Anchored calls keep to the interpreter, with the same answers.
  EXPECT_FALSE(p.match("Game (v1.0)").has_value());
  EXPECT_TRUE(p.match("(v1.0) Game").has_value());
}

namespace {

// The processor time this thread has taken, in seconds.
double thread_seconds() {
  // Processor time of the calling thread alone is read, so a busy machine or other threads don't
  // lengthen the measurement as a wall clock would.
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// 300 titles of one shape, each with a run of `repeated` of its own length (from 30 times on),
// in an order that is not the code-point order.
std::vector<std::string> provoking_titles(const std::string& before, const std::string& repeated,
                                          const std::string& after) {
  std::vector<std::string> titles;
  for (int n = 0; n < 300; ++n) {
    std::string run;
    // As 7 and 300 share no factor, the 300 runs all differ, from 30 to 329 repeats. They come out
    // of order: 30, 37, 44 and so on, with 31 reached only at n = 43.
    for (int k = 0; k < 30 + (n * 7) % 300; ++k) run += repeated;
    titles.push_back(before + run + after);
  }
  return titles;
}

}  // namespace

TEST(PatternTest, AMatchThatBacktracksWithoutEndStopsAndIsNotedOnce) {
  struct Case {
    std::string expression;
    std::vector<std::string> titles;
  };
  // Each expression can divide the repeated part in a great many ways, and each title ends so that
  // no division matches. An engine that tried them all would need time that soars with the length
  // of the run.
  const std::vector<Case> cases = {
      {"^(a+)+$", provoking_titles("", "a", " (USA)")},
      {"(a+)+$", provoking_titles("Game ", "a", "!")},
      {"(a|aa)+$", provoking_titles("", "a", "b (Europe)")},
      {R"((\w+\s?)*$)", provoking_titles("", "Word ", "(Japan) (Rev 1)")},
      {R"(^(\w+\s?)+\(USA\)$)", provoking_titles("Super ", "Long Title ", "(USA) (Europe)")},
      {"^(([a-z])+.)+[A-Z]([a-z])+$", provoking_titles("", "ab", "!")},
      {R"(\w*\w*\w*\w*\w*[0-9])", provoking_titles("", "Adventure", " (World)")},
  };
  uint32_t jit_available = 0;
  pcre2_config(PCRE2_CONFIG_JIT, &jit_available);
  // Stops noted by earlier tests are thrown away, as they would be counted with those below.
  Pattern::take_stopped();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    // The smallest title is the one the note must name, and it isn't simply the shortest. Before "
    // (USA)" the run of 30 sorts first, as a space comes before "a"; before "b (Europe)" it is the
    // run of 329, as "b" comes after "a".
    const std::string first = *std::min_element(c.titles.begin(), c.titles.end());
    // Run twice, in one thread (timed) and on eight: the same titles stop, and the same one is named.
    const Pattern one_thread(c.expression);
    const double start = thread_seconds();
    for (const std::string& title : c.titles) EXPECT_FALSE(one_thread.contains(title)) << title;
    const double took = thread_seconds() - start;
    // The limit covers all 300 titles together, so a single match that ran on without a stop would
    // break it. The factor stretches the limit for slower builds.
    EXPECT_LT(took, 2.0 * test_support::SLOWDOWN) << "300 titles";
    std::vector<StoppedMatch> stops = Pattern::take_stopped();
    // However many titles stop, one expression leaves one note.
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].expression, c.expression);
    EXPECT_EQ(stops[0].subject, first);
    EXPECT_EQ(one_thread.uses_machine_code(), jit_available == 1) << "the first stop hands the searches on";

    const Pattern shared(c.expression);
    // On eight threads the titles finish in no fixed order, so the note must be chosen by
    // comparing titles and not by which stopped first. A new pattern is used so that this run also
    // starts in the interpreter.
    const std::vector<bool> found = InterruptiblePool(8).map(
        [&shared](const std::string& title) { return shared.search(title).has_value(); }, c.titles, 1);
    EXPECT_EQ(std::count(found.begin(), found.end(), true), 0);
    stops = Pattern::take_stopped();
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].subject, first);
    // Taking the stops empties the store, so a second call finds nothing.
    EXPECT_TRUE(Pattern::take_stopped().empty()) << "taken once";
  }
}

TEST(PatternTest, StoppedMatchesOfSeveralExpressionsAreNotedInTheirOrderAndWarnedAboutOnce) {
  Pattern::take_stopped();
  const std::string long_run(40, 'a');
  // A run of 40 letters can be split among the repeats of (a+)+ in 2^39 ways, and (a|a)+ has two
  // equal choices for each letter, so both expressions stop long before they have tried
  // everything.
  const Pattern backtracking("(a+)+$");
  const Pattern anchored("^(a|a)+$");
  EXPECT_FALSE(backtracking.contains(long_run + "!"));
  // This title stops as well but sorts after the one that starts with "a", so the warning must
  // leave it out.
  EXPECT_FALSE(backtracking.contains("zz " + long_run + "!"));
  // Anchored matches stop in the interpreter too.
  EXPECT_FALSE(anchored.full_match(long_run + "!"));
  EXPECT_FALSE(anchored.match(long_run + "b"));
  testing::internal::CaptureStderr();
  warn_stopped_matches();
  const std::string raw = testing::internal::GetCapturedStderr();
  // The sentence may be broken over several lines on output, so it is looked for in the unwrapped
  // text. The list entries are looked for in the raw text, where their indent is kept.
  const std::string warned = test_support::unwrapped(raw);
  EXPECT_NE(raw.find("  • (a+)+$"), std::string::npos) << raw;
  EXPECT_NE(raw.find("  • ^(a|a)+$"), std::string::npos) << raw;
  // The bracket (0x28) comes before the caret (0x5E), so this order holds whichever pattern
  // stopped first.
  EXPECT_LT(raw.find("  • (a+)+$"), raw.find("  • ^(a|a)+$")) << "code-point order";
  EXPECT_NE(warned.find("• The following regex takes too many steps to match some titles and doesn't match them, "
                        "such as \"" +
                        long_run + "!\":"),
            std::string::npos)
      << warned;
  EXPECT_EQ(warned.find("zz "), std::string::npos) << "the first title in code-point order only";
  std::size_t headings = 0;
  // Each search starts one past the last find, so the same heading isn't counted twice and the
  // loop ends when none is left.
  for (std::size_t at = warned.find("too many steps"); at != std::string::npos;
       at = warned.find("too many steps", at + 1))
    ++headings;
  EXPECT_EQ(headings, 2u) << warned;
  // The first warning took the notes out of the store, so a second call has nothing to print.
  testing::internal::CaptureStderr();
  warn_stopped_matches();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(PatternTest, ExpressionsThatStayUnderTheLimitsFindWhatTheyFoundWithout) {
  // Long titles and expressions of the kinds the program data and clone lists hold, each
  // against the engine run without a limit; none stops.
  const std::string long_title =
      "Super Adventure Quest - The Legend of the Long Title With Many Words That Goes On and On "
      "(USA, Europe, Japan, Korea) (En,Fr,De,Es,It,Nl,Pt,Sv,No,Da,Fi,Pl,Ru,Ja,Ko,Zh) (Rev 12) (Beta 3)";
  const std::vector<std::string> subjects = {long_title, "Game (USA)", "Jeu (France) (v1.02)",
                                             std::string(190, 'a') + " (Japan)", ""};
  // Some of these backtrack a good deal, but the work for a*a*a*b grows with a power of the
  // length, where that for (a+)+ doubles with each letter. The limits must leave room for the
  // former.
  const std::vector<std::string> expressions = {
      R"(\((?:\w*,\s)*(?:USA|Europe|Japan|Korea|Export)(?:,\s\w*)*\))",
      R"(\(((?:En|Fr|De|Es|It|Nl|Pt|Sv|No|Da|Fi|Pl|Ru|Ja|Ko|Zh)(?:,|\)))+)",
      R"(^(.*?)\s*\((Rev|v)\s?[\d.]+\))",
      R"(\s?\(.*?\))",
      R"(^(?:(?!\(Beta).)*$)",
      R"(.*\(USA.*\).*\(Rev \d+\).*)",
      "a*a*a*b",
  };
  Pattern::take_stopped();
  for (const std::string& expression : expressions) {
    SCOPED_TRACE(expression);
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    // The reference is compiled straight through PCRE2, with Unicode classes and with invalid
    // UTF-8 allowed, so that it treats the subjects as the wrapper is expected to.
    pcre2_code* unlimited =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(),
                      PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error_code, &error_offset, nullptr);
    ASSERT_NE(unlimited, nullptr);
    // Match data made from the pattern has room for all its groups, so a successful match returns
    // a positive count and not 0, which would mean too little room.
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(unlimited, nullptr);
    const Pattern pattern(expression);
    // Before and after the pattern moves to machine code.
    for (std::uint32_t round = 0; round < Pattern::JIT_AFTER + 2; ++round) {
      for (const std::string& subject : subjects) {
        const int rc =
            pcre2_match(unlimited, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, data, nullptr);
        // Any other negative code is an error of the engine, which would leave nothing to compare
        // with.
        ASSERT_TRUE(rc > 0 || rc == PCRE2_ERROR_NOMATCH) << subject;
        const std::optional<RegexMatch> found = pattern.search(subject);
        ASSERT_EQ(found.has_value(), rc > 0) << subject;
        if (found) {
          // The first pair of offsets is the whole match, counted in bytes; both searches must
          // agree on the place and not just on whether there is a match.
          EXPECT_EQ(found->start(), pcre2_get_ovector_pointer(data)[0]);
          EXPECT_EQ(found->end(), pcre2_get_ovector_pointer(data)[1]);
        }
      }
    }
    pcre2_match_data_free(data);
    pcre2_code_free(unlimited);
  }
  // An answer of "no match" could also come from a stop, so equal answers alone don't prove that
  // the limits were kept. The empty store does.
  EXPECT_TRUE(Pattern::take_stopped().empty());
}

// Patterns whose matches need a piece of plain text skip the engine when the subject lacks it;
// each case would go wrong if a piece were read as required when it is optional or repeated.
TEST(PatternTest, RequiredTextShortcutNeverHidesAMatch) {
  struct Case {
    const char* expression;
    bool ignore_case;
    std::string subject;
    bool found;
  };
  // In "abc?d" only "ab" and "d" are certain: reading "abc" as required would lose "xabdx". With
  // alternatives, one whole branch must be there, so "Kiosk Trial", with a word of each, has no
  // match.
  const Case cases[] = {
      {"abc?d", false, "xabdx", true},
      {"abc?d", false, "xabcdx", true},
      {"abc*de", false, "abde", true},
      {"ab{2}cd", false, "abbcd", true},
      {"ab{2}cd", false, "abcd", false},
      {"ab{0,2}cd", false, "acd", true},
      {"ab+cd", false, "abbbcd", true},
      {"a(?:bc)?de", false, "ade", true},
      {"xy(?:z|w)+uv", false, "xywzwuv", true},
      {"Kiosk Demo|Trial Disc", false, "A Trial Disc", true},
      {"Kiosk Demo|Trial Disc", false, "Kiosk Demo", true},
      {"Kiosk Demo|Trial Disc", false, "Kiosk Trial", false},
      {"\\(Beta\\)?x", false, "(Betax", true},
      {"\\(Sample\\)", true, "(SAMPLE)", true},
      {"\\(Sample\\)", true, "(\u017Fample)", true},  // long s folds to s
      {"Kiosk", true, "\u212Aiosk", true},            // Kelvin sign folds to k
      {"Demo", true, "d\u00e9mo", false},
      {"Demo", true, "DEMO \u00e9", true},
      {"[(]Demo[)]", false, "(Demo)", true},
      {"(?<=ab)cd", false, "abcd", true},
      {"(?i)demo", false, "DEMO", true},
      {"\\x41BC", false, "ABC", true},
      {"a\\Q*b\\E", false, "a*b", true},
      {"^Title$", false, "Title", true},
      {"\\bTitle\\b", false, "A Title here", true},
      // Plain text, which contains() looks for without the engine.
      {"Philosoma Ver\\. 0", false, "Philosoma Ver. 0 (Japan)", true},
      {"Philosoma Ver\\. 0", false, "Philosoma Ver 0 (Japan)", false},
      {"Philosoma Ver\\. 0", false, "philosoma ver. 0", false},
      {"En", false, "En-GB", true},
      {"a\\\\b - c/d", false, "a\\b - c/d", true},
      {"Ver\\. 2\\.0", false, "\xff\xfe Ver. 2.0", true},
      {"Ver\\. 2\\.0", false, "Ver. 2\xff.0", false},
      {"Game\\]", false, "Game]", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.expression) + " on " + c.subject);
    Pattern pattern(c.expression, c.ignore_case);
    // Both calls are checked because contains() may answer from plain text alone, while search()
    // must also find where the match lies.
    EXPECT_EQ(pattern.contains(c.subject), c.found);
    EXPECT_EQ(pattern.search(c.subject).has_value(), c.found);
    // The mask is tested in one direction only: a match implies that its characters are there, but
    // the characters may be there without a match.
    if (c.found) EXPECT_TRUE(pattern.may_occur_in(CharMask::of(c.subject)));
  }
}

TEST(PatternTest, TheCharactersOfATextRuleOutPatternsThatNeedOthers) {
  // A mask that lacks a character every match holds rules the pattern out; one that holds them
  // lets it through, whether or not it then matches. Through groups a character counts when
  // every branch needs it; optional parts, lookarounds and classes of several characters
  // (other than a letter's two cases) need none.
  struct Case {
    const char* expression;
    bool ignore_case;
    std::string subject;
    bool may_occur;
  };
  // The last group isn't optional, so every match holds a capital L. "Title V1.0" has only the
  // small l of "Title" and is ruled out, while "Title V1.0 L10" gets through.
  const std::string fm_towns = R"((?<!^)\s(?:V|Ver\. |- Version |Version )\d(?:\.\d+)?(?: L(?:evel )?\d+[A-Z]?))";
  const Case cases[] = {
      {"\\(Beta\\)", false, "Title (USA)", false},
      {"\\(Beta\\)", false, "Title (Bet a)", true},
      {"\\(Beta\\)", true, "TITLE (BETA)", true},
      {fm_towns.c_str(), false, "Title (USA)", false},
      {fm_towns.c_str(), false, "Title V1.0 L10", true},
      {fm_towns.c_str(), false, "Title V1.0", false},
      {"(?:[Vv]ers(?:ion|ao)|[Vv]er\\.)\\s\\d", false, "Title (Japan)", false},
      {"(?:[Vv]ers(?:ion|ao)|[Vv]er\\.)\\s\\d", false, "Title VER", true},
      {"(?:[Vv]ers(?:ion|ao)|[Vv]er\\.)\\s\\d", false, "Title ver", true},
      {"a(?:bc)?d", false, "ad", true},
      {"a(?:bc)?d", false, "ab", false},
      {"x(?:yz){2}w", false, "xw", false},
      {"x(?:yz){0,1}w", false, "xw", true},
      {"(?=q)abc|zz", false, "z", true},
      {"[abc]d", false, "d", true},
      {"[^q]d", false, "d", true},
      {"(?i)demo", false, "x", true},
      {"Kiosk", true, "\u212Aiosk", true},
      {"Kiosk", true, "iosx", false},
      {"\\(Sample\\)", true, "(\u017Fample)", true},
      {"Demo", true, "d\u00e9mo", false},
      {"\\d+-\\d+", false, "12 34", false},
      {"x{,2}", false, "x{,2}", true},
      {"x{,2}", false, "x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.expression) + " on " + c.subject);
    const Pattern pattern(c.expression, c.ignore_case);
    EXPECT_EQ(pattern.may_occur_in(CharMask::of(c.subject)), c.may_occur);
    // This checks the table itself: a row that expects a pattern to be ruled out can't be right if
    // the pattern matches.
    if (pattern.contains(c.subject)) EXPECT_TRUE(c.may_occur);
  }
  // The mask of a text folds upper case into lower case and tells bytes outside ASCII.
  const CharMask mask = CharMask::of("A(b)\xC3\xA9");
  EXPECT_TRUE(mask.holds(CharMask::of("aA(")));
  // Folding goes one way. The text has a small b, which doesn't count as a capital B, whereas its
  // capital A counts as both A and a.
  EXPECT_FALSE(mask.holds(CharMask::of("B")));
  EXPECT_TRUE(mask.non_ascii);
  EXPECT_FALSE(CharMask::of("ab").non_ascii);
}

TEST(PatternTest, RequiredTextShortcutLooksFromTheOffset) {
  Pattern pattern("Disc \\d");
  // Offset 1 lies just past the first D, so the first "Disc 1" can't match any more. The result is
  // still counted from the start of the subject: 6 characters and " and " put the second at 11.
  std::optional<RegexMatch> second = pattern.search("Disc 1 and Disc 2", 1);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->start(), 11u);
  // Offset 12 is past the second D. A shortcut that looked at the whole subject would see "Disc"
  // and still have to leave the answer to the engine.
  EXPECT_FALSE(pattern.search("Disc 1 and Disc 2", 12).has_value());
  // Finding or replacing all matches repeats the search from the end of the last one, so it
  // depends on the same offsets.
  EXPECT_EQ(pattern.find_all_text("Disc 1, Disc 2"), (std::vector<std::string>{"Disc 1", "Disc 2"}));
  EXPECT_EQ(pattern.sub("Disc 1, Disc 2", "D"), "D, D");
}

// Long subjects made of one character of a required text, or holding one branch's text many
// times: the cheap search must give the engine's answers (and read each subject a bounded
// number of times).
TEST(PatternTest, RequiredTextShortcutOnLongSubjects) {
  const std::size_t n = 200'000;
  std::string trials;
  // This makes 18181 copies of 11 characters, 199,991 in all. If the missing branch were looked
  // for again to the end after each match, that would read about 1.8 billion characters.
  for (std::size_t i = 0; i < n / 11; ++i) trials += "Trial Disc ";
  struct Case {
    std::string label;
    const char* expression;
    bool ignore_case;
    std::string subject;
    std::size_t matches;
    std::size_t first;         // where the first match starts
    std::size_t match_length;  // of every match
  };
  // In a run of "D", every letter could start "Demo" but fails at the next one, so the match
  // starts at n, just after the run. Looking for the absent case again from each letter would make
  // the work grow with the square of n.
  const Case cases[] = {
      {"one case of the key, the other absent", "Demo", true, std::string(n, 'D') + "demo", 1, n, 4},
      {"one case of the key, no match", "Demo", true, std::string(n, 'D') + "dem", 0, 0, 0},
      {"the other case of the key", "Demo", true, std::string(n, 'd') + "DEMO", 1, n, 4},
      {"both cases of the key", "Demo", true, std::string(n / 2, 'd') + std::string(n / 2, 'D') + "dEmO", 1, n, 4},
      {"case-sensitive key, no match", "Demo", false, std::string(n, 'D') + "demo", 0, 0, 0},
      {"a branch met many times, the other never", "Kiosk Demo|Trial Disc", false, trials, n / 11, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Pattern pattern(c.expression, c.ignore_case);
    EXPECT_EQ(pattern.contains(c.subject), c.matches > 0);
    const std::vector<RegexMatch> found = pattern.find_all(c.subject);
    // The count must be right before the first match is read, as front() on an empty list is
    // undefined.
    ASSERT_EQ(found.size(), c.matches);
    if (c.matches > 0) {
      EXPECT_EQ(found.front().start(), c.first);
      EXPECT_EQ(pattern.search(c.subject)->start(), c.first);
    }
    // What is left must be exactly the text between matches: for the repeated branch, 199,991 less
    // 18181 times 10 leaves the 18181 spaces.
    EXPECT_EQ(pattern.remove(c.subject).size(), c.subject.size() - c.matches * c.match_length);
  }
}

namespace {

const std::string RESET = "\x1b[0m";
// The colour starts with a reset, so styles set earlier don't carry over; 93 is bright yellow. The
// expected messages below are compared byte for byte, including these codes.
const std::string WARNING = "\x1b[0m\x1b[93m";

TEST(UtilsPattern2String, FirstMatchAndGroups) {
  const Pattern revision(R"(\(Rev ([0-9]+)\))");
  EXPECT_EQ(pattern2string(revision, "Title (USA) (Rev 1) (Rev 2)"), "(Rev 1)");
  EXPECT_EQ(pattern2string(revision, "Title (USA) (Rev 1) (Rev 2)", 1), "1");
  // An empty string is the answer for no match, for a group the expression doesn't have (5 below)
  // and for a match of no length ("x*" on "abc"), so a caller can't tell them apart.
  EXPECT_EQ(pattern2string(revision, "Title (USA)"), "");
  EXPECT_EQ(pattern2string(revision, "Title (Rev 3)", 5), "");
  EXPECT_EQ(pattern2string(Pattern("x*"), "abc"), "");
  EXPECT_EQ(pattern2string(R"(\(Beta\))", "Game (Beta) (Beta)"), "(Beta)");
}

// The origin and the type are passed on to the call: together they decide which entries are read
// as expressions and how the message is worded. The kept entries are what the list must hold
// afterwards.
struct RegexCase {
  std::string name;
  std::vector<std::string> list;
  std::string origin;
  std::string type;
  std::vector<std::string> kept;
  std::string messages;
};

TEST(UtilsRegexTest, DropsInvalidExpressions) {
  const std::string warn = WARNING;
  const std::string closing = RESET + RESET + RESET + "\n";
  // In a user filter a leading slash marks an expression, so "abc(" stays as text and "/abc(" is
  // dropped. For system includes the slash may also follow an opening angle bracket. Clone list
  // entries are tested as they stand, with or without a slash.
  const std::vector<RegexCase> cases = {
      {"plain text of a user filter stays untested",
       {"abc(", "/abc(", "/ok"},
       "global exclude",
       "user filter",
       {"abc(", "/ok"},
       warn + "• The following global exclude regexes are invalid and will be skipped:\n" + RESET + "\n" + warn +
           "  • /abc(" + RESET + "\n" + closing},
      {"clone list expression without its slash", {"/abc"}, "variants", "clone list", {"/abc"}, ""},
      {"clone list text is always an expression",
       {"abc("},
       "variants",
       "clone list",
       {},
       warn + "• The following regex in the clone list's variants object is invalid and will be\n  skipped:\n" + RESET +
           "\n" + warn + "  • abc(" + RESET + "\n" + closing},
      {"nothing invalid prints nothing", {"/^a", "b", "|c"}, "system include", "user filter", {"/^a", "b", "|c"}, ""},
      {"bracketed override expression is checked",
       {"</abc(>", "<abc(>", "</ok>"},
       "system include",
       "user filter",
       {"<abc(>", "</ok>"},
       warn + "• The following system include regexes are invalid and will be skipped:\n" + RESET + "\n" + warn +
           "  • </abc(>" + RESET + "\n" + closing},
      {"brackets are plain text in post filters", {"</abc(>"}, "global post filter", "user filter", {"</abc(>"}, ""},
      {"order of the copy, duplicates each listed",
       {"/(", "x", "/[", "/("},
       "global include",
       "user filter",
       {"x"},
       warn + "• The following global include regexes are invalid and will be skipped:\n" + RESET + "\n" + warn +
           "  • /(" + RESET + "\n" + warn + "  • /[" + RESET + "\n" + warn + "  • /(" + RESET + "\n" + closing},
      {"empty list", {}, "global exclude", "user filter", {}, ""},
  };
  for (const RegexCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The call removes entries from the list it is given, so each case works on a copy of its own.
    std::vector<std::string> list = c.list;
    testing::internal::CaptureStderr();
    std::vector<std::string>& returned = regex_test(list, c.origin, c.type);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.messages);
    // The returned reference must be the list passed in, not a second list, so callers may use
    // either.
    EXPECT_EQ(&returned, &list);
    EXPECT_EQ(list, c.kept);
  }
}

TEST(UtilsRegexTest, InvalidTraceEndsTheRun) {
  const std::string expected = WARNING + "• The following regex in the requested trace is invalid:\n" + RESET + "\n" +
                               WARNING + "  • Sonic (" + RESET + "\n" + RESET + "\nExiting...\n" + RESET + "\n";
  std::vector<std::string> list = {"Sonic ("};
  testing::internal::CaptureStderr();
  // An invalid trace isn't dropped like the others: the message is printed, then an exception
  // carries the exit status 1 up. Returning normally is therefore a failure.
  try {
    regex_test(list, "", "trace");
    ADD_FAILURE() << "no exit";
  } catch (const ExitStatus& exit) {
    EXPECT_EQ(exit.status, 1);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);

  testing::internal::CaptureStderr();
  // The list is filled again so that this call doesn't depend on what the first one left in it.
  list = {"Sonic ("};
  EXPECT_THROW(regex_test(list, "", "trace", true), ExitPellix);
  // The text isn't compared here, but the capture must be ended, as only one can be open at a
  // time.
  testing::internal::GetCapturedStderr();

  list = {"Sonic (The )?Hedgehog"};
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(regex_test(list, "", "trace"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
