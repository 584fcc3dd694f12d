// The cache of program-data, settings and clone-list expressions: compiled once per text, an
// invalid one warned about once per cache and then matching nothing, from any thread.

#include "modules/regex_cache.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "console_capture.hpp"

namespace {

using test_support::ConsoleCapture;

const std::string RESET = "\x1b[0m";
const std::string WARNING = "\x1b[0m\x1b[93m";

// What a cache whose origin is `origin` prints for the invalid `expression`.
std::string warning_of(const std::string& origin, const std::string& expression) {
  return WARNING + "• The following regex in " + origin + " is invalid and will be skipped:\n" + RESET + "\n" +
         WARNING + "  • " + expression + RESET + "\n" + RESET + RESET + RESET + "\n";
}

TEST(RegexCache, CompiledOnceAndAnInvalidOneWarnedOnceThenFoundNowhere) {
  struct Case {
    std::string name;
    std::string expression;
    std::string subject;
    bool valid;
    bool found;  // in `subject`, when valid
  };
  const std::vector<Case> cases = {
      {"a language code", "En", "En,Fr", true, true},
      {"the letter case counts", "En", "en,fr", true, false},
      {"a code pattern with a group", "Zh(?:-Hans|-Hant)?", "Ja,Zh-Hant", true, true},
      {"an edition tag", R"(\((?:Greatest Hits|Platinum)\))", "Racer (USA) (Platinum)", true, true},
      {"an unclosed group", "Zh(", "Zh(", false, false},
      {"a quantifier with nothing to repeat", "*Demo", "*Demo", false, false},
      {"an unclosed class", "[Rev", "[Rev", false, false},
  };
  const std::string origin = "the test data";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegexCache cache(origin);
    RegexCache other(origin);
    ConsoleCapture console;

    // Eight threads ask at once, then this thread twice, then once more after using another cache.
    std::vector<const Pattern*> from_threads(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < from_threads.size(); ++i)
      threads.emplace_back([&, i] { from_threads[i] = cache.get(c.expression); });
    for (std::thread& thread : threads) thread.join();
    const Pattern* first = cache.get(c.expression);
    EXPECT_EQ(cache.get(c.expression), first);
    EXPECT_EQ(cache.get_shared(c.expression).get(), first);
    const Pattern* in_other = other.get(c.expression);
    EXPECT_EQ(cache.get(c.expression), first);
    const std::string printed = console.text();

    EXPECT_EQ(first != nullptr, c.valid);
    for (const Pattern* pattern : from_threads) EXPECT_EQ(pattern, first);
    if (first != nullptr) {
      EXPECT_EQ(first->contains(c.subject), c.found);
      EXPECT_EQ(first->expression(), c.expression);
    }
    // Each cache compiles its own copy and warns on its own.
    EXPECT_EQ(in_other != nullptr, c.valid);
    if (first != nullptr) {
      EXPECT_NE(in_other, first);
    }
    EXPECT_EQ(printed, c.valid ? "" : warning_of(origin, c.expression) + warning_of(origin, c.expression));
  }
}

TEST(RegexCache, TheProgramDataCacheNamesTheProgramData) {
  // That cache lives as long as the process: the text is one that no other test looks up.
  const std::string expression = "Regex cache test (";
  ConsoleCapture console;
  EXPECT_EQ(RegexCache::program_data().get(expression), nullptr);
  EXPECT_EQ(RegexCache::program_data().get_shared(expression), nullptr);
  EXPECT_EQ(&RegexCache::program_data(), &RegexCache::program_data());
  EXPECT_EQ(console.text(), warning_of("the program data", expression));
}

}  // namespace
